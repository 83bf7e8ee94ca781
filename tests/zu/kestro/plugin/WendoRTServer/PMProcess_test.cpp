/*
 * Checks how a process registered with the runtime resolves URLs, counts its references and ends
 * its registration. Test calls go through Resolve(), which copies the response into strings and
 * frees the runtime's texts. Database requests travel as messages to an engine thread, where
 * FakeProcesses answers and notes the calling thread; environment requests are answered without
 * that trip. The ProcessTest fixture joins the fake records, the engine queue and a registry, and
 * the two ProcessQueue tests build their own so that they can fill, hold or omit the queue. The
 * runtime double keeps global counters and call records, so wendotest::reset() must frame each
 * test.
 */
#include "zu/kestro/plugin/WendoRTServer/PMProcess.h"

#include "BrowserFakes.h"
#include "support/TextOf.h"
#include "vxNetworkTest.h"
#include "wendoRuntimeTest.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/plugin/IProcess.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManagerTest.h"
#include "zu/kestro/plugin/WendoRTServer/ProcessRegistry.h"
#include "zu/vor/Exception.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/HostInfoTest.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using browsertest::EngineQueue;
using zu::kestro::config::DatabaseParams;
using zu::kestro::plugin::WendoRTServer::PlugInManagerTestAccess;
using zu::kestro::plugin::WendoRTServer::PMProcess;
using zu::kestro::plugin::WendoRTServer::ProcessRegistry;
using zu::vor::WideString;

// Both failure codes have the top bit set, so the cast from unsigned makes them negative. A
// malformed URL is told apart by a positive status, which ResolveURLTable asserts before it uses
// it.
constexpr std::int32_t k_OK = 0;
constexpr std::int32_t k_Fail = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t k_NotHere = static_cast<std::int32_t>(0x8ABC0027u);
const char* const k_HostName = "192.0.2.10"; // the cached host name: the interface's address

// This controller's interface and names; nothing is asked of the host's resolver.
class Network : public testing::Environment {
public:
    void SetUp() override {
        // The fakes are in place before the host details are reset, so that details gathered
        // afterwards come from them and the expected URLs can hold k_HostName as a fixed text.
        vxtest::netInterface("ctl0", k_HostName);
        vxtest::NetAdapter adapter;
        adapter.mac = "00:11:22:33:44:55";
        adapter.ip = k_HostName;
        vxtest::netAdapters({adapter});
        vxtest::hostNamesOnly(true);
        vxtest::hostAddressesOnly(true);
        vxtest::hostAddresses("localhost", {0x7F000001});
        vxtest::hostAddresses("plc7.plant.example", {0x0A010203});
        zu::vor::osdep::HostInfoTestAccess::reset();
    }
};
// GoogleTest takes ownership of the environment and runs SetUp() before the first test. The static
// initialiser registers it early enough for that.
testing::Environment* const s_network = testing::AddGlobalTestEnvironment(new Network);

// The tree's process records: unknown names throw as the configuration does.
class FakeProcesses : public zu::kestro::plugin::IProcess {
public:
    // The logging and the alarm database share one lookup; the flag picks the first or the second
    // half of the stored pair.
    const DatabaseParams& getLoggingDatabase(const WideString& name) const override {
        return find(name, true);
    }
    const DatabaseParams& getAlarmDatabase(const WideString& name) const override {
        return find(name, false);
    }

