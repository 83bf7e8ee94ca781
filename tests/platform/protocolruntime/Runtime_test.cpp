/*
 * Tests the runtime without sockets: a test client subscribes, writes and browses on one side, and
 * fake plug-in objects answer on the other. A subscription's URL picks a process, the process
 * names an environment, and that environment's answers and data changes return to the client as
 * queued reports. Requests are carried out asynchronously, so tests wait for a report or call
 * waitIdle before they look at what the fakes recorded. The fixture registers one environment and
 * one process, and afterwards checks that the runtime kept no reference to either.
 */
#include "WendoXTPort.h"
#include "platform/protocolruntime/RuntimeFakes.h"
#include "protocolruntimeTest.h"
#include "wendoRuntimeTest.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using runtimefakes::Environment;
using runtimefakes::Process;
using wendotest::Report;

namespace {

zu::security::AccessTokenPtr Token() {
    return protocolruntimetest::AccessToken::make(zu::vor::Guid(), zu::vor::Guid(), {}, 0x7F000001u);
}

// Skips reports until one of kind comes; false when none did.
bool NextOf(wendotest::Client& client, Report::Kind kind, Report& out) {
    // Gives up after 20 reports. The skipped ones are lost, so a test that cares about order calls
    // nextReport directly.
    for (int i = 0; i < 20; ++i) {
        if (!client.nextReport(out)) {
            return false;
        }
        if (out.kind == kind) {
            return true;
        }
    }
    return false;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        wendotest::reset();
        environment.registerAs(u"KestroCtrlEnv");
        ASSERT_EQ(0, process.registerAs(u"Alpha"));
    }
    void TearDown() override {
        // A test may already have ended the process or closed the environment; a null registration
        // says so and prevents a second end.
        if (process.registration != nullptr) {
            process.end();
        }
        if (environment.registration != nullptr) {
            environment.close();
        }
        EXPECT_EQ(0, environment.callsAfterClose.load());
        // Clients are locals of the test bodies and are gone by now, so only the test's own
        // reference may remain.
        EXPECT_EQ(1u, environment.count.load()) << "the runtime kept a reference";
        EXPECT_EQ(1u, process.count.load());
        wendotest::reset();
    }
    Environment environment;
    Process process;
};

// Three of the five URLs name Alpha in some spelling, and the machine part does not matter:
// "other" gets there just as "m" does. Beta is not registered, and the last URL names no process
// at all.
TEST_F(RuntimeTest, RoutesToTheRegisteredProcessIgnoringAsciiCase) {
    struct Case {
        const char16_t* url;
        bool accepted;
    };
    const Case cases[] = {
        {u"\\\\m\\Alpha\\T", true}, {u"\\\\m\\ALPHA\\T", true}, {u"\\\\other\\alpha\\F.T", true},
        {u"\\\\m\\Beta\\T", false}, {u"\\\\m", false},
    };
    wendotest::Client client(Token());
    for (const Case& c : cases) {
        const std::intptr_t id = client.subscribe(c.url);
        Report answer;
        ASSERT_TRUE(NextOf(client, Report::Answer, answer));
        EXPECT_EQ(id, answer.subscription);
        EXPECT_EQ(c.accepted, answer.status >= 0)
            << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)).c_str();
        // Refused subscriptions are unsubscribed as well. They never reached the environment, so
        // it sees three unsubscribes, not five.
        client.unsubscribe(id);
    }
    // The fakes' lists are read without a lock below, which is sound only when no request is still
    // running.
    client.waitIdle();
    EXPECT_EQ(3u, process.asked.size());
    for (RUWHY why : process.asked) {
        EXPECT_EQ(wendo::k_ResolveSubscribe, why);
    }
    EXPECT_EQ(3u, environment.unsubscribed.size());
    EXPECT_EQ(0, wendotest::counters().subscriptions);
}

