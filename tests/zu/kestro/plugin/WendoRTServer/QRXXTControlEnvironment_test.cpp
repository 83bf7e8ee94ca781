/*
 * Runs the server point environment in its two forms, one registered with a loadable XT library
 * and one with the classic runtime, and checks start, calls, access rights and teardown. The first
 * group of cases calls the XT form directly; the second drives both forms with the same client
 * scripts. The test's thread is also the engine's, so posted work happens only when a case drains,
 * pumps or settles, and checks come after that. Ending an environment removes its points and its
 * registration; the last release then frees the object. Call logs and counters are shared between
 * cases and are therefore reset around each.
 */
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"

#include "RuntimeFixture.h"

#include "qrxxtserverTest.h"
#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zuRtFs.h"

#include "support/ExpectSlots.h"

#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace envtest;
using zu::kestro::plugin::WendoRTServer::k_QueueOverflownStatus;
using zu::kestro::plugin::WendoRTServer::k_XTEngineRefused;
using zu::kestro::plugin::WendoRTServer::QRXXTControlEnvironment;
using zu::kestro::plugin::WendoRTServer::ServerPointManager;
using zu::security::AccessTokenPtr;
using zu::vor::StatusChain;
using Strings = std::vector<std::string>;

constexpr std::int32_t k_EntryNotFound = zu::vor::exception::ErrorCode(0x8ABC7021u);
constexpr std::int32_t k_NoInterface = zu::vor::exception::ErrorCode(0x80004002u);

// Builds an item state with every other field zero. Bit 0 of the mask declares the flags valid, so
// with a mask of 0 the flags given here count for nothing.
ITEMSTATE State(std::uint32_t mask, std::uint16_t flags) {
    ITEMSTATE s{};
    s.fieldMask = mask;
    s.flags = flags;
    return s;
}

std::uint32_t OpenLibraries() {
    return vxtest::libraryOpenCount(zuRtHostPath("/c/zu-rt/system/zuqrxxts.out").c_str());
}

std::size_t Count(const Strings& ops, const std::string& op) {
    return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op));
}

// The XT environment on the engine thread (the test's), its library loaded only where a case
// initialises it.
class XTTest : public RuntimeFixture {
protected:
    XTTest() {
        // Counts and calls left by an earlier case are cleared before the environment exists. The
        // addRef() then makes the fixture's own reference, which the destructor or the case itself
        // gives back.
        qrxxttest::reset();
        environment = new QRXXTControlEnvironment(*messages);
        environment->addRef();
        PlugInManagerTestAccess::setXTEnvironment(*manager, environment);
    }
    ~XTTest() override {
        // The manager lets go of the pointer before the environment can be destroyed. A case that
        // has released the environment leaves null here; one that has merely closed it gets a
        // second close, which must do no harm.
        PlugInManagerTestAccess::setXTEnvironment(*manager, nullptr);
        if (environment != nullptr) {
            environment->close();
            environment->release();
        }
        // After the release the library has to be unloaded and no root, registration or
        // environment left, so each case checks for leaks merely by ending.
        EXPECT_EQ(0u, OpenLibraries());
        const qrxxttest::Live live = qrxxttest::live();
        EXPECT_EQ(0, live.roots + live.registrations + live.environments);
        qrxxttest::reset();
    }
    std::int32_t initialize() {
        // A new chain is used for each call, so an earlier failure cannot show in this one's code.
        StatusChain status;
        environment->initialize(u"fervsrv", status);
        return status.getCode();
    }
    // Runs the call on a thread of its own, as the library does, the engine running meanwhile.
    void onLibraryThread(const std::function<void()>& call) {
        msgtest::Task task(call);
        // This thread is the engine's, so it keeps processing messages while the task runs;
        // waiting idly would leave a call that needs the engine unanswered.
        EXPECT_TRUE(pumpUntil([&] { return task.isFinished(); }));
    }
    void drain() {
        while (queue->process(0)) {
        }
    }

    QRXXTControlEnvironment* environment = nullptr;
};