    // Names are keys in a plain map, so they match with their case, and adding a name again
    // replaces its record. The map is read without the mutex, which means that records must be
    // added before another thread starts to look them up.
    void add(const char16_t* name, DatabaseParams logging, DatabaseParams alarm) {
        records[testsupport::Text(WideString(name))] = {logging, alarm};
    }
    // Whether every lookup so far ran on another thread than the test's.
    bool onlyOffTheTestThread() const {
        // An empty list also gives true, so a test needs a lookup count or an answer beside this
        // check to show that a lookup took place.
        std::lock_guard<std::mutex> guard(mutex);
        return std::none_of(threads.begin(), threads.end(), [&](const zu::vor::osdep::ThreadID& id) {
            return id.getId() == testThread.getId();
        });
    }
    int lookups() const {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<int>(threads.size());
    }

private:
    const DatabaseParams& find(const WideString& name, bool logging) const {
        {
            // The thread is noted before the search, so a lookup that ends in the exception counts
            // as well. The lock covers just the list and is gone before the throw.
            std::lock_guard<std::mutex> guard(mutex);
            threads.push_back(zu::vor::osdep::GetCurrentThreadID());
        }
        auto it = records.find(testsupport::Text(name));
        if (it == records.end()) {
            throw zu::vor::exception::NonexistentException2("Process", "zu/kestro/config/Subsystem", 1);
        }
        return logging ? it->second.first : it->second.second;
    }

    std::map<std::string, std::pair<DatabaseParams, DatabaseParams>> records;
    // Mutable because the lookups are const in IProcess and still have to record their thread.
    mutable std::mutex mutex;
    mutable std::vector<zu::vor::osdep::ThreadID> threads;
    // Taken when the object is built, so FakeProcesses must be created on the thread that runs the
    // test.
    zu::vor::osdep::ThreadID testThread = zu::vor::osdep::GetCurrentThreadID();
};

DatabaseParams Database(const char16_t* computer, const char16_t* database) {
    DatabaseParams params;
    params.computer = computer;
    params.database = database;
    // A text unlike the database name, so an answer built from the wrong field would fail the
    // comparison.
    params.path = u"unused";
    return params;
}

// Keeps a null text apart from an empty one. The table needs both: P\F resolves to an empty
// machine and a null database.
std::string Text(const zu::vor::WChar* text) {
    return text != nullptr ? testsupport::Text(WideString(text)) : "<null>";
}

// What a response holds, its texts freed.
struct Resolved {
    // The order matters to the brace initialisers in the tests: status first, then five strings
    // that the compiler cannot tell apart if two are swapped.
    std::int32_t status;
    std::string machine, environment, serviceClass, url, database;
};

Resolved Resolve(IPMProcess& process, RUWHY why, const char16_t* url) {
    RURESPONSE response;
    // The filler makes each pointer invalid, so a text that the call forgets to set would be read
    // as garbage instead of passing for null.
    std::memset(&response, 0x5A, sizeof response); // zeroed by the call, whatever it answers
    Resolved r;
    r.status = process.ResolveURL(why, url, &response);
    r.machine = Text(response.machine);
    r.environment = Text(response.environmentName);
    r.serviceClass = Text(response.serviceClass);
    r.url = Text(response.url);
    r.database = Text(response.databaseName);
    // The texts belong to the caller once ResolveURL returns. They were copied above, so they can
    // go now; after a failed request these calls receive null.
    WendoFreeText(response.machine);
    WendoFreeText(response.environmentName);
    WendoFreeText(response.serviceClass);
    WendoFreeText(response.url);
    WendoFreeText(response.databaseName);
    return r;
}

// Compares field by field, so a failure names the field that differs instead of just the whole
// answer.
void ExpectResolved(const Resolved& expected, const Resolved& actual) {
    EXPECT_EQ(expected.status, actual.status);
    EXPECT_EQ(expected.machine, actual.machine);
    EXPECT_EQ(expected.environment, actual.environment);
    EXPECT_EQ(expected.serviceClass, actual.serviceClass);
    EXPECT_EQ(expected.url, actual.url);
    EXPECT_EQ(expected.database, actual.database);
}

// A failed request leaves no text behind: each pointer must be null, not empty.
Resolved Failed(std::int32_t status) {
    return {status, "<null>", "<null>", "<null>", "<null>", "<null>"};
}