// Bit 0 decides about values and bit 1 about writes, each by itself: with bits 2 the client gets
// no value, yet its write goes through.
TEST_F(RuntimeTest, ValuesAndWritesPassOnlyWithTheirBits) {
    struct Case {
        std::uint16_t bits;
        bool valueSeen;
        bool writeMade;
    };
    const Case cases[] = {{3, true, true}, {1, true, false}, {2, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        // Set before the subscribe because the runtime asks for the rights as part of making the
        // subscription.
        environment.bits = c.bits;
        environment.writes.clear();
        wendotest::Client client(Token());
        const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T");
        Report report;
        ASSERT_TRUE(NextOf(client, Report::Answer, report));
        client.waitIdle(); // the rights are asked

        const VarData value(5.0);
        const FILETIME time{0, 0};
        // Called from the test thread, in the role of the plug-in. Mask 3 reports a value and a
        // quality.
        environment.receiver->OnDataChange(id, 3, &value, 0xC0, 0, &time);
        ASSERT_TRUE(NextOf(client, Report::Data, report));
        if (c.valueSeen) {
            EXPECT_EQ(3u, report.mask);
            EXPECT_EQ(0xC0u, report.quality);
            EXPECT_EQ(5.0, report.value.getDoubleValue());
        } else {
            // Mask 3 loses its value bit and becomes 2; the quality that remains is replaced, so
            // the client learns of the refusal but not of the value.
            EXPECT_EQ(2u, report.mask) << "bits " << c.bits;
            EXPECT_EQ(wendo::k_QualityAccessDenied, report.quality);
            EXPECT_EQ(VarData::k_Null, report.value.getTypeCode());
        }

        client.write(id, VarData(9.0));
        // The write is only queued by the call above, so counting earlier could miss it.
        client.waitIdle();
        ASSERT_EQ(c.writeMade ? 1u : 0u, environment.writes.size()) << "bits " << c.bits;
        if (c.writeMade) {
            EXPECT_EQ(9.0, environment.writes[0].getDoubleValue());
            EXPECT_TRUE(environment.writesHadToken[0]) << "writes go in the token form";
        }
    }
}

TEST_F(RuntimeTest, AnAccessChangeAsksTheRightsAgain) {
    wendotest::Client client(Token());
    const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T");
    Report report;
    ASSERT_TRUE(NextOf(client, Report::Answer, report));
    client.waitIdle();
    const VarData value(1.5);
    // Also shows that a report may come without a time.
    environment.receiver->OnDataChange(id, 1, &value, 0, 0, nullptr);
    ASSERT_TRUE(NextOf(client, Report::Data, report));
    EXPECT_EQ(1.5, report.value.getDoubleValue());

    // The bits change first, because OnAccessChange makes the runtime ask for them again.
    environment.bits = 0;
    environment.receiver->OnAccessChange(id);
    ASSERT_TRUE(NextOf(client, Report::Data, report));
    EXPECT_EQ(wendo::k_QualityAccessDenied, report.quality);
    EXPECT_EQ(0u, report.mask & 1u);

    // No new data change is sent here, so the 1.5 that follows has to be the value the runtime
    // kept while reading was denied.
    environment.bits = 1;
    environment.receiver->OnAccessChange(id);
    ASSERT_TRUE(NextOf(client, Report::Data, report));
    EXPECT_EQ(1.5, report.value.getDoubleValue()) << "the current value comes back with the read bit";
}

// The fake calls OnDataChange from inside Subscribe, before the runtime has a server handle. The
// report must be held until the answer has gone out, and neither be lost nor overtake it.
TEST_F(RuntimeTest, ReportsMadeWhileThePointIsMadeAreKept) {
    environment.publishWhileMade = true;
    wendotest::Client client(Token());
    const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T");
    Report report;
    // Taken with nextReport, as NextOf would skip a data report that came too early and hide the
    // wrong order.
    ASSERT_TRUE(client.nextReport(report));
    EXPECT_EQ(Report::Answer, report.kind) << "the answer comes first";
    ASSERT_TRUE(client.nextReport(report));
    EXPECT_EQ(Report::Data, report.kind);
    EXPECT_EQ(id, report.subscription);
    EXPECT_EQ(42.0, report.value.getDoubleValue());
}

TEST_F(RuntimeTest, CloseWaitsForACallInFlightAndNothingFollows) {
    {
        // Set before the client exists, so the first Subscribe is certain to block.
        std::lock_guard<std::mutex> hold(environment.lock);
        environment.holdSubscribe = true;
    }
    wendotest::Client client(Token());
    client.subscribe(u"\\\\m\\Alpha\\T");
    {
        std::unique_lock<std::mutex> hold(environment.lock);
        // Waits until the runtime is inside Subscribe; otherwise Close could find no call in
        // flight and rightly return at once.
        ASSERT_TRUE(environment.changed.wait_for(hold, std::chrono::seconds(10),
                                                 [this] { return environment.inSubscribe; }));
    }
    std::atomic<bool> closeReturned{false};
    // Close blocks until Subscribe returns, and this test is what lets Subscribe go on, so calling
    // Close here directly would hang.
    std::thread closer([&] {
        environment.registration->Close();
        closeReturned = true;
    });
    // The close cannot end while Subscribe runs; give it time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closeReturned.load());
    {
        std::lock_guard<std::mutex> hold(environment.lock);
        environment.holdSubscribe = false;
    }
    environment.changed.notify_all();
    closer.join();
    EXPECT_TRUE(closeReturned.load());
    // Set by hand because environment.close() would call Close a second time. From here a call
    // into the environment counts as one too many.
    environment.closed = true;
    EXPECT_EQ(1u, environment.count.load()) << "the close dropped the runtime's references";

    client.subscribe(u"\\\\m\\Alpha\\U");
    Report report;
    ASSERT_TRUE(NextOf(client, Report::Answer, report));
    // The first answer belongs to the subscription that was held, the second to the one made after
    // the close. Only the second has to be a refusal.
    ASSERT_TRUE(NextOf(client, Report::Answer, report));
    EXPECT_LT(report.status, 0) << "no environment after its close";
    client.waitIdle();
    environment.registration->Release();
    environment.receiver->Release();
    // Tells TearDown that the environment is already closed.
    environment.registration = nullptr;
}

TEST_F(RuntimeTest, AnUnsubscribeMadeBeforeTheAnswerWaitsForItAndLaterReportsAreDropped) {
    {
        std::lock_guard<std::mutex> hold(environment.lock);
        environment.holdSubscribe = true;
    }
    wendotest::Client client(Token());
    const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T");
    {
        // The unsubscribe below must meet a Subscribe that has started but not answered, so the
        // test waits for exactly that state.
        std::unique_lock<std::mutex> hold(environment.lock);
        ASSERT_TRUE(environment.changed.wait_for(hold, std::chrono::seconds(10),
                                                 [this] { return environment.inSubscribe; }));
    }
    client.unsubscribe(id);
    {
        std::lock_guard<std::mutex> hold(environment.lock);
        // The environment can be told to unsubscribe only by server handle, and that does not
        // exist until Subscribe returns, so the runtime has to keep the request until then.
        EXPECT_TRUE(environment.unsubscribed.empty()) << "no server handle before the answer";
        environment.holdSubscribe = false;
    }
    environment.changed.notify_all();
    client.waitIdle();
    ASSERT_EQ(1u, environment.unsubscribed.size());
    EXPECT_EQ(id + 1, environment.unsubscribed[0]) << "the handle the subscribe answered";

    Report report;
    // The answer is still delivered although the client had already unsubscribed; taking it leaves
    // the queue empty for the check below.
    ASSERT_TRUE(NextOf(client, Report::Answer, report));
    const VarData value(3.0);
    environment.receiver->OnDataChange(id, 1, &value, 0, 0, nullptr);
    // Reports are queued inside the receiver call, so one would be there already.
    EXPECT_FALSE(client.nextReport(report, 0)) << "a report after the unsubscribe reaches nobody";
    EXPECT_EQ(0, wendotest::counters().subscriptions);
}

TEST_F(RuntimeTest, BrowsingAMachineListsProcessesAndAFolderUsesTheEnvironment) {
    Process second;
    ASSERT_EQ(0, second.registerAs(u"Beta"));
    // The names are set here because this fixture, unlike a served folder, starts with an empty
    // browser.
    environment.browser.names = {u"A", u"B"};
    wendotest::Client client(Token());
    std::vector<wendotest::BrowseEntry> entries;
    ASSERT_EQ(0, client.browse(u"\\\\m", entries));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(u"Alpha", entries[0].name);
    EXPECT_EQ(u"Beta", entries[1].name);

    // The lower-case process name still finds Alpha, and the browser gets the whole URL in the
    // caller's spelling, not just the folder part.
    ASSERT_EQ(0, client.browse(u"\\\\m\\alpha\\F", entries));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(u"B", entries[1].name);
    EXPECT_EQ(u"\\\\m\\alpha\\F", environment.browser.folder);
    // The process is told that the resolve is for a browse, so it could name another environment
    // than for a subscribe.
    EXPECT_EQ(wendo::k_ResolveBrowse, process.asked.back());
    EXPECT_EQ(1u, environment.browser.count.load()) << "the browser was released";
    EXPECT_LT(client.browse(u"\\\\m\\Gamma\\F", entries), 0);
    // second is a local that the fixture does not know, so it has to leave the runtime before it
    // goes out of scope.
    second.end();
}

// Positions count from 0 and begin with the three IUnknown methods. In the order the fake lists
// them, NewBrowser is then 3, Subscribe 4 and Unsubscribe 5, while the token forms getAccessRights
// and requestDataChange are 10 and 11.
TEST_F(RuntimeTest, CallsAreRecordedWithTheirTablePositions) {
    // Drops what the set-up recorded, so the list begins with the calls below.
    wendotest::clearCalls();
    environment.registration->ItemAdded(77, 1);
    environment.registration->BeginStatusChange(1);
    environment.registration->SetServerStatus(1, 0x0ABC7000u);
    environment.registration->EndStatusChange(1);
    wendotest::Client client(Token());
    const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T", 0x20);
    Report report;
    ASSERT_TRUE(NextOf(client, Report::Answer, report));
    client.setState(id, 1, 8);
    client.write(id, VarData(1.0));
    client.unsubscribe(id);
    // The last calls are made asynchronously, and the recorded list is complete only after this.
    client.waitIdle();

    struct Expected {
        const char* object;
        int position;
        std::int64_t first;
        std::int64_t second;
    };
    const std::int64_t server = id + 1; // the fake's server handle
    // Subscribe carries the client handle id, as no server handle exists yet; the later
    // environment calls carry id + 1. The rights are asked at 10 and the write goes to 11, so the
    // forms without a token, at 8 and 6, are not used.
    const Expected expected[] = {
        {"registration", 7, 77, 1},      {"registration", 8, 1, 0},      {"registration", 16, 1, 0x0ABC7000},
        {"registration", 9, 1, 0},       {"IPMProcess", 4, 1, 0},        {"ICERealTime3", 4, id, 0x20},
        {"ICERealTime3", 10, server, 0}, {"ICERealTime3", 7, server, 8}, {"ICERealTime3", 11, server, 0},
        {"ICERealTime3", 5, server, 0},
    };
    const std::vector<wendotest::Call> calls = wendotest::calls();
    // Stops the test on a different length, so the loop cannot index past the end of expected.
    ASSERT_EQ(sizeof expected / sizeof expected[0], calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(expected[i].object, calls[i].object) << i;
        EXPECT_EQ(expected[i].position, calls[i].position) << i;
        EXPECT_EQ(expected[i].first, calls[i].first) << i;
        EXPECT_EQ(expected[i].second, calls[i].second) << i;
    }
}

TEST_F(RuntimeTest, ProcessNamesAreRegisteredOnce) {
    Process again;
    // ALPHA equals the fixture's Alpha when ASCII case is ignored, so the name is taken.
    EXPECT_EQ(wendo::k_AlreadyRegistered, again.registerAs(u"ALPHA"));
    EXPECT_EQ(nullptr, again.registration);
    wendotest::failNext("RegisterProcess", wendo::k_AlreadyRegistered);
    EXPECT_EQ(wendo::k_AlreadyRegistered, again.registerAs(u"Gamma"));
    EXPECT_EQ(0, again.registerAs(u"Gamma")) << "the failure was for one call";
    // Alpha and Gamma; the two refused attempts left nothing behind.
    EXPECT_EQ(2, wendotest::counters().processes);
    // Ending takes the process out of the count at once, but its reference stays until the
    // registration is released: the count goes from 2 to 1 only then.
    again.registration->EndRegistration();
    EXPECT_EQ(1, wendotest::counters().processes);
    EXPECT_EQ(2u, again.count.load()) << "the runtime's reference goes with the registration's last release";
    again.registration->Release();
    again.registration = nullptr;
    EXPECT_EQ(1u, again.count.load());
}

// An XT environment as the XT library stand-in hands it over.
class XTPort final : public wendo::IXTEnvironmentPort {
public:
    std::atomic<int> subscribes{0};
    std::atomic<bool> released{false};
    std::int32_t subscribe(const zu::vor::WChar*, std::intptr_t clientHandle, const ITEMSTATE&,
                           std::intptr_t& serverHandle) override {
        ++subscribes;
        // The server handle equals the client handle here, unlike in the classic fake.
        serverHandle = clientHandle;
        return 0;
    }
    void unsubscribe(std::intptr_t) override {}
    void requestDataChange(std::intptr_t, const VarData&, zu::security::AccessTokenPtr) override {}
    void setState(std::intptr_t, const ITEMSTATE&) override {}
    std::int32_t getAccessRights(std::intptr_t, zu::security::AccessTokenPtr, std::uint16_t& bits) override {
        // Grants reading only, which is enough for the data report the test sends.
        bits = 1;
        return 0;
    }
    IWendoBrowser* newBrowser() override { return nullptr; }
    void releasePort() override { released = true; }
};

// The name is registered twice, as classic by SetUp and as XT here, so the subscribe counter tells
// which one the runtime chose. The answer has status 0 either way and would not show it.
TEST_F(RuntimeTest, ClientsGetXTWhereBothModesAreRegisteredUnlessTheyAskForClassic) {
    XTPort port;
    wendo::IXTEnvironmentSink* sink = nullptr;
    ASSERT_EQ(0, wendo::RegisterXTEnvironment(u"KestroCtrlEnv", u"fervsrv", &port, &sink));
    struct Case {
        bool xt;
        int xtSubscribes;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        // The port serves both cases, so the count starts again for each.
        port.subscribes = 0;
        wendotest::Client client(Token(), c.xt);
        const std::intptr_t id = client.subscribe(u"\\\\m\\Alpha\\T");
        Report report;
        ASSERT_TRUE(NextOf(client, Report::Answer, report));
        EXPECT_EQ(0, report.status);
        client.waitIdle();
        EXPECT_EQ(c.xtSubscribes, port.subscribes.load());
        if (c.xt) {
            const VarData value(6.0);
            sink->onDataChange(id, 1, &value, 0, 0, nullptr);
            ASSERT_TRUE(NextOf(client, Report::Data, report));
            EXPECT_EQ(6.0, report.value.getDoubleValue());
        }
    }
    // The port is a local, so the runtime must give it up before the test returns; released
    // confirms that it did.
    sink->close();
    EXPECT_TRUE(port.released.load());
}

TEST(RuntimeStartup, SocketLayerNestsAndClassifiedsAreReleased) {
    // Depths are compared with this starting value, so the test does not assume that it is zero.
    const int before = wendotest::socketDepth();
    WendoSocketStartup();
    WendoSocketStartup();
    EXPECT_EQ(before + 2, wendotest::socketDepth());
    WendoSocketCleanup();
    EXPECT_EQ(before + 1, wendotest::socketDepth());
    WendoSocketCleanup();
    EXPECT_EQ(before, wendotest::socketDepth());
    // A cleanup too many must fail and leave the depth as it was, not take it below the start.
    EXPECT_LT(WendoSocketCleanup(), 0) << "a cleanup without its start-up";
    EXPECT_EQ(before, wendotest::socketDepth());

    IWendoClassifieds* classifieds = nullptr;
    ASSERT_EQ(0, CreateWendoClassifieds(&classifieds));
    ASSERT_NE(nullptr, classifieds);
    // The creator held the only reference, so its release brings the count to zero.
    EXPECT_EQ(0u, classifieds->Release());
    wendotest::failNext("CreateWendoClassifieds", wendo::k_Fail);
    EXPECT_EQ(wendo::k_Fail, CreateWendoClassifieds(&classifieds));
    // The variable still held the pointer released above, so this shows that a failed create
    // writes null to it.
    EXPECT_EQ(nullptr, classifieds);
}

} // namespace
