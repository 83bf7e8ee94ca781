// The monad body: what it answers the monad as its host, the record it makes from the monad's
// entry, live edits, the final and the periodic saving of state, and the order in which what it
// owns goes, also for a class that gives no monad.
#include "FakeMonads.h"
#include "QuietSubsystem.h"
#include "SubsystemFakes.h"

#include "support/ExpectSlots.h"
#include "support/wiring/FakeEndPoint.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IConnect.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/IPortOverlord.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IProcessInfo.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/ISecurity.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/RelTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using main::PlugInLoader;
using main::PlugInLoaderTestAccess;
using testsupport::CallLog;
using zu::vor::WendoURL;

using EndPoint = testsupport::FakeEndPoint<VarData, true>;

// A configuration plug-in whose saveState fails: with a standard exception, or with one of no
// family at all.
class FailingPlugIn : public FakeConfigurationPlugIn {
public:
    // The capability to save state is passed to the base for either kind of failure, since a monad
    // of a type without it would not have its state saved and saveState would not be reached.
    FailingPlugIn(Log& log, std::uint32_t type, bool standard)
        : FakeConfigurationPlugIn(log, "failing", type, k_ConfigCapabilitySavesState), standard(standard) {}
    // The call is logged before it throws, so a log can show that the save got this far.
    void saveState(std::uint32_t, const VarData&) override {
        log.push_back("failing save");
        if (standard) {
            throw std::runtime_error("disk full");
        }
        // An int is not derived from std::exception, so a handler for the standard family does not
        // match it and it passes through.
        throw 42;
    }
    bool standard;
};

// A data logger without its second interface, whose logger connection is 0x4000 plus the id it
// is asked for.
class FakeDataLogger : public plugin::IDataLoggerPlugIn {
public:
    zu::vor::WideString getName() override { return u"logger"; }
    plugin::PlugInType getType() override { return plugin::k_DataLoggerPlugIn; }
    void release() override {}
    void addProcess(const zu::vor::WideString&, bool, const DatabaseParams&, bool, const DatabaseParams&,
                    const zu::vor::RelTime&) override {}
    void modifyProcess(const zu::vor::WideString&, bool, const DatabaseParams&, bool, const DatabaseParams&,
                       const zu::vor::RelTime&) override {}
    void removeProcess(const zu::vor::WideString&) override {}
    // The result is an address to compare and must not be dereferenced. For k_LoggerId, 30000 or
    // 0x7530, it is 0x4000 + 0x7530 = 0xB530, so a match proves that the right id reached the
    // logger.
    ILoggerConnect* getLoggerConnect(std::uint32_t id) override {
        return reinterpret_cast<ILoggerConnect*>(static_cast<std::uintptr_t>(0x4000 + id));
    }
    void unusedOperation() override {}
};

// Both parts must match in full, including the trailing space in an op such as "getDataItem ",
// which the callers have to spell out.
int Count(const CallLog& log, const std::string& who, const std::string& op) {
    return static_cast<int>(
        std::count_if(log.calls.begin(), log.calls.end(),
                      [&](const testsupport::Call& c) { return c.who == who && c.op == op; }));
}