// Runs body on the engine thread and returns when it has run.
void OnEngine(EngineQueue& engine, const std::function<void()>& body) {
    // The body is carried by a receiver registered for the engine thread's queue and run by the
    // message sent to it. Since send() returns after the receiver has answered, the body may refer
    // to the caller's locals, and the receiver can live on this stack until it is unregistered.
    msgtest::Recorder receiver;
    receiver.respond = [&](const zu::kestro::message::IMessage*) -> zu::kestro::message::IMessage* {
        body();
        return nullptr;
    };
    const unsigned id = engine.factory.registerReceiver(engine.thread.id(), &receiver);
    zu::kestro::message::ISender* sender = engine.factory.newSender(id);
    const msgtest::Critical go(0, 1);
    zu::kestro::message::MessagePtr none(sender->send(&go));
    sender->release();
    engine.factory.unregisterReceiver(id);
}

// A registry as the plug-in manager makes it on the engine thread; the test thread plays the
// runtime's threads and, where the engine thread is idle, the engine thread.
class ProcessTest : public ::testing::Test {
protected:
    ProcessTest() {
        wendotest::reset();
        // The four computer names cover the cases of the database answers: this host in two
        // spellings, another host, and none. P's logging machine thus becomes k_HostName, its
        // alarm machine stays plc7.plant.example, and Q's alarm machine stays empty.
        processes.add(u"P", Database(u"localhost", u"plog"), Database(u"plc7.plant.example", u"palarm"));
        processes.add(u"Q", Database(u"LocalHost", u"qlog"), Database(u"", u"qalarm"));
        // The id has to be read on the engine thread itself, as GetCurrentThreadID() answers for
        // its caller. The manager is then made with it.
        zu::vor::osdep::ThreadID engineThread;
        OnEngine(engine, [&] { engineThread = zu::vor::osdep::GetCurrentThreadID(); });
        manager = PlugInManagerTestAccess::make(engineThread);
        registry = std::make_unique<ProcessRegistry>(&processes, manager.get());
    }
    ~ProcessTest() override {
        // The registry ends its registrations through the runtime double, so it goes before the
        // double is reset and while the manager, the queue and the records still exist.
        registry.reset();
        wendotest::reset();
    }
    // The runtime's calls of the registrations' end.
    static int ends() {
        int n = 0;
        for (const wendotest::Call& call : wendotest::calls()) {
            n += call.object == "process registration" && call.position == 4 ? 1 : 0;
        }
        return n;
    }

    // Members are destroyed in reverse order. The registry holds pointers to the records and the
    // manager and so stays declared last.
    FakeProcesses processes;
    EngineQueue engine;
    PlugInManagerTestAccess::Ptr manager;
    std::unique_ptr<ProcessRegistry> registry;
};