TEST_F(XTTest, InitializeLoadsTheLibraryAndRegisters) {
    ASSERT_EQ(0, initialize());
    EXPECT_EQ(1u, OpenLibraries());
    const std::vector<qrxxttest::Call> calls = qrxxttest::calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("register", calls[0].op);
    EXPECT_EQ(u"KestroCtrlEnv|fervsrv|5.5.0.49152", calls[0].text);
    EXPECT_EQ(1, qrxxttest::live().environments);
    EXPECT_EQ(1, wendotest::counters().environments);

    // The reports reach the registration, the status word as the code of its chain.
    environment->onDataChange(7, 8, nullptr, 0, 5, nullptr);
    environment->reportQueueState(k_QueueOverflownStatus);
    environment->flush();
    environment->close();
    EXPECT_EQ(0, qrxxttest::live().environments);
    EXPECT_EQ(0, wendotest::counters().environments);
    // After the close the reports go nowhere.
    environment->onDataChange(7, 8, nullptr, 0, 5, nullptr);
    environment->onAccessChange(7);
    environment->flush();
    environment->reportQueueState(0);
    EXPECT_EQ((Strings{"register", "dataChange", "status", "flush", "close"}), qrxxttest::operations());
    const std::vector<qrxxttest::Call> after = qrxxttest::calls();
    // Entry 0 is the registration, so entry 1 is the data change with handle 7 and status 5, and
    // entry 2 is the overflow status.
    EXPECT_EQ(7, after[1].first);
    EXPECT_EQ(5, after[1].second);
    EXPECT_EQ(0x0ABC7001, after[2].first);
    EXPECT_EQ(0, after[3].first);

    // The last reference goes and the library with it.
    environment->release();
    environment = nullptr;
    EXPECT_EQ(0u, OpenLibraries());
}

// Here a module stays mapped once a name was found in it, and the entry lookup is global: the
// names of a library loaded by an earlier case are made absent, as on the controller they leave
// with the module.
TEST_F(XTTest, WithoutTheLibraryNothingIsLoaded) {
    // The total is compared with its own starting value, as other modules may be open at this
    // point.
    const std::uint32_t open = vxtest::libraryCounts().open;
    {
        qrxxttest::LibraryAbsent absent;
        vxtest::symbolAbsent(zu::wendoXT::qrxServer::k_GetInterfaceSymbol, true);
        EXPECT_EQ(k_EntryNotFound, initialize());
        // The symbol's absence is a plain setting that no scope ends, so it has to be undone by
        // hand for the cases that follow.
        vxtest::symbolAbsent(zu::wendoXT::qrxServer::k_GetInterfaceSymbol, false);
    }
    EXPECT_EQ(open, vxtest::libraryCounts().open);
    EXPECT_EQ(0, qrxxttest::entryCalls());
    EXPECT_EQ(0, wendotest::counters().environments);
}

TEST_F(XTTest, AnEntryErrorReleasesTheInterfaceAndTriesTheBareName) {
    // The bare name is no file of the current folder; the second try's global lookup reaches
    // the entry of the library the first try loaded.
    const std::int32_t refused = zu::vor::exception::ErrorCode(0x8ABC0001u);
    // With one failure the second try succeeds and the start answers 0; with two, both tries are
    // refused and the entry's own code comes back. The entry is called twice in either round.
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        qrxxttest::reset();
        qrxxttest::entryAnswers(qrxxttest::Entry::Fails, failures, refused);
        const std::int32_t status = initialize();
        EXPECT_EQ(2, qrxxttest::entryCalls());
        if (failures == 1) {
            EXPECT_EQ(0, status);
            EXPECT_EQ(1, qrxxttest::live().roots); // the failed try's interface went
            environment->close();
        } else {
            EXPECT_EQ(refused, status);
            EXPECT_EQ(0, qrxxttest::live().roots);
            EXPECT_EQ(0u, OpenLibraries());
            EXPECT_EQ(0, wendotest::counters().environments);
        }
    }
}