// The position of the first call, or -1.
int Position(const CallLog& log, const std::string& name) {
    // One local copy supplies begin, end and the found iterator, so the subtraction stays within a
    // single vector.
    std::vector<std::string> names = log.names();
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Builds a subsystem whose loader knows four configuration types, one for each way a save can turn
// out: saved, not supported, failing with a standard exception, failing with an int. The plug-ins,
// the logger and the fake class belong to the fixture and are handed on as raw pointers or
// references, so they have to outlive the subsystem.
class MonadBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counts must start at zero, or the zero that TearDown expects would say nothing about
        // this test's own nodes.
        ASSERT_EQ(0, LiveTreeNodes());
        ASSERT_EQ(0, LiveObserverNodes());
        savingType = FreshType();
        plainType = FreshType();
        failingType = FreshType();
        throwingType = FreshType();
        plugIns.emplace_back(
            new FakeConfigurationPlugIn(plugInLog, "saving", savingType, k_ConfigCapabilitySavesState));
        // Capability 0 makes this the type for which a monad is not even asked for its state.
        plugIns.emplace_back(new FakeConfigurationPlugIn(plugInLog, "plain", plainType, 0));
        plugIns.emplace_back(new FailingPlugIn(plugInLog, failingType, true));
        plugIns.emplace_back(new FailingPlugIn(plugInLog, throwingType, false));
        loader = PlugInLoaderTestAccess::makeEmpty();
        PlugInLoaderTestAccess::enterDataLogger(*loader, k_LoggerId, &dataLogger);
        // The loader gets raw pointers, while plugIns keeps the ownership. Each plug-in is entered
        // under the type id it carries itself, so the key and the plug-in cannot disagree.
        for (const std::unique_ptr<FakeConfigurationPlugIn>& plugIn : plugIns) {
            PlugInLoaderTestAccess::enterConfiguration(*loader, plugIn->info.typeId, plugIn.get());
        }
        subsystem.reset(new QuietSubsystem(&host, &overlord));
        AddFakeClass(*subsystem, library);
        subsystem->loadConfiguration(loader.get());
        // Tests compare this log as a whole, so whatever loading may have written has to be out of
        // it first.
        plugInLog.clear();
    }

    void TearDown() override {
        // The tree belongs to the subsystem, so its nodes count as live until it goes. Handles
        // local to a test are already gone here, which leaves only real leftovers to be counted.
        subsystem.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
    }

    // The handle is a temporary, so the raw pointer is good only as long as the subsystem keeps
    // its computer node.
    Node* computer() { return subsystem->getComputerNode().get(); }

    // The only handle ends with this method, so the body must be one that keeps its node in the
    // tree. A temporary folder without children would go at the return and leave the caller a
    // dangling pointer.
    Node* configure(Node* parent, const char16_t* name, NodeBody* body, std::uint32_t type) {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        made->setBody(body, type);
        return made.get();
    }
    Node* process(const char16_t* name) { return ConfigureProcess(*subsystem, computer(), name, savingType); }

    // A monad node of the fake class with an id, held by the handle returned.
    NodeHandle makeMonad(Node* parent, const char16_t* name, std::uint32_t type, bool temporary = false,
                         const VarData& attributes = VarData(), bool classMonad = false) {
        // The node comes first because the body takes it in its constructor. The class name and
        // the saved state are the same for every monad made here, and tests compare against both.
        // The index entry is made last, once body and type are set; the saving tests read the
        // object id and look for it in the plug-in's log.
        NodeHandle made(new Node(name, subsystem.get(), parent));
        made->setBody(new Monad(made.get(), *subsystem->getMonadLoader(), u"Fake", attributes,
                                VarData(u"saved"), classMonad, temporary),
                      type);
        subsystem->getObjectIndex().addNode(made.get());
        return made;
    }

    // The cast is unchecked. It holds for a node from makeMonad until eviscerate, after which the
    // node has the null body instead.
    static Monad& bodyOf(const NodeHandle& node) { return *static_cast<Monad*>(node->getBody()); }

    // The monad's own entry is the given one.
    void entryForMonad(const BrowseItem& item, std::uint32_t status = 2) {
        // The answers sit in the class and not in one monad, so a change made here also reaches a
        // monad that already exists. It stays in force for later monads until it is replaced.
        fakeClass.answers.entries[""] = MonadAnswers::Entry{status, item};
    }

    static constexpr std::uint32_t k_LoggerId = 30000;

    // The class, its monads and the end points write to this one log, which is what lets a test
    // compare the order of calls between them. It is declared before fakeClass, which takes a
    // reference to it.
    CallLog calls;
    Log plugInLog;
    FakeDataLogger dataLogger;
    FakeMonadClass fakeClass{calls};
    FakeMonadLibrary library{fakeClass};
    std::vector<std::unique_ptr<FakeConfigurationPlugIn>> plugIns;
    std::uint32_t savingType = 0;
    std::uint32_t plainType = 0;
    std::uint32_t failingType = 0;
    std::uint32_t throwingType = 0;
    InterfaceHost host;
    Overlord overlord;
    std::unique_ptr<PlugInLoader> loader;
    // Declared last and so destroyed first: even if TearDown did not run its reset, the loader,
    // host, plug-ins and fake class would still be there while the tree goes.
    std::unique_ptr<QuietSubsystem> subsystem;
};

// The ten body operations and the destructor come first, then the live edit.
TEST(MonadBodyContract, ModifyFollowsTheBodyOperations) {
    // The slot numbers pin the layout of the virtual table. A virtual operation inserted or moved
    // ahead of modify shifts its slot and fails here, though everything would still compile.
    testsupport::ExpectSlots("Monad", {{"getBrowseItem", testsupport::VirtualSlot(&Monad::getBrowseItem), 7},
                                       {"modify", testsupport::VirtualSlot(&Monad::modify), 12}});
}