TEST_F(ProcessTest, ResolveURLTable) {
    // One process is enough for the whole table: the name inside the URL picks the record, not the
    // name of the object asked. P therefore also answers for Q.
    PMProcess* p = registry->registerProcess(u"P");
    ASSERT_TRUE(p->isRegistered());
    // The expected status comes from the URL parser itself, so the table follows the parser's
    // code. Only the environment request passes it on; the same URL in a database request gives
    // k_Fail.
    std::int32_t malformed = 0;
    {
        WideString ignored;
        malformed = zu::vor::wurlparse::extractMachine(u"\\\\\\P", ignored);
        ASSERT_GT(0, malformed);
    }
    struct Case {
        RUWHY why;
        const char16_t* url;
        Resolved expected;
    };
    const Case cases[] = {
        // A control environment of this engine: the machine as written.
        {1,
         u"\\\\localhost\\P\\T",
         {k_OK, "localhost", "KestroCtrlEnv", "CONTROLENV_REALTIME", "\\\\localhost\\P\\T", "<null>"}},
        {2, u"\\\\M\\P\\F", {k_OK, "M", "KestroCtrlEnv", "CONTROLENV_BROWSER", "\\\\M\\P\\F", "<null>"}},
        {1, u"\\\\.\\P\\T", {k_OK, ".", "KestroCtrlEnv", "CONTROLENV_REALTIME", "\\\\.\\P\\T", "<null>"}},
        {2, u"P\\F", {k_OK, "", "KestroCtrlEnv", "CONTROLENV_BROWSER", "P\\F", "<null>"}},
        {1, u"\\\\\\P", Failed(malformed)},
        {3, u"\\\\m\\P\\T", Failed(k_NotHere)},
        {4, u"\\\\m\\P\\T", Failed(k_NotHere)},
        {0, u"\\\\m\\P\\T", Failed(k_Fail)},
        {5, u"\\\\m\\P\\T", Failed(k_Fail)},
        {8, u"\\\\m\\P\\T", Failed(k_Fail)},
        {-1, u"\\\\m\\P\\T", Failed(k_Fail)},
        // Databases: a name of this host becomes the cached host name, in the URL and in the
        // database's machine; another host's name stays.
        {6,
         u"\\\\localhost\\P\\Logs",
         {k_OK, k_HostName, "ZU_Request_Processor", "ZU_REQUEST_PROCESSOR", "\\\\192.0.2.10\\P\\Logs",
          "plog"}},
        {7,
         u"\\\\LOCALHOST\\P",
         {k_OK, "plc7.plant.example", "ZU_Request_Processor", "ZU_REQUEST_PROCESSOR", "\\\\192.0.2.10\\P",
          "palarm"}},
        {6,
         u"\\\\plc7.plant.example\\Q\\x",
         {k_OK, k_HostName, "ZU_Request_Processor", "ZU_REQUEST_PROCESSOR", "\\\\plc7.plant.example\\Q\\x",
          "qlog"}},
        {7, u"\\\\m\\Q", {k_OK, "", "ZU_Request_Processor", "ZU_REQUEST_PROCESSOR", "\\\\m\\Q", "qalarm"}},
        {6, u"\\\\m\\'a.b'\\x", Failed(k_Fail)}, // no process of that name
        {6, u"\\\\m\\Nope", Failed(k_Fail)},
        {6, u"\\\\.\\P\\x", Failed(k_Fail)}, // kind 2
        {7, u"\\P\\x", Failed(k_Fail)},
        {7, u"..\\P\\x", Failed(k_Fail)},
        {6, u"\\\\localhost", Failed(k_Fail)}, // one element
        {6, u"\\\\m\\..\\P", Failed(k_Fail)},
        {7, u"\\\\m\\P\\'open", Failed(k_Fail)},
        {6, u"\\\\\\P", Failed(k_Fail)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.why) + " " + testsupport::Text(WideString(c.url)));
        ExpectResolved(c.expected, Resolve(*p, c.why, c.url));
    }
    EXPECT_TRUE(processes.onlyOffTheTestThread());
    // Thirteen rows ask for a database, but just six reach the records: two for P, two for Q, and
    // the unknown names a.b and Nope. The other seven are refused for their URL before a lookup is
    // sent.
    EXPECT_EQ(6, processes.lookups());

    // Nothing to resolve into, or nothing to resolve.
    EXPECT_EQ(k_Fail, p->ResolveURL(1, u"\\\\m\\P", nullptr));
    ExpectResolved(Failed(k_Fail), Resolve(*p, 1, nullptr));
    ExpectResolved(Failed(k_Fail), Resolve(*p, 6, nullptr));
}