// An entry that answers without error but gives no root interface ends the start at once: one
// entry call, no second try by the bare name, and the library closed again.
TEST_F(XTTest, AnEntryWithoutTheRootInterfaceFails) {
    zu::vor::osdep::ScopedConsoleLevels levels(2, true);
    struct Case {
        const char* name;
        qrxxttest::Entry answer;
        std::size_t reports;
    };
    // An object of the wrong type draws one console report about the cast; a missing object has
    // nothing to cast and draws none.
    const Case cases[] = {
        {"another type", qrxxttest::Entry::Foreign, 1},
        {"none", qrxxttest::Entry::Empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qrxxttest::reset();
        vxtest::ConsoleCapture capture;
        qrxxttest::entryAnswers(c.answer);
        EXPECT_EQ(k_NoInterface, initialize());
        const std::string console = vxtest::consoleTake();
        std::size_t reports = 0;
        // Counts the word's occurrences, each search starting one character past the last hit: in
        // "castable castable" it finds 0, then 9, then nothing, giving 2.
        for (std::size_t at = console.find("castable"); at != std::string::npos;
             at = console.find("castable", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(c.reports, reports) << console;
        EXPECT_EQ(1, qrxxttest::entryCalls());
        EXPECT_EQ(0u, OpenLibraries());
        EXPECT_EQ(0, wendotest::counters().environments);
    }
}

TEST_F(XTTest, SubscribeAndRightsAnswerZeroOrTheEngineRefusal) {
    struct Answer {
        // The status and the bits start at values that no check below accepts, so an answer left
        // unset is noticed.
        std::int32_t status = 1;
        std::intptr_t handle = -1;
        std::uint16_t bits = 0xFFFF;
    };
    Answer good, bad, rights, stale;
    onLibraryThread([&] {
        StatusChain status;
        good.handle = environment->subscribe(u"\\\\m\\P\\T", 5, State(1, 0), status);
        good.status = status.getCode();
        bad.handle = environment->subscribe(u"\\\\m\\P\\'open", 6, State(1, 0), status);
        bad.status = status.getCode();
        // The same chain goes through all four calls, so the 0 expected here also shows that the
        // refusal before it is not carried over.
        rights.bits = environment->getAccessRights(good.handle, AccessTokenPtr(), status);
        rights.status = status.getCode();
        // A handle one past the real one belongs to no point, so the lookup must refuse it and not
        // read through it.
        stale.bits = environment->getAccessRights(good.handle + 1, AccessTokenPtr(), status);
        stale.status = status.getCode();
    });
    EXPECT_EQ(0, good.status);
    EXPECT_NE(0, good.handle);
    EXPECT_EQ(environment->getPoint(good.handle), reinterpret_cast<ServerPoint*>(good.handle));
    EXPECT_EQ(k_XTEngineRefused, bad.status);
    EXPECT_EQ(0, bad.handle);
    EXPECT_EQ(0, rights.status);
    EXPECT_EQ(19, rights.bits);
    EXPECT_EQ(k_XTEngineRefused, stale.status);
    EXPECT_EQ(0, stale.bits);
    EXPECT_EQ(nullptr, environment->getPoint(good.handle + 1));
}

TEST_F(XTTest, PostedCallsAnswerZeroAndPostOnlyWhatTheyMust) {
    ASSERT_EQ(0, initialize());
    // Nothing here keeps ownership of the point: it enters itself in the environment, and the
    // unsubscribe at the end deletes it.
    ServerPoint* point =
        new ServerPoint(5, zu::vor::WendoURL(u"\\\\m\\P\\T"), *environment, &connect, &observers, 0);
    const std::intptr_t handle = reinterpret_cast<std::intptr_t>(point);
    StatusChain status;

    // An item state without mask bit 0 posts nothing.
    environment->subscriptionAttributeChange(handle, State(0, 0x20), status);
    EXPECT_EQ(0, status.getCode());
    // An empty queue shows that the call was dropped before posting, not posted and then ignored.
    EXPECT_TRUE(queue->isEmpty());
    // Creating the point has already logged calls; those past this index belong to the state
    // change.
    const std::size_t before = connect.requests.calls.size();
    environment->subscriptionAttributeChange(handle, State(1, 0x20), status);
    EXPECT_EQ(0, status.getCode());
    drain();
    EXPECT_EQ((Strings{"createTag(0)"}),
              Strings(connect.requests.calls.begin() + static_cast<std::ptrdiff_t>(before),
                      connect.requests.calls.end()));

    // The status tells that the request was accepted, not that it was carried out: the write and
    // the flush happen in the drain below.
    environment->requestDataChange(handle, VarData(4.0), AccessTokenPtr(), status);
    EXPECT_EQ(0, status.getCode());
    environment->requestFlush(status);
    EXPECT_EQ(0, status.getCode());
    environment->onConnectionChange(zu::wendoXT::HostsPtr(), status);
    EXPECT_EQ(0, status.getCode());
    drain();
    EXPECT_EQ(1u, writes());
    EXPECT_EQ(1u, Count(qrxxttest::operations(), "flush"));

    environment->unsubscribe(handle, status);
    EXPECT_EQ(0, status.getCode());
    drain();
    EXPECT_EQ(nullptr, environment->getPoint(handle));
    EXPECT_EQ(0, connect.requests.live);
}

TEST_F(XTTest, DestructionAndCloseDeleteTheLivePoints) {
    // Unregistered, the creator's reference is the last: destruction sweeps the points.
    new ServerPoint(5, zu::vor::WendoURL(u"\\\\m\\P\\T"), *environment, &connect, &observers, 0);
    new ServerPoint(6, zu::vor::WendoURL(u"\\\\m\\P\\U"), *environment, &connect, &observers, 0);
    ASSERT_EQ(2, connect.requests.live);
    environment->release();
    environment = nullptr;
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ(0, observers.live);

    // Registered, the close sweeps them before it ends the registration.
    environment = new QRXXTControlEnvironment(*messages);
    environment->addRef();
    ASSERT_EQ(0, initialize());
    new ServerPoint(7, zu::vor::WendoURL(u"\\\\m\\P\\T"), *environment, &connect, &observers, 0);
    // Forgets the registration call, so the list below holds just what the close sends: the swept
    // points make no report through the registration.
    qrxxttest::reset();
    environment->close();
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ((Strings{"close"}), qrxxttest::operations());
}

// The library and the environment are built apart: their tables are pinned.
TEST(XTInterfaces, SlotOrder) {
    using namespace zu::wendoXT::qrxServer;
    using testsupport::Slot;
    using testsupport::VirtualSlot;
    // Each number is the function's index in the table, counted from 0. Inserting or moving a
    // virtual function shifts the later ones and fails here, before a separately built library
    // could call the wrong one.
    testsupport::ExpectSlots(
        "IQRXXTControlEnvironment3",
        {{"addRef", VirtualSlot(&IQRXXTControlEnvironment3::addRef), 0},
         {"release", VirtualSlot(&IQRXXTControlEnvironment3::release), 1},
         {"subscribe", VirtualSlot(&IQRXXTControlEnvironment3::subscribe), 2},
         {"unsubscribe", VirtualSlot(&IQRXXTControlEnvironment3::unsubscribe), 3},
         {"requestDataChange", VirtualSlot(&IQRXXTControlEnvironment3::requestDataChange), 4},
         {"subscriptionAttributeChange", VirtualSlot(&IQRXXTControlEnvironment3::subscriptionAttributeChange),
          5},
         {"getAccessRights", VirtualSlot(&IQRXXTControlEnvironment3::getAccessRights), 6},
         {"requestFlush", VirtualSlot(&IQRXXTControlEnvironment3::requestFlush), 7},
         {"newBrowser", VirtualSlot(&IQRXXTControlEnvironment3::newBrowser), 8},
         {"onConnectionChange", VirtualSlot(&IQRXXTControlEnvironment3::onConnectionChange), 9},
         // 10 and 11: the destructors.
         {"addPoint", VirtualSlot(&QRXXTControlEnvironment::addPoint), 12},
         {"flush", VirtualSlot(&QRXXTControlEnvironment::flush), 18}});
    // Slots 0, 1 and 6 to 9 are not checked by name, but the checks at 10 and 11 would catch a
    // function added among them.
    testsupport::ExpectSlots("IQRXXTRegistration",
                             {{"dataChange", VirtualSlot(&IQRXXTRegistration::dataChange), 2},
                              {"attributeChange", VirtualSlot(&IQRXXTRegistration::attributeChange), 3},
                              {"accessChange", VirtualSlot(&IQRXXTRegistration::accessChange), 4},
                              {"serverStatus", VirtualSlot(&IQRXXTRegistration::serverStatus), 5},
                              {"close", VirtualSlot(&IQRXXTRegistration::close), 10},
                              {"flush", VirtualSlot(&IQRXXTRegistration::flush), 11}});
    testsupport::ExpectSlots(
        "IQRXXT3", {{"registerControlEnvironment", VirtualSlot(&IQRXXT3::registerControlEnvironment), 4}});
    // The report side spans seven slots in both environments, 12 to 18 in the XT one and 14 to 20
    // here. Its first and last are pinned, so a function added between them shows.
    testsupport::ExpectSlots("ServerPointManager",
                             {{"GetAccessRights", VirtualSlot(&ServerPointManager::GetAccessRights), 8},
                              {"OnConnectionChange", VirtualSlot(&ServerPointManager::OnConnectionChange), 9},
                              {"getAccessRights", VirtualSlot(&ServerPointManager::getAccessRights), 10},
                              {"requestDataChange", VirtualSlot(&ServerPointManager::requestDataChange), 11},
                              // 12 and 13: the destructors.
                              {"addPoint", VirtualSlot(&ServerPointManager::addPoint), 14},
                              {"flush", VirtualSlot(&ServerPointManager::flush), 20}});
}

// ---- Both environments, through the runtime's clients.

enum class Mode { Classic, XT };

// Runs each case once for either environment, so one of the two pointers is set and the other
// stays null. Ending and dropping are separate steps, which lets a case make calls after the
// points are gone while the object is still held.
class BothModes : public RuntimeFixture, public ::testing::WithParamInterface<Mode> {
protected:
    BothModes() {
        qrxxttest::reset();
        if (GetParam() == Mode::Classic) {
            // The classic environment registers in its constructor and is released once with no
            // addRef() here; the XT one needs an explicit reference and a separate initialize().
            classic = new ServerPointManager(*messages, u"fervsrv");
            EXPECT_TRUE(classic->isRegistered());
        } else {
            xt = new QRXXTControlEnvironment(*messages);
            xt->addRef();
            StatusChain status;
            xt->initialize(u"fervsrv", status);
            EXPECT_EQ(0, status.getCode());
            PlugInManagerTestAccess::setXTEnvironment(*manager, xt);
        }
    }
    ~BothModes() override {
        // A case may already have called end() or drop(). Both can run again: drop() clears the
        // pointers it released, and a repeated end() closes an environment that is still held.
        PlugInManagerTestAccess::setXTEnvironment(*manager, nullptr);
        end();
        drop();
        qrxxttest::reset();
    }
    bool xtMode() const { return GetParam() == Mode::XT; }
    // The points are deleted here, on the engine thread. The pointers are kept for calls that come
    // after the end.
    void end() {
        if (classic != nullptr) {
            classic->disconnect();
        }
        if (xt != nullptr) {
            xt->close();
        }
    }
    void drop() {
        if (classic != nullptr) {
            classic->Release();
            classic = nullptr;
        }
        if (xt != nullptr) {
            xt->release();
            xt = nullptr;
        }
    }
    std::unique_ptr<wendotest::Client> client(AccessTokenPtr token) {
        return std::make_unique<wendotest::Client>(token, xtMode());
    }
    // Reports until the subscription's answer and its first value; the answer's status.
    std::int32_t subscribed(wendotest::Client& c, wendotest::Report& value) {
        wendotest::Report r;
        // Stays 1 if no answer comes, which the callers' check for 0 rejects.
        std::int32_t status = 1;
        while (next(c, r)) {
            if (r.kind == wendotest::Report::Answer) {
                status = r.status;
                if (status < 0) {
                    return status;
                }
            } else if (r.kind == wendotest::Report::Data && (r.mask & 1) != 0) {
                // Bit 0 of the mask marks a report that carries a value; data reports without it
                // are passed over.
                value = r;
                return status;
            }
        }
        return status;
    }
    std::size_t createTags() const {
        return static_cast<std::size_t>(
            std::count_if(connect.requests.calls.begin(), connect.requests.calls.end(),
                          [](const std::string& s) { return s.rfind("createTag", 0) == 0; }));
    }

    ServerPointManager* classic = nullptr;
    QRXXTControlEnvironment* xt = nullptr;
};

TEST_P(BothModes, ClientsSubscribeWriteSetStateAndUnsubscribe) {
    auto withToken = client(SharedToken::make(0x0A000001u));
    auto anonymous = client(AccessTokenPtr());
    const std::intptr_t first = withToken->subscribe(u"\\\\m\\P\\T");
    wendotest::Report value;
    ASSERT_EQ(0, subscribed(*withToken, value));
    EXPECT_EQ(0, value.value.compare(VarData(2.5)));
    const std::intptr_t second = anonymous->subscribe(u"\\\\m\\P\\T");
    ASSERT_EQ(0, subscribed(*anonymous, value));
    EXPECT_EQ(2, connect.requests.live);

    withToken->write(first, VarData(4.0));
    // Settling between the two writes fixes their order, so received[0] is 4.0 and received[1] is
    // 5.0.
    settle(*withToken);
    anonymous->write(second, VarData(5.0));
    settle(*anonymous);
    ASSERT_EQ(2u, writes());
    EXPECT_EQ(0, node->received[0].value.compare(VarData(4.0)));
    EXPECT_EQ(0, node->received[1].value.compare(VarData(5.0)));

    // An item state counts only with its flags valid.
    const std::size_t tags = createTags();
    withToken->setState(first, 0, 0x20);
    settle(*withToken);
    EXPECT_EQ(tags, createTags());
    withToken->setState(first, 1, 0x20);
    settle(*withToken);
    EXPECT_EQ(tags + 1, createTags());

    withToken->unsubscribe(first);
    anonymous->unsubscribe(second);
    settle(*withToken);
    settle(*anonymous);
    EXPECT_EQ(0, connect.requests.live);
}

TEST_P(BothModes, TheClientsRightsComeFromThePathsList) {
    zu::security::ACL onlyTenOne(false, false);
    onlyTenOne.addHostEntry(u"10.1.*", zu::security::AccessRights::readWriteAccess);
    connect.acl = onlyTenOne;
    struct Case {
        const char* name;
        std::uint32_t address;
        bool allowed;
    };
    const Case cases[] = {{"inside 10.1", 0x0A010203u, true}, {"elsewhere", 0x0A020001u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto caller = client(SharedToken::make(c.address));
        const std::intptr_t id = caller->subscribe(u"\\\\m\\P\\T");
        wendotest::Report r;
        std::int32_t status = 1;
        // The answer, then the first data report under the caller's rights.
        while (next(*caller, r) && r.kind != wendotest::Report::Data) {
            status = r.kind == wendotest::Report::Answer ? r.status : status;
        }
        // The subscription itself succeeds for both callers. A refusal shows in the first data
        // report instead, which lacks the value bit and carries the access-denied quality.
        EXPECT_EQ(0, status);
        ASSERT_EQ(wendotest::Report::Data, r.kind);
        EXPECT_EQ(c.allowed, (r.mask & 1) != 0);
        EXPECT_EQ(c.allowed, r.quality != wendo::k_QualityAccessDenied);
        // A permitted write raises the node's count by one and leaves the drop count alone; a
        // refused one does the reverse. Both are compared with their values from before the write.
        const int dropped = wendotest::counters().writesDropped;
        const std::size_t before = writes();
        caller->write(id, VarData(9.0));
        settle(*caller);
        EXPECT_EQ(before + (c.allowed ? 1 : 0), writes());
        EXPECT_EQ(dropped + (c.allowed ? 0 : 1), wendotest::counters().writesDropped);
        caller->unsubscribe(id);
        settle(*caller);
    }
}

TEST_P(BothModes, ClientsBrowseTheFolders) {
    // The folder is stored under the host "." while the client asks for host m, so the listing has
    // to look it up locally.
    tree.add("\\\\.\\P\\F", {browsertest::Entry(u"a"), browsertest::Entry(u"b")});
    auto caller = client(SharedToken::make(0x0A000001u));
    struct Case {
        const char16_t* url;
        std::int32_t status;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {u"\\\\m\\P\\F", wendo::k_OK, {u"a", u"b"}},
        {u"\\\\m\\P\\G", wendo::k_NoMoreItems, {}},
    };
    for (const Case& c : cases) {
        std::vector<wendotest::BrowseEntry> entries;
        std::int32_t status = 1;
        // The listing waits for the engine thread, which this thread is.
        msgtest::Task browsing([&] { status = caller->browse(c.url, entries); });
        // The task fills the status and the entries on its own thread, so they are read only after
        // it has finished; a timeout ends the case here.
        ASSERT_TRUE(pumpUntil([&] { return browsing.isFinished(); }));
        EXPECT_EQ(c.status, status);
        std::vector<std::u16string> names;
        for (const wendotest::BrowseEntry& e : entries) {
            names.push_back(e.name);
        }
        EXPECT_EQ(c.names, names);
    }
    EXPECT_EQ(0, wendotest::counters().browsers);
}

TEST_P(BothModes, CallsAfterTheEndReachNoPoint) {
    auto caller = client(SharedToken::make(0x0A000001u));
    caller->subscribe(u"\\\\m\\P\\T");
    wendotest::Report value;
    ASSERT_EQ(0, subscribed(*caller, value));
    ASSERT_NE(nullptr, connect.last);
    // The connection's item is the point, whose address is the handle. It has to be read before
    // the end, as that deletes both connection and point.
    const std::intptr_t handle =
        reinterpret_cast<std::intptr_t>(dynamic_cast<ServerPoint*>(connect.last->item));
    ASSERT_NE(0, handle);

    end();
    EXPECT_EQ(0, connect.requests.live);
    const std::size_t logged = log.calls.size();
    wendotest::clearCalls();
    qrxxttest::reset();

    // The test still holds the environment: what the runtime or the library could still call
    // answers as ever and finds no point.
    const VarData value2(3.0);
    std::uint16_t bits = 7;
    const ITEMSTATE state = State(1, 0x20);
    if (classic != nullptr) {
        // Requests that are merely posted answer success even without a point; the rights query
        // needs the point for its answer and so fails.
        EXPECT_EQ(wendo::k_OK, classic->Unsubscribe(handle));
        EXPECT_EQ(wendo::k_OK, classic->SetState(handle, &state));
        EXPECT_EQ(wendo::k_OK, classic->RequestDataChange(handle, &value2));
        EXPECT_EQ(wendo::k_OK, classic->requestDataChange(handle, &value2, SharedToken::make(0x0A000001u)));
        EXPECT_EQ(wendo::k_Fail, classic->getAccessRights(handle, AccessTokenPtr(), &bits));
        classic->onDataChange(handle, 1, &value2, 0, 0, nullptr);
    } else {
        StatusChain status;
        xt->unsubscribe(handle, status);
        EXPECT_EQ(0, status.getCode());
        xt->subscriptionAttributeChange(handle, state, status);
        EXPECT_EQ(0, status.getCode());
        xt->requestDataChange(handle, value2, SharedToken::make(0x0A000001u), status);
        EXPECT_EQ(0, status.getCode());
        bits = xt->getAccessRights(handle, AccessTokenPtr(), status);
        EXPECT_EQ(k_XTEngineRefused, status.getCode());
        xt->onDataChange(handle, 1, &value2, 0, 0, nullptr);
    }
    EXPECT_EQ(0, bits);
    // Anything the calls posted is run now; a handler that still reached the point or its node
    // would show in the logs.
    while (queue->process(0)) {
    }
    EXPECT_EQ(logged, log.calls.size());
    EXPECT_EQ(0u, writes());
    EXPECT_TRUE(wendotest::calls().empty());
    EXPECT_TRUE(qrxxttest::calls().empty());
}

TEST_P(BothModes, TheLastReleaseOnARuntimeThreadTouchesNoPoint) {
    auto caller = client(SharedToken::make(0x0A000001u));
    caller->subscribe(u"\\\\m\\P\\T");
    caller->subscribe(u"\\\\m\\P\\U");
    wendotest::Report value;
    ASSERT_EQ(0, subscribed(*caller, value));
    ASSERT_EQ(0, subscribed(*caller, value));
    ASSERT_EQ(2, connect.requests.live);

    // The points go here, on the engine thread; the release that follows has just the object and,
    // for XT, its library to let go.
    end();
    EXPECT_EQ(0, connect.requests.live);
    EXPECT_EQ(0, observers.live);
    const std::size_t logged = log.calls.size();
    // The environment outlives the end on the test's reference, whose release comes from a
    // thread of the runtime's.
    msgtest::Task runtimeThread([&] { drop(); });
    ASSERT_TRUE(runtimeThread.finished());
    EXPECT_EQ(logged, log.calls.size());
    EXPECT_EQ(0, wendotest::counters().environments);
    EXPECT_EQ(0u, OpenLibraries());
}

INSTANTIATE_TEST_SUITE_P(Environments, BothModes, ::testing::Values(Mode::Classic, Mode::XT),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             // Names the instances after their environment, where the default
                             // would be the index 0 or 1.
                             return info.param == Mode::Classic ? std::string("Classic") : std::string("XT");
                         });

} // namespace