TEST_F(MonadBodyTest, HostAnswersTheEngineServicesAndTheMonadsPath) {
    // Made by hand and not with process(), because this process must name the logger that SetUp
    // entered under k_LoggerId.
    NodeHandle held(new Node(u"P", subsystem.get(), computer()));
    held->setBody(new Process(held.get(), 0, DatabaseParams(), DatabaseParams(), zu::vor::RelTime(0),
                              k_LoggerId, false, false, VarData()),
                  savingType);
    Node* p = held.get();
    // The folder puts a level between monad and process, so the process and logger answers below
    // depend on a search upwards that goes past the direct parent.
    Node* f = configure(p, u"F", new Folder(false), savingType);
    NodeHandle m = makeMonad(f, u"M", savingType);
    // The fake class keeps the host it was given at the monad's construction. The next check shows
    // that this host is the body itself.
    monad::IMonadRx* rx = fakeClass.lastHost;
    ASSERT_EQ(static_cast<monad::IMonadRx*>(&bodyOf(m)), rx);
    // The body has two operations named getInterface, one from each interface. The one of IMonadRx
    // answers null, the one of IGetInterface passes the question to the host, so the cast decides
    // which is called.
    IGetInterface* registry = dynamic_cast<IGetInterface*>(rx);
    ASSERT_NE(nullptr, registry);

    struct Case {
        const char* what;
        const void* expected;
        const void* actual;
    };
    // The pointers are compared as void addresses, so each expected one is first cast to the
    // interface returned; with several bases the address of the whole object may differ. The
    // initialisers run in order: the test itself asks the host for 77, then the monad's registry
    // asks for 77 and for 5, which gives the {77, 77, 5} checked further down.
    const Case cases[] = {
        {"queue factory", host.queueFactory, rx->getQueueFactory()},
        {"timer queue", &host.timerQueue, &rx->getTimerQueue()},
        {"port factory", reinterpret_cast<const void*>(0x3000), rx->getPortFactoryInterface()},
        {"security", static_cast<plugin::ISecurity*>(subsystem.get()), rx->getISecurity()},
        {"alarm system", host.alarmSystem, rx->getAlarmSystemInterface()},
        {"connect", static_cast<IConnect*>(subsystem.get()), rx->getIConnect()},
        {"logger connection", reinterpret_cast<const void*>(0x4000 + k_LoggerId), rx->getILoggerConnect()},
        {"process information", static_cast<IProcessInfo*>(dynamic_cast<Process*>(p->getBody())),
         rx->getIProcessInfo()},
        {"project info", nullptr, rx->getIProjectInfo()},
        {"host interface 77", nullptr, rx->getInterface(77)},
        {"host interface 0", nullptr, rx->getInterface(0)},
        {"registry 77", host.getInterface(77), registry->getInterface(77)},
        {"registry 5", nullptr, registry->getInterface(5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.actual) << c.what;
    }
    EXPECT_EQ(17u, rx->getQueueID());
    EXPECT_EQ(m.get(), bodyOf(m).getNode().get());
    EXPECT_EQ(f, bodyOf(m).getParentNode().get());
    // The registry was asked for 77 and 5 through the monad, never by IMonadRx's own form.
    EXPECT_EQ((std::vector<std::uint32_t>{77, 77, 5}), host.asked);

    // The path is worked out from the tree at each call and not kept from construction. M in
    // folder F ends in \P\F\M, the rename turns that into \P\F\N, and the move to the process
    // drops the folder and leaves \P\N.
    const std::string machine = "\\\\" + Text(computer()->getName());
    EXPECT_EQ(machine + "\\P\\F\\M", Text(rx->getURL()));
    m->rename(u"N");
    EXPECT_EQ(machine + "\\P\\F\\N", Text(rx->getURL()));
    m->moveTo(p);
    EXPECT_EQ(machine + "\\P\\N", Text(rx->getURL()));

    // The monad's time is bracketed by two readings of the timer clock. The checks use "not less
    // than", so equal readings within one tick also pass.
    const zu::vor::AbsTime before = timer::now();
    const zu::vor::AbsTime at = rx->now();
    EXPECT_FALSE(at < before);
    EXPECT_FALSE(timer::now() < at);
    rx->notifyItemChange(WendoURL(u"x"));
    EXPECT_EQ(0, Count(calls, "monad", "release"));

    // A process whose data logger is not loaded gives no connection; no process, nothing.
    NodeHandle other = makeMonad(process(u"Q"), u"M", savingType);
    // lastHost now belongs to the monad just made, since each construction replaces it. This
    // process exists but names no loaded logger, so only the connection is null.
    EXPECT_EQ(nullptr, fakeClass.lastHost->getILoggerConnect());
    EXPECT_NE(nullptr, fakeClass.lastHost->getIProcessInfo());
    // Directly below the computer there is no process to find, so both answers are null.
    NodeHandle outside = makeMonad(computer(), u"Loose", savingType);
    EXPECT_EQ(nullptr, fakeClass.lastHost->getILoggerConnect());
    EXPECT_EQ(nullptr, fakeClass.lastHost->getIProcessInfo());
}

TEST(MonadBodyWithoutEngine, HasNoServicesAndNoTimerQueue) {
    CallLog calls;
    FakeMonadClass fakeClass(calls);
    FakeMonadLibrary library(fakeClass);
    {
        // The inner block ends the handles and then the subsystem before the live nodes are
        // counted, while the library and the class outside it are still there.
        Subsystem subsystem(nullptr, nullptr);
        AddFakeClass(subsystem, library);
        NodeHandle p(ConfigureProcess(subsystem, subsystem.getComputerNode().get(), u"P"));
        NodeHandle m(new Node(u"M", &subsystem, p.get()));
        m->setBody(
            new Monad(m.get(), *subsystem.getMonadLoader(), u"fake", VarData(), VarData(), false, false),
            400);
        monad::IMonadRx* rx = fakeClass.lastHost;
        EXPECT_EQ(nullptr, rx->getQueueFactory());
        EXPECT_EQ(0u, rx->getQueueID());
        EXPECT_EQ(nullptr, rx->getPortFactoryInterface());
        EXPECT_EQ(nullptr, rx->getAlarmSystemInterface());
        EXPECT_EQ(nullptr, dynamic_cast<IGetInterface*>(rx)->getInterface(77));
        // The timer queue is returned by reference, so its absence cannot be told by a null as
        // with the other services and has to be an exception.
        EXPECT_THROW(rx->getTimerQueue(), zu::vor::exception::InvalidOperation2);
        m->eviscerate(true, true);
    }
    EXPECT_EQ(0, LiveTreeNodes());
}

TEST_F(MonadBodyTest, ConstructionAsksTheClassWithTheAttributesAndState) {
    Node* p = process(u"P");
    VarData attributes = VarData::makeDictionary();
    attributes[VarData(u"x")] = VarData(1.5);
    struct Case {
        VarData attributes;
        bool classMonad;
        const char* op;
        std::uint32_t typeCode;
    };
    // Null attributes reach the class as an empty dictionary, so a class need not deal with null.
    // Any other value goes through unchanged, even one that is no dictionary, as the double 2.0
    // shows. The flag alone picks newMonad or newClassMonad.
    const Case cases[] = {
        {VarData(), false, "newMonad", VarData::k_Dictionary},
        {attributes, false, "newMonad", VarData::k_Dictionary},
        {VarData(2.0), true, "newClassMonad", VarData::k_Double},
    };
    for (const Case& c : cases) {
        calls.clear();
        NodeHandle m = makeMonad(p, u"M", savingType, false, c.attributes, c.classMonad);
        // The whole log is compared: construction makes one call to the class and asks the new
        // monad nothing.
        EXPECT_EQ((std::vector<std::string>{std::string("class.") + c.op}), calls.names());
        EXPECT_EQ(c.typeCode, fakeClass.lastAttributes.getTypeCode());
        EXPECT_EQ(0, fakeClass.lastAttributes.compare(c.attributes.getTypeCode() == VarData::k_Null
                                                          ? VarData::makeDictionary()
                                                          : c.attributes));
        EXPECT_EQ(0, fakeClass.lastState.compare(VarData(u"saved")));
        // Ends this monad before the next pass makes another M below the same process.
        m->eviscerate(true, false);
    }

    // This node gets no body. The body is built on the stack, because its constructor is expected
    // to throw and nothing would be left to hand over.
    NodeHandle unknown(new Node(u"U", subsystem.get(), p));
    calls.clear();
    try {
        Monad body(unknown.get(), *subsystem->getMonadLoader(), u"Nope", VarData(), VarData(), false, false);
        FAIL() << "a body of an unknown class";
    } catch (const zu::vor::exception::NotFound2& e) {
        EXPECT_STREQ("Not found: Nope", e.what());
    }
    // The lookup fails before the class is asked, so the log stays empty.
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(MonadBodyTest, RecordWithoutDataItemForAccessZeroGoesWhenDisconnected) {
    Node* p = process(u"P");
    NodeHandle m = makeMonad(p, u"M", savingType);
    EndPoint item("item", calls);
    fakeClass.answers.dataItems[""] = &item;
    entryForMonad(Entry(0));
    calls.clear();

    // The odd start value shows that the record pointer is overwritten and not merely left alone.
    sig::ConnectionInfo* record = reinterpret_cast<sig::ConnectionInfo*>(0x1);
    ASSERT_EQ(2u, m->getBody()->getConnectionInfo(record));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(nullptr, record->owner);
    EXPECT_FALSE(record->isConnected());
    EXPECT_EQ(0u, record->streamInfo.flags);
    sig::ConnectionInfo* again = nullptr;
    EXPECT_EQ(2u, m->getBody()->getConnectionInfo(again));
    EXPECT_EQ(record, again);
    // Two requests but one getItem: the second is answered with the record kept from the first. No
    // getDataItem appears although the class has an item ready, because access 0 has neither the
    // sink nor the source bit.
    EXPECT_EQ((std::vector<std::string>{"monad.getItem "}), calls.names());

    // Nothing is connected, so this notice makes the body drop its record, and the next request
    // asks the monad for its entry again.
    m->notifyDisconnected();
    calls.clear();
    EXPECT_EQ(2u, m->getBody()->getConnectionInfo(again));
    EXPECT_EQ((std::vector<std::string>{"monad.getItem "}), calls.names());
}

TEST_F(MonadBodyTest, AccessBitsDecideTheDataItemAndTheEntryTheRecord) {
    Node* p = process(u"P");
    EndPoint item("item", calls);
    fakeClass.answers.dataItems[""] = &item;
    struct Case {
        std::uint32_t access;
        StreamDataType type;
        std::uint32_t options;
        bool asksDataItem;
        sig::StreamFlags flags;
    };
    // Bit 1 gives input, bit 2 output, and bit 4 both timed flags. Access 7 is 1 + 2 + 4 and so
    // has all four, with sink delta added by the option. Only bits 1 and 2 lead to a data item:
    // access 4 alone gets its timed flags but no owner.
    const Case cases[] = {
        {1, k_StreamDouble, 0, true, sig::k_FlagInput},
        {2, k_StreamBool, 0, true, sig::k_FlagOutput},
        {7, k_StreamVarData, BrowseItem::k_OptionSinkDelta, true,
         sig::k_FlagInput | sig::k_FlagOutput | sig::k_FlagTimedInput | sig::k_FlagTimedOutput |
             sig::k_FlagSinkDelta},
        {4, k_StreamDouble, 0, false, sig::k_FlagTimedInput | sig::k_FlagTimedOutput},
    };
    for (const Case& c : cases) {
        // Each pass needs a new monad, since a body keeps its record and would not look at the
        // changed entry.
        NodeHandle m = makeMonad(p, u"M", savingType);
        entryForMonad(Entry(c.access, c.type, c.options));
        calls.clear();
        sig::ConnectionInfo* record = nullptr;
        ASSERT_EQ(2u, m->getBody()->getConnectionInfo(record)) << c.access;
        EXPECT_EQ(c.asksDataItem ? 1 : 0, Count(calls, "monad", "getDataItem ")) << c.access;
        EXPECT_EQ(c.asksDataItem ? &item : nullptr, record->owner) << c.access;
        EXPECT_EQ(c.flags, record->streamInfo.flags) << c.access;
        // A stream type is checked only for the direction that the access opens. Access 4 opens
        // neither, so its types are left unchecked.
        if ((c.access & 1) != 0) {
            EXPECT_EQ(c.type, record->streamInfo.inputType);
        }
        if ((c.access & 2) != 0) {
            EXPECT_EQ(c.type, record->streamInfo.outputType);
        }
        calls.clear();
        m->eviscerate(true, false);
        // A data item is released once with the body, even though the record was not connected to
        // anything.
        EXPECT_EQ(c.asksDataItem ? 1 : 0, Count(calls, "item", "release")) << c.access;
    }
}

TEST_F(MonadBodyTest, EntryStatusOtherThanDoneStoresNothing) {
    Node* p = process(u"P");
    NodeHandle m = makeMonad(p, u"M", savingType);
    // Access 3 would call for a data item if the status were 2. With status 1 the body stops after
    // getItem, so none is asked for.
    entryForMonad(Entry(3), 1);
    // The second attempt shows that a failure is not remembered: the monad is asked again. Each
    // time the pointer comes back null and not as the 0x1 it started with.
    for (int attempt = 0; attempt < 2; ++attempt) {
        calls.clear();
        sig::ConnectionInfo* record = reinterpret_cast<sig::ConnectionInfo*>(0x1);
        EXPECT_EQ(1u, m->getBody()->getConnectionInfo(record));
        EXPECT_EQ(nullptr, record);
        EXPECT_EQ((std::vector<std::string>{"monad.getItem "}), calls.names());
    }
    // The form naming a client plug-in has nothing for a monad.
    sig::ConnectionInfo* record = nullptr;
    EXPECT_EQ(1u, m->getBody()->getConnectionInfo(record, 10000));
}

TEST_F(MonadBodyTest, TemporaryMonadLivesOnlyWhileItsRecordExists) {
    Node* p = process(u"P");
    // Counts the nodes that stay, the process among them, as the base for the checks below.
    const std::int32_t configured = LiveTreeNodes();
    entryForMonad(Entry(0));
    {
        // When the block ends, the handle to the monad goes first, then the one to the folder.
        // Without a record nothing needs the monad, and the emptied temporary folder goes with it.
        // The entry in the object index does not keep it alive.
        NodeHandle folder(new Node(u"T", subsystem.get(), p));
        folder->setBody(new Folder(true), 200);
        NodeHandle m = makeMonad(folder.get(), u"M", 200, true);
        EXPECT_FALSE(m->getBody()->isNeeded());
    }
    EXPECT_EQ(configured, LiveTreeNodes());

    Node* node = nullptr;
    {
        NodeHandle folder(new Node(u"T", subsystem.get(), p));
        folder->setBody(new Folder(true), 200);
        NodeHandle m = makeMonad(folder.get(), u"M", 200, true);
        // The record is what makes the monad needed, so it and its folder outlast the handles. The
        // count is then two higher, one for each of them.
        sig::ConnectionInfo* record = nullptr;
        ASSERT_EQ(2u, m->getBody()->getConnectionInfo(record));
        EXPECT_TRUE(m->getBody()->isNeeded());
        node = m.get();
    }
    EXPECT_EQ(configured + 2, LiveTreeNodes());
    ASSERT_EQ(node, p->findChild(u"T")->findChild(u"M"));
    // Dropping the record takes away the last reason to stay, so the monad and then its folder go
    // within this call. The raw pointer dangles afterwards and must not be used again.
    node->notifyDisconnected();
    EXPECT_EQ(configured, LiveTreeNodes());
    EXPECT_EQ(nullptr, p->findChild(u"T"));
}

TEST_F(MonadBodyTest, ModifyIsALiveEditOnlyForTheSameClass) {
    Node* p = process(u"P");
    NodeHandle m = makeMonad(p, u"M", savingType);
    VarData attributes = VarData::makeDictionary();
    attributes[VarData(u"x")] = VarData(3.0);
    struct Case {
        const char16_t* className;
        VarData attributes;
        bool monadAccepts;
        bool result;
        bool asked;
        std::uint32_t editedType;
    };
    // The class name is compared without regard to case, so FAKE and fake match Fake. For another
    // name the answer is false without asking the monad, although it would accept. For the same
    // class the monad's own answer is the result, and null attributes again become an empty
    // dictionary.
    const Case cases[] = {
        {u"FAKE", attributes, true, true, true, VarData::k_Dictionary},
        {u"fake", VarData(), true, true, true, VarData::k_Dictionary},
        {u"Fake", attributes, false, false, true, VarData::k_Dictionary},
        {u"Other", attributes, true, false, false, 0},
    };
    for (const Case& c : cases) {
        fakeClass.answers.liveEdit = c.monadAccepts;
        // One monad serves all the passes, so the value from the last edit is cleared or it could
        // pass for this one.
        fakeClass.last()->edited = VarData();
        calls.clear();
        EXPECT_EQ(c.result, bodyOf(m).modify(c.className, c.attributes))
            << Text(zu::vor::WideString(c.className));
        EXPECT_EQ(c.asked ? 1 : 0, Count(calls, "monad", "attemptLiveEdit"))
            << Text(zu::vor::WideString(c.className));
        if (c.asked) {
            const VarData& edited = fakeClass.last()->edited;
            EXPECT_EQ(c.editedType, edited.getTypeCode());
            EXPECT_EQ(0,
                      edited.compare(c.attributes.getTypeCode() == VarData::k_Null ? VarData::makeDictionary()
                                                                                   : c.attributes));
        }
    }
}

TEST_F(MonadBodyTest, FinalSaveFollowsTheTypeAndTheMonadsAnswer) {
    Node* p = process(u"P");
    struct Case {
        const char* what;
        bool hasState;
        bool saveFlag;
        bool ofSavingType;
        bool asksState;
        bool saves;
    };
    // The save flag and the type are looked at before the monad is. If either rules out a save,
    // getState is not called; if both allow it, the monad's answer decides whether the plug-in
    // sees anything.
    const Case cases[] = {
        {"state saved", true, true, true, true, true},
        {"no state", false, true, true, true, false},
        {"type without capability 1", true, true, false, false, false},
        {"not asked to save", true, false, true, false, false},
    };
    for (const Case& c : cases) {
        fakeClass.answers.hasState = c.hasState;
        fakeClass.answers.state = VarData(u"final");
        NodeHandle m = makeMonad(p, u"M", c.ofSavingType ? savingType : plainType);
        // The id is read while the body is still in place, for comparison with the plug-in's log
        // afterwards.
        const std::uint32_t id = m->getObjectId();
        calls.clear();
        plugInLog.clear();
        m->eviscerate(true, c.saveFlag);
        EXPECT_EQ(c.asksState ? 1 : 0, Count(calls, "monad", "getState")) << c.what;
        EXPECT_EQ(c.saves ? Log{"saving save " + std::to_string(id)} : Log{}, plugInLog) << c.what;
        // The release does not depend on the outcome of the save: in each case it happens exactly
        // once. The fake is read after its release, so it must outlive the body.
        EXPECT_EQ(1, fakeClass.last()->releases) << c.what;
        EXPECT_TRUE(Node::IsNullBody(m.get())) << c.what;
    }
}

TEST_F(MonadBodyTest, FailedFinalSaveIsReportedAndTheBodyStillGoes) {
    Node* p = process(u"P");
    const std::string path = "\\\\" + Text(computer()->getName()) + "\\P\\M";
    struct Case {
        const char* what;
        bool monadThrows;
        std::string text;
    };
    // An exception from the monad's getState and one from the plug-in's saveState are reported
    // alike: the node's path, a fixed phrase, then the exception's own text.
    const Case cases[] = {
        {"the plug-in fails", false, path + ": Failed to save State: disk full"},
        {"the monad fails", true, path + ": Failed to save State: no state"},
    };
    for (const Case& c : cases) {
        fakeClass.answers.hasState = true;
        fakeClass.answers.throwFromGetState = c.monadThrows;
        NodeHandle m = makeMonad(p, u"M", failingType);
        host.events.clear();
        // A failed save must not stop the removal of the node, so a standard exception ends in one
        // error event and does not reach the caller.
        EXPECT_NO_THROW(m->eviscerate(true, true)) << c.what;
        ASSERT_EQ(1u, host.events.size()) << c.what;
        EXPECT_EQ(zu::vor::osdep::EventLogger::Error, host.events[0].type);
        EXPECT_EQ(c.text, host.events[0].text);
        EXPECT_EQ(1, fakeClass.last()->releases) << c.what;
        EXPECT_TRUE(Node::IsNullBody(m.get())) << c.what;
    }
    // Were this left on, getState would fail first with a standard exception. That would be
    // reported, and the int from the plug-in would not come up at all.
    fakeClass.answers.throwFromGetState = false;

    // Anything outside the standard family passes on; the body has gone all the same.
    NodeHandle m = makeMonad(p, u"M", throwingType);
    host.events.clear();
    EXPECT_THROW(m->eviscerate(true, true), int);
    EXPECT_TRUE(host.events.empty());
    // The monad is released although an exception is on its way out, so the body's clean-up does
    // not depend on the save returning normally.
    EXPECT_EQ(1, fakeClass.last()->releases);
    EXPECT_TRUE(Node::IsNullBody(m.get()));
}

TEST_F(MonadBodyTest, ChangedStateIsSavedWhenTheMonadGivesOne) {
    Node* p = process(u"P");
    NodeHandle m = makeMonad(p, u"M", savingType);
    const std::uint32_t id = m->getObjectId();
    // The monad is asked but has no changed state to give, so nothing reaches the plug-in. The
    // count of two further down includes this call.
    m->getBody()->saveChangedState();
    EXPECT_EQ(Log{}, plugInLog);
    fakeClass.answers.hasChangedState = true;
    m->getBody()->saveChangedState();
    EXPECT_EQ(Log{"saving save " + std::to_string(id)}, plugInLog);
    EXPECT_EQ(2, Count(calls, "monad", "getChangedState"));

    NodeHandle failing = makeMonad(p, u"F", failingType);
    // Unlike the final save, this one does not catch the plug-in's exception, so a caller has to
    // deal with it.
    EXPECT_THROW(failing->getBody()->saveChangedState(), std::runtime_error);
    fakeClass.answers.hasChangedState = false;
}

// The periodic saving of a process asks every monad below it. A monad whose own type keeps no
// monad state (a tag made on demand, say) has nothing to save, as at its removal, and must not
// end the saving of the monads after it.
TEST_F(MonadBodyTest, ChangedStateGoesOnlyToATypeThatSavesState) {
    Node* p = process(u"P");
    struct Case {
        const char16_t* name;
        std::uint32_t type;
        bool saved;
    };
    // A's type is not among those SetUp enters, B's is entered without the saving capability, and
    // C's saves. C comes last both by name and by creation, so an exception over A or B would keep
    // it from being saved.
    const Case cases[] = {
        {u"A", k_ConfigTypeWendoDynamic, false},
        {u"B", plainType, false},
        {u"C", savingType, true},
    };
    std::vector<NodeHandle> monads;
    Log saved;
    for (const Case& c : cases) {
        monads.push_back(makeMonad(p, c.name, c.type));
        if (c.saved) {
            saved.push_back("saving save " + std::to_string(monads.back()->getObjectId()));
        }
    }
    fakeClass.answers.hasChangedState = true;
    plugInLog.clear();
    host.events.clear();
    // The cast to a reference throws if the body is not a process, so a wrong body cannot pass
    // unnoticed.
    dynamic_cast<Process&>(*p->getBody()).saveMonadsState();
    EXPECT_EQ(saved, plugInLog);
    // Passing over A and B is normal and leaves no error event behind.
    EXPECT_TRUE(host.events.empty());
    fakeClass.answers.hasChangedState = false;
}

TEST_F(MonadBodyTest, DestructionDisconnectsReleasesTheDataItemThenTheMonad) {
    Node* p = process(u"P");
    EndPoint item("item", calls);
    EndPoint peer("peer", calls);
    fakeClass.answers.dataItems[""] = &item;
    entryForMonad(Entry(BrowseItem::k_AccessSink | BrowseItem::k_AccessSource | BrowseItem::k_AccessTimed));

    // Linked to a peer that it feeds.
    NodeHandle m = makeMonad(p, u"M", savingType);
    sig::ConnectionInfo* record = nullptr;
    ASSERT_EQ(2u, m->getBody()->getConnectionInfo(record));
    // The monad's record is the source and the peer's the sink, which is why the peer later loses
    // its input and the item its output.
    ASSERT_TRUE(sig::connect(*record, peer.record, false));
    ASSERT_TRUE(record->isConnected());
    calls.clear();
    m->eviscerate(true, false);
    // The peer outlives the monad, so its record must keep no link to it: neither an entry among
    // its sources nor an input.
    EXPECT_EQ(0u, peer.record.sources->size());
    EXPECT_EQ(nullptr, peer.record.input);
    EXPECT_EQ(1, Count(calls, "peer", "disconnectInput"));
    EXPECT_EQ(1, Count(calls, "item", "disconnectOutput"));
    EXPECT_EQ(1, Count(calls, "item", "release"));
    EXPECT_EQ(1, Count(calls, "monad", "release"));
    // Position gives -1 for a call that is missing, which would pass as earlier. The counts above
    // rule that out, so these lines really compare the order. Both ends are disconnected while the
    // data item is still held.
    EXPECT_LT(Position(calls, "peer.disconnectInput"), Position(calls, "item.release"));
    EXPECT_LT(Position(calls, "item.disconnectOutput"), Position(calls, "item.release"));
    // The monad supplied the data item, so it is released last, after the item.
    EXPECT_EQ("monad.release", calls.names().back());

    // A record whose connection the wiring refused (the peer feeds nothing, so it cannot be the
    // source) still releases its data item.
    EndPoint sinkOnly("sinkOnly", calls, testsupport::k_SinkFace);
    NodeHandle again = makeMonad(p, u"N", savingType);
    // The first record went with its body, so the pointer is filled afresh here before it is used
    // again.
    ASSERT_EQ(2u, again->getBody()->getConnectionInfo(record));
    ASSERT_FALSE(sig::connect(sinkOnly.record, *record, false));
    calls.clear();
    again->eviscerate(true, false);
    // The log holds nothing but the two releases: with no link made there is nothing to
    // disconnect, and the data item still goes before the monad.
    EXPECT_EQ((std::vector<std::string>{"item.release", "monad.release"}), calls.names());
}

TEST_F(MonadBodyTest, ClassWithoutMonadCrashesNothingAndReleasesNothing) {
    // Must be set before makeMonad, since the class is asked during the body's construction.
    fakeClass.answerNull = true;
    Node* p = process(u"P");
    NodeHandle m = makeMonad(p, u"M", savingType);
    Monad& body = bodyOf(m);
    EXPECT_EQ(nullptr, body.getMonad());

    // With no monad to ask, the answer is still status 2, with the node's own name and a backslash
    // as separator.
    BrowseItem item;
    EXPECT_EQ(2u, m->getBrowseItem(item));
    EXPECT_EQ(u'\\', item.separator);
    EXPECT_EQ("M", Text(item.name));
    zu::vor::Vector<BrowseItem> list;
    // The element put in beforehand shows that the list is emptied and not just left without
    // additions.
    list.push_back(BrowseItem());
    EXPECT_EQ(2u, m->getChildItems(list));
    EXPECT_EQ(0u, list.size());
    EXPECT_EQ(2u, body.getItemFor(WendoURL(u"a"), item));
    EXPECT_EQ(nullptr, body.getDataItemFor(item));

    sig::ConnectionInfo* record = nullptr;
    // A record is made even so, but it has no owner, since no data item can be had.
    ASSERT_EQ(2u, body.getConnectionInfo(record));
    EXPECT_EQ(nullptr, record->owner);
    // The class name matches, yet without a monad there is nothing to edit live, so the answer is
    // false.
    EXPECT_FALSE(body.modify(u"Fake", VarData()));
    body.saveChangedState();
    EXPECT_EQ(Log{}, plugInLog);

    // An item below it resolves, and has nothing to connect.
    NodeHandle below = subsystem->getNode(WendoURL(u"\\\\.\\P\\M.value"), NodeHandle());
    EXPECT_EQ(1u, below->getBody()->getConnectionInfo(record));

    below.reset();
    // A save is asked for and the type supports it, but there is no monad to give a state, so the
    // plug-in is not called.
    m->eviscerate(true, true);
    EXPECT_EQ(Log{}, plugInLog);
    // The log is not cleared in this test, so it covers the body's whole life: the one request to
    // the class, and no release for the monad it did not get.
    EXPECT_EQ((std::vector<std::string>{"class.newMonad"}), calls.names());
    fakeClass.answerNull = false;
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