TEST_F(ProcessTest, DatabaseRequestsFromTheEngineThreadItselfAreAnsweredAtOnce) {
    PMProcess* p = registry->registerProcess(u"P");
    std::vector<Resolved> answers;
    // The body already runs on the engine thread. Waiting there for a message in its own queue
    // would never end, so the lookup has to be made directly.
    OnEngine(engine, [&] {
        answers.push_back(Resolve(*p, 6, u"\\\\localhost\\P\\Logs"));
        // The records throw for this name. The exception must end inside ResolveURL and come back
        // as k_Fail with null texts.
        answers.push_back(Resolve(*p, 7, u"\\\\m\\Nope"));
    });

    ASSERT_EQ(2u, answers.size());
    ExpectResolved(
        {k_OK, k_HostName, "ZU_Request_Processor", "ZU_REQUEST_PROCESSOR", "\\\\192.0.2.10\\P\\Logs", "plog"},
        answers[0]);
    ExpectResolved(Failed(k_Fail), answers[1]);
    EXPECT_TRUE(processes.onlyOffTheTestThread());
}

TEST_F(ProcessTest, RuntimeReferencesKeepARegisteredObjectUntilTheRegistryEndsIt) {
    PMProcess* p = registry->registerProcess(u"P");
    ASSERT_TRUE(p->isRegistered());
    EXPECT_EQ(1, wendotest::counters().processes);
    // The runtime's pairs around its calls; the registration's own reference stays.
    for (int i = 0; i < 3; ++i) {
        // A registered process has two references, the registry's and the registration's, so the
        // first one added makes three.
        EXPECT_EQ(3u, p->AddRef());
        EXPECT_EQ(2u, p->Release());
    }
    void* out = nullptr;
    // Both successful queries add a reference, 2 to 4, and the two releases below bring the count
    // back to 2.
    EXPECT_EQ(k_OK, p->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<IPMProcess*>(p), out);
    EXPECT_EQ(k_OK, p->QueryInterface(IID_IWENDOBROWSERRECEIVER, &out));
    EXPECT_EQ(static_cast<IPMProcess*>(p), out);
    EXPECT_EQ(3u, p->Release());
    EXPECT_EQ(2u, p->Release());
    // A refused query clears the pointer, which still holds the last result, and adds no
    // reference: the next AddRef() gives 3.
    EXPECT_EQ(wendo::k_NoInterface, p->QueryInterface(IID_IPMPROCESS, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ("P", testsupport::Text(p->getName()));

    // A reference the test holds keeps the object past the registry's release.
    EXPECT_EQ(3u, p->AddRef());
    // Ending the registration drops the registry's and the runtime's references, 3 to 1, and
    // leaves the test's own.
    registry->unregisterProcess(u"p"); // ASCII case ignored
    EXPECT_EQ(0u, registry->size());
    EXPECT_EQ(0, wendotest::counters().processes);
    EXPECT_EQ(1, ends());
    EXPECT_FALSE(p->isRegistered());
    ExpectResolved(Failed(k_Fail), Resolve(*p, 6, u"\\\\m\\P")); // no registry to ask any more
    // An environment request is answered from the URL alone and so outlives the registry entry.
    EXPECT_EQ(k_OK, Resolve(*p, 1, u"\\\\m\\P\\T").status);
    p->unregister(); // ended already: nothing more
    EXPECT_EQ(1, ends());
    EXPECT_EQ(0u, p->Release()); // the last reference: deleted
}

TEST_F(ProcessTest, RegistryEndsEachRegistrationOnce) {
    PMProcess* p = registry->registerProcess(u"P");
    registry->registerProcess(u"Q");
    EXPECT_EQ(2, wendotest::counters().processes);
    registry->unregisterProcess(u"Nope");
    EXPECT_EQ(2u, registry->size());
    EXPECT_EQ(0, ends());
    // The unknown name above must not have touched P: its count still starts from 2.
    EXPECT_EQ(3u, p->AddRef());
    EXPECT_EQ(2u, p->Release());

    registry->unregisterProcess(u"Q");
    // The second call finds no entry and must not reach the runtime again, so the count of ends
    // stays at 1.
    registry->unregisterProcess(u"Q");
    EXPECT_EQ(1u, registry->size());
    EXPECT_EQ(1, ends());
    registry.reset(); // the rest at the plug-in's end; the sanitizer sees a leak or a second delete
    EXPECT_EQ(0, wendotest::counters().processes);
    EXPECT_EQ(2, ends());
}

TEST_F(ProcessTest, DuplicateNameThrowsAndAddsNothing) {
    registry->registerProcess(u"P");
    try {
        // Differs from the first name in case alone, which is enough to be a duplicate. The throw
        // must leave both the registry and the runtime with the one process they had.
        registry->registerProcess(u"p");
        FAIL() << "no exception";
    } catch (const zu::vor::exception::DuplicateException2& e) {
        EXPECT_STREQ("The object already exists: Wendo process", e.what());
        EXPECT_STREQ("zu/kestro/plugin/WendoRTServer/PMProcess", e.file);
        EXPECT_EQ(64u, e.line);
    }
    EXPECT_EQ(1u, registry->size());
    EXPECT_EQ(1, wendotest::counters().processes);
}

TEST_F(ProcessTest, OtherRefusalKeepsAnUnregisteredEntryWhoseEndDoesNothing) {
    // The refusal applies to the next RegisterProcess call. Unlike a duplicate name, this failure
    // does not throw: the entry stays in the registry with isRegistered() false.
    wendotest::failNext("RegisterProcess", k_Fail);
    PMProcess* p = registry->registerProcess(u"R");
    EXPECT_FALSE(p->isRegistered());
    EXPECT_EQ(1u, registry->size());
    EXPECT_EQ(0, wendotest::counters().processes);
    // It still answers what needs no registration.
    EXPECT_EQ(k_OK, Resolve(*p, 6, u"\\\\m\\P").status);
    registry->unregisterProcess(u"R");
    EXPECT_EQ(0u, registry->size());
    // No registration was made, so none may be ended when the entry goes.
    EXPECT_EQ(0, ends());
}

TEST_F(ProcessTest, NewBrowserHandsOutABrowserWithOneReference) {
    PMProcess* p = registry->registerProcess(u"P");
    // The receiver lives on the stack, so its counts are fixed values and Release() deletes
    // nothing.
    struct Receiver : IWendoBrowserReceiver {
        std::int32_t QueryInterface(const IID&, void** out) override {
            *out = nullptr;
            return wendo::k_NoInterface;
        }
        std::uint32_t AddRef() override { return 2; }
        std::uint32_t Release() override { return 1; }
    } receiver;
    IWendoBrowser* browser = nullptr;
    ASSERT_EQ(k_OK, p->NewBrowser(&receiver, &browser));
    ASSERT_NE(nullptr, browser);
    // The tree holds the folder under \\.\P while the browser is asked for \\m\P; the machine name
    // in the request need not match the tree's.
    engine.tree.add("\\\\.\\P", {browsertest::Entry(u"T")});
    EXPECT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P"));
    // Zero on the first release shows that NewBrowser handed over exactly one reference.
    EXPECT_EQ(0u, browser->Release());

    EXPECT_EQ(k_Fail, p->NewBrowser(&receiver, nullptr));
    // A non-null value that must not survive: a failed call has to clear the caller's pointer.
    browser = reinterpret_cast<IWendoBrowser*>(1);
    EXPECT_EQ(k_Fail, p->NewBrowser(nullptr, &browser));
    EXPECT_EQ(nullptr, browser);
}

TEST(ProcessQueue, FullOrAbsentEngineQueueFailsTheDatabaseRequests) {
    wendotest::reset();
    FakeProcesses processes;
    processes.add(u"P", Database(u"localhost", u"plog"), Database(u"", u"palarm"));
    {
        // The queue takes one message, and the engine thread handles messages just as allow()
        // permits. The registry comes later in this block, so it is gone before the queue.
        EngineQueue engine(1, true);
        ProcessRegistry registry(&processes, nullptr);
        PMProcess* p = registry.registerProcess(u"P");
        engine.fill(1);
        // The filler takes the only place, so the lookup cannot be posted and the request fails at
        // once instead of waiting for room.
        ExpectResolved(Failed(k_Fail), Resolve(*p, 6, u"\\\\m\\P"));
        // Requests that need no tree still answer.
        EXPECT_EQ(k_OK, Resolve(*p, 1, u"\\\\m\\P\\T").status);
        engine.thread.allow(1);
        ASSERT_TRUE(engine.thread.delivered(1));
        std::int32_t status = 0;
        // The request blocks until the engine thread has answered, so it needs a thread of its own
        // while this one gives the permit.
        msgtest::Task runtime([&] { status = Resolve(*p, 7, u"\\\\m\\P").status; });
        engine.thread.allow(1);
        ASSERT_TRUE(runtime.finished());
        EXPECT_EQ(k_OK, status);
        // The refused request never reached the records; the one lookup is the second request's.
        EXPECT_EQ(1, processes.lookups());
    }
    // Built without a queue: the registry's sender is inert.
    ProcessRegistry registry(&processes, nullptr);
    PMProcess* p = registry.registerProcess(u"P");
    ExpectResolved(Failed(k_Fail), Resolve(*p, 7, u"\\\\m\\P"));
    EXPECT_EQ(1, processes.lookups());
    wendotest::reset();
}

TEST(ProcessQueue, EndingAProcessFailsItsWaitingLookupInsteadOfWaitingForIt) {
    wendotest::reset();
    FakeProcesses processes;
    processes.add(u"P", Database(u"localhost", u"plog"), Database(u"", u"palarm"));
    processes.add(u"Q", Database(u"localhost", u"qlog"), Database(u"", u"qalarm"));
    // Unbounded, but held: the lookup can be posted and then stays in the queue until allow().
    // Declared outside the block so that it outlives the registry.
    EngineQueue engine(-1, true);
    {
        ProcessRegistry registry(&processes, nullptr);
        PMProcess* p = registry.registerProcess(u"P");
        PMProcess* q = registry.registerProcess(u"Q");
        // Three references: the registry's, the registration's and this one, which keeps P valid
        // for the waiting call after the registry lets go.
        EXPECT_EQ(3u, p->AddRef()); // the caller's, held around its call

        Resolved asked{};
        msgtest::Task runtime([&] { asked = Resolve(*p, 6, u"\\\\m\\P"); });
        // Waits until the lookup is really in the queue; ending P earlier would test a request
        // that never waited.
        ASSERT_TRUE(vxsupport::eventually([&] { return !engine.thread.queue()->isEmpty(); }));
        EXPECT_FALSE(runtime.isFinished());
        // The engine thread ends P while the lookup waits in the queue: the caller is let go, as
        // the runtime's end of the registration must wait for it.
        registry.unregisterProcess(u"P");
        // Joining the result to finished() matters: the task writes asked on its own thread, and
        // it may be read here only once the task is done.
        ASSERT_TRUE(runtime.finished());
        ExpectResolved(Failed(k_Fail), asked);
        EXPECT_EQ(0u, p->Release()); // the registry's and the registration's are gone

        // The stale lookup reads nothing; Q's, behind it, is answered.
        Resolved other{};
        msgtest::Task later([&] { other = Resolve(*q, 7, u"\\\\m\\Q"); });
        // Two permits: one for P's stale lookup at the head of the queue and one for Q's behind
        // it. The single counted lookup then belongs to Q.
        engine.thread.allow(2);
        ASSERT_TRUE(later.finished());
        EXPECT_EQ(k_OK, other.status);
        EXPECT_EQ("qalarm", other.database);
        EXPECT_EQ(1, processes.lookups());
    }
    EXPECT_TRUE(engine.thread.stop());
    wendotest::reset();
}

} // namespace
