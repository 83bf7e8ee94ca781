/*
 * Builds the real engine on a task of its own, between fake carried plug-ins linked into this
 * program and modules loaded from disk, and checks the order of its construction and teardown, its
 * queue limits, its registry and its event logging. The fakes take their behaviour from g_setup
 * while the engine is being built, so a test sets that before it makes an EngineTask. They report
 * through Record, and CapturedOutput later turns standard output into one ordered list of lines.
 * The engine must be gone before that list is read, or the teardown lines are missing from it.
 */
#include "zu/kestro/main/Kestro.h"

#include "support/SystemDirectory.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "zu/kestro/EngineSettings.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/ConfigTypeInfoTest.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/FakeMonads.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/TreeCountTest.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueTest.h"
#include "zu/kestro/message/Sender.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/kestro/plugin/ISecurity.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/EventLoggerTest.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/SharedLibrary.h"

#include "platform/vxworks/VxTestSupport.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using zu::kestro::main::KestroImpl;
using zu::vor::WendoURL;
using zu::vor::WideString;
using zu::vor::osdep::EventLogger;
using zu::vor::osdep::EventLoggerFailure;
namespace config = zu::kestro::config;
namespace message = zu::kestro::message;
namespace plugin = zu::kestro::plugin;

namespace {

// What the fakes and modules tell, in one order with the engine's system events: each line goes
// to standard output too, where the event logger writes, and a test reads both from there.
std::mutex g_logMutex;

// The lock keeps a line and its flush together when two tasks report at once. The flush puts the
// line out immediately, so it keeps its place relative to what the event logger writes to the same
// stream.
void Record(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    std::printf("[log] %s\n", line.c_str());
    std::fflush(stdout);
}

using config::test::Text;

} // namespace

// Has C linkage so that plug-in modules can call it by its plain name. The event comes first in
// the line: word "x" and event "entry" give "entry:x".
extern "C" void zuPlugInTestLog(const char* word, const char* event) {
    Record(std::string(event) + ":" + word);
}

// Adds the number of live tree nodes to the release event alone. The tests expect "serial:release
// nodes=0", which shows that the tree is gone before the serial module is let go.
extern "C" void zuSerialTestLog(const char* event) {
    const std::string text(event);
    Record("serial:" + text +
           (text == "release" ? " nodes=" + std::to_string(zu::kestro::config::LiveTreeNodes()) : ""));
}

namespace {

constexpr std::uint32_t k_Storage = 400;

// How the fakes behave in a case.
struct CaseSetup {
    bool storageThrows = false;         // loadInitialConfig throws
    bool clientThrowsStrangely = false; // the carried client's entry throws a non-standard value
    bool serverHolds = false;           // the carried server holds an observer and a node handle
    bool withMonad = false;             // the configuration holds a monad that saves its state
};
// Read on the engine's task by the plug-in entries and by loadInitialConfig, hence to be set
// before the engine is started. SetUp puts the defaults back.
CaseSetup g_setup;

// Not derived from std::exception, so it ends up in the catch-all of EngineTask::Run and is
// reported as "non-standard".
struct NonStandard {};

// What the fakes need of the engine while it is built: its main queue, whose warner registration
// tells whether the warner came last.
std::size_t StateReceivers(plugin::IPlugInRx* host) {
    // The host is cast to the implementation because the queue's test access needs the real main
    // queue. 99 means that there was no engine or no queue; it differs from 0, so a logged
    // "warners=0" can only come from a queue that exists and has no receiver.
    auto* engine = dynamic_cast<KestroImpl*>(host);
    return engine != nullptr && engine->getMainQueue() != nullptr
               ? message::QueueTestAccess::stateReceivers(*engine->getMainQueue()).size()
               : 99;
}

// Called once, at the first thing a plug-in sees of the tree's shutdown.
std::function<void()> g_atTreeShutdown;

// Called at the start of both unregisterProcess and saveState, since which of them comes first
// depends on whether a monad is configured.
void AtTreeShutdown() {
    if (g_atTreeShutdown) {
        // The hook is moved out and the global cleared before the call, so a further call, even
        // one made from within the hook, finds nothing to run. The explicit null is needed because
        // a moved-from std::function is left in an unspecified state.
        std::function<void()> hook = std::move(g_atTreeShutdown);
        g_atTreeShutdown = nullptr;
        hook();
    }
}

// Common part of the carried fakes: name, type and a release that logs and then destroys the
// object. Instances must therefore be made with new, as the entry functions do.
template <typename Base>
class FakeCarried : public Base {
public:
    FakeCarried(const char* word, const char16_t* name, plugin::PlugInType type)
        : m_word(word), m_name(name), m_type(type) {}
    // Virtual because release() deletes a derived fake through this class.
    virtual ~FakeCarried() = default;
    WideString getName() override { return WideString(m_name); }
    plugin::PlugInType getType() override { return m_type; }
    void release() override {
        // Must come before the count: the nodes reported are then those that remain once this
        // plug-in has dropped its own handles.
        letGo();
        Record(std::string("release:") + m_word +
               " nodes=" + std::to_string(zu::kestro::config::LiveTreeNodes()));
        // Nothing of the object may be touched after this, by the caller either.
        delete this;
    }

protected:
    // A hook for release() instead of work for the destructor, because the destructor runs only
    // after the node count has been logged.
    virtual void letGo() {}

private:
    const char* m_word;
    const char16_t* m_name;
    plugin::PlugInType m_type;
};

class Watcher : public config::NodeObserverRx {};

// With serverHolds set, it takes hold of the tree at three moments: an observer while it is
// constructed, a second one when Line1 is registered, and a node handle with a connection in
// holdFolder(). It keeps them through the tree's shutdown and drops them in letGo(), so the
// teardown is tested against a plug-in that lets go late.
class FakeServer : public FakeCarried<plugin::IRealTimeServerPlugIn> {
public:
    explicit FakeServer(plugin::IPlugInRx* host)
        : FakeCarried("server", u"WendoRTServer", plugin::k_RealTimeServerPlugIn), m_host(host) {
        if (g_setup.serverHolds) {
            // Line1 and its folder do not exist at this point; the storage configures them later,
            // in loadInitialConfig. The observer is thus made for a path that appears afterwards.
            m_observer =
                host->getNodeObserverFactory()->newNodeObserver(WendoURL(u"\\\\.\\Line1\\F"), m_watcher);
        }
    }
    void registerProcess(const WideString& name) override {
        Record("registerProcess:" + Text(name));
        // The process System is registered too; the test on the name keeps the second observer
        // from being made twice, which would lose the first pointer.
        if (g_setup.serverHolds && Text(name) == "Line1") {
            auto* factory2 = dynamic_cast<plugin::IPlugInRx3*>(m_host)->getNodeObserverFactory2();
            m_observer2 = factory2->newNodeObserver2(WendoURL(u"\\\\.\\Line1"), m_watcher);
        }
    }
    void unregisterProcess(const WideString& name) override {
        // Runs the hook before the line is logged, so what the hook logs comes ahead of this first
        // sign of the shutdown.
        AtTreeShutdown();
        Record("unregisterProcess:" + Text(name));
    }

    // Taken once the configuration is loaded: a handle on the configured folder and an on-demand
    // connection to a tag below it that does not exist (yet), which follows its path.
    void holdFolder() {
        // The host gives out the configuration as IConnect; the cast leads from there to the class
        // that has getNode().
        auto* subsystem = dynamic_cast<config::Subsystem*>(m_host->getIConnect());
        m_folder = subsystem->getNode(WendoURL(u"\\\\.\\Line1\\F"), config::NodeHandle());
        namespace sig = zu::kestro::sig;
        m_connection = m_host->getIConnect()->newConnection(
            &m_user, zu::kestro::k_StreamVarData,
            sig::k_FlagInput | sig::k_FlagOutput | sig::k_FlagTimedInput | sig::k_FlagTimedOutput,
            WendoURL(u"T"), WendoURL(u"\\\\.\\Line1\\F\\User"), false);
    }
    // Lets the test confirm that both were really obtained. If either were missing, the teardown
    // would pass without having been put to the test.
    bool holdsFolder() const { return static_cast<bool>(m_folder) && m_connection != nullptr; }

protected:
    // Safe to run when nothing was taken: the raw pointers are tested for null, and assigning an
    // empty handle to an empty one changes nothing. Assigning the empty objects drops what was
    // held here, not in the destructor, in time for the node count.
    void letGo() override {
        if (m_connection != nullptr) {
            m_connection->release();
            m_connection = nullptr;
        }
        m_folder = config::NodeHandle();
        m_observer = config::NodeObserver();
        if (m_observer2 != nullptr) {
            m_observer2->release();
            m_observer2 = nullptr;
        }
    }

private:
    plugin::IPlugInRx* m_host;
    // Declared before the observer that reports to it, so it is destroyed after it.
    Watcher m_watcher;
    config::NodeObserver m_observer;
    // Owned by this object and given back with release(), unlike m_observer, which is a handle
    // object.
    config::INodeObserver* m_observer2 = nullptr;
    config::NodeHandle m_folder;
    // Must stay ahead of m_user, whose initializer takes this log; members are initialized in the
    // order of their declaration.
    testsupport::CallLog m_calls;
    testsupport::FakeEndPoint<VarData, true> m_user{"user", m_calls};
    zu::kestro::IConnection* m_connection = nullptr;
};
// Set by the server's entry function. The plug-in deletes itself on release, so the pointer may be
// used only while the engine is up.
FakeServer* g_server = nullptr;

class FakeClient : public FakeCarried<plugin::IRealTimeClientPlugIn> {
public:
    FakeClient() : FakeCarried("client", u"WendoRTClient", plugin::k_RealTimeClientPlugIn) {}
    zu::kestro::IDataItem* getDataItem(const WendoURL&, zu::kestro::StreamDataType&,
                                       std::uint32_t&) override {
        return nullptr;
    }
};

// A monad class of the test's own, which the storage enters before it configures a monad.
struct FakeClassBundle {
    // The order matters: the class is built on the log and the library on the class, so each
    // member has to exist before the next one is initialized.
    testsupport::CallLog calls;
    config::test::FakeMonadClass monadClass{calls};
    config::test::FakeMonadLibrary library{monadClass};
};
// Kept outside the storage plug-in, which is deleted while the engine is still coming down.
// TearDown frees the bundle after the engine has gone and the tree has been counted.
std::unique_ptr<FakeClassBundle> g_fakeClass;

// At namespace scope because getConfigInfo() hands out a reference, which stays good after the
// plug-in has been deleted.
const config::ConfigTypeInfo k_StorageRecord{k_Storage, 3, 321};

// Plays the configuration's storage: its initial load either throws or builds process Line1 with
// folder F and, on request, a monad M in it.
class FakeStorage : public FakeCarried<plugin::IConfigurationPlugIn> {
public:
    explicit FakeStorage(plugin::IPlugInRx* host)
        : FakeCarried("storage", u"ZEL", plugin::k_ConfigurationPlugIn), m_host(host) {}
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
        types.push_back(plugin::k_ConfigurationPlugIn);
    }
    std::uint32_t getID() override { return k_Storage; }
    const config::ConfigTypeInfo& getConfigInfo() override { return k_StorageRecord; }
    void loadInitialConfig() override {
        // Logged ahead of the possible throw, so the line also appears in the failing case. The
        // tests expect 0 here and one receiver once the engine is built, which places the warner's
        // registration after the initial load.
        Record("loadInitialConfig warners=" + std::to_string(StateReceivers(m_host)));
        if (g_setup.storageThrows) {
            throw zu::vor::exception::NotFound2("storage unreachable");
        }
        config::IConfiguration* configuration =
            dynamic_cast<plugin::IPlugInRx2*>(m_host)->getIConfiguration();
        // The id returned for the process is what newFolder needs as the parent, so the process
        // has to be made first.
        const std::uint32_t line =
            configuration->newProcess(WideString(u"Line1"), false, config::DatabaseParams(), false,
                                      config::DatabaseParams(), zu::vor::RelTime(0), 0, 0, k_Storage);
        configuration->newFolder(line, WideString(u"F"), k_Storage);
        if (g_setup.withMonad) {
            // The class must be entered before newMonad asks for "Fake" by name. Its answers are
            // set first as well: with hasState and the state "final", the shutdown calls saveState
            // with a value, and the log shows "saveState given".
            g_fakeClass.reset(new FakeClassBundle);
            g_fakeClass->monadClass.answers.hasState = true;
            g_fakeClass->monadClass.answers.state = VarData(u"final");
            config::test::AddFakeClass(*dynamic_cast<config::Subsystem*>(configuration),
                                       g_fakeClass->library);
            configuration->newMonad(WendoURL(u"\\\\.\\Line1\\F"), WideString(u"M"), WideString(u"Fake"),
                                    VarData(), VarData(), k_Storage, false);
        }
    }
    void saveState(std::uint32_t, const VarData& state) override {
        AtTreeShutdown();
        // Only null or not null is logged, which is enough to tell whether the monad's state came
        // through.
        Record("saveState " + (state.getTypeWord() == VarData::k_Null ? std::string("null") : "given"));
    }
    void commit() override { Record("commit"); }
    void preformOperation(std::uint32_t, const VarData&) override {}

private:
    plugin::IPlugInRx* m_host;
};

} // namespace

// C linkage gives the entry its plain name. The pointer kept in g_server is the same object the
// engine gets and later releases.
extern "C" plugin::IPlugIn* zu_kestro_plugin_WendoRTServer_GetPlugInInterface(plugin::IPlugInRx* host) {
    Record("entry:server");
    g_server = new FakeServer(host);
    return g_server;
}

extern "C" plugin::IPlugIn* zu_kestro_plugin_WendoRTClient_GetPlugInInterface(plugin::IPlugInRx*) {
    // Logged before the throw: the failing case then shows "entry:client" with no
    // "release:client", since no client was ever made.
    Record("entry:client");
    if (g_setup.clientThrowsStrangely) {
        throw NonStandard();
    }
    return new FakeClient;
}

// Logs before it constructs the plug-in, as the other entries do, so the line marks the call
// itself and not its success.
extern "C" plugin::IPlugIn* zu_kestro_plugin_zel_GetPlugInInterface(plugin::IPlugInRx* host) {
    Record("entry:storage");
    return new FakeStorage(host);
}

namespace {

// Builds the engine on a task of its own, which then processes the main queue and runs the
// work it is given, until it is told to stop; it destroys the engine on the way out. The state
// is shared, so an abandoned task (a test that timed out) touches no freed memory.
class EngineTask {
public:
    using Work = std::function<void(KestroImpl&)>;

    // Returns once the engine is up or its constructor has thrown, or when the bounded wait runs
    // out. The task's lambda holds its own copy of the shared pointer, which keeps the state alive
    // if this object goes first.
    EngineTask() : m_state(std::make_shared<State>()) {
        auto state = m_state;
        m_task = vxsupport::spawn("tEngineTest", [state] { Run(*state); });
        m_started =
            m_task != TASK_ID_ERROR && vxsupport::eventually([&] { return state->built || state->ended; });
    }
    ~EngineTask() { stop(); }

    // Whether the constructor returned; else what it threw is failure().
    bool built() const { return m_started && m_state->built; }
    // Worth reading only when built() is false. It stays empty if the task could not be spawned or
    // the wait ran out.
    const std::string& failure() const { return m_state->failure; }

    // Runs work on the engine's task and waits (bounded) for it.
    bool run(Work work) {
        // Shared with the queued work because the wait below may give up first; the task can then
        // still set the flag after this call has returned.
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard<std::mutex> guard(m_state->mutex);
            // The flag is set after the work has returned, so a true result means that its effects
            // are complete.
            m_state->work.push_back([work, done](KestroImpl& engine) {
                work(engine);
                *done = true;
            });
        }
        return vxsupport::eventually([&] { return done->load(); });
    }
    // Runs work, then destroys the engine without delivering anything more.
    bool runThenStop(Work work) {
        {
            std::lock_guard<std::mutex> guard(m_state->mutex);
            // The work and the flag change under one lock, so Run picks up both in the same pass.
            // It then leaves its loop straight after the work, without another call to process(),
            // and messages the work left on the queue meet the engine's destructor undelivered.
            m_state->work.push_back(std::move(work));
            m_state->stopAfterWork = true;
        }
        return stop();
    }
    // Destroys the engine and waits (bounded) for the task to end; false when it is stuck.
    bool stop() {
        // The destructor calls this again after runThenStop() or an explicit stop; the second call
        // just repeats the first result.
        if (m_stopped) {
            return m_stoppedCleanly;
        }
        m_stopped = true;
        // Set without the lock, which is enough for an atomic that Run reads on each pass.
        m_state->stop = true;
        m_stoppedCleanly = m_task != TASK_ID_ERROR && vxsupport::ended(m_task);
        return m_stoppedCleanly;
    }

private:
    // The mutex guards work and stopAfterWork; built, ended and stop are atomics read without it.
    // failure has neither: Run writes it before it sets ended, and the other side reads it after
    // seeing ended.
    struct State {
        std::mutex mutex;
        std::deque<Work> work;
        bool stopAfterWork = false;
        std::atomic<bool> built{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> stop{false};
        std::string failure;
    };

    // The body of the engine's task. Construction, work, message processing and destruction all
    // happen here, so the engine sees a single task throughout its life.
    static void Run(State& state) {
        std::unique_ptr<KestroImpl> engine;
        try {
            engine.reset(new KestroImpl);
        } catch (const zu::vor::exception::Exception& e) {
            state.failure = std::string(e.what()) + " at " + (e.file != nullptr ? e.file : "?") + ":" +
                            std::to_string(e.line);
        } catch (const std::exception& e) {
            state.failure = e.what();
        } catch (...) {
            state.failure = "non-standard";
        }
        if (!engine) {
            // Ends the wait in EngineTask's constructor when there is no engine; built stays
            // false, which tells the two outcomes apart.
            state.ended = true;
            return;
        }
        state.built = true;
        for (;;) {
            std::deque<Work> work;
            bool stopAfterWork = false;
            {
                std::lock_guard<std::mutex> guard(state.mutex);
                // Swapping takes the whole batch in one step, so the lock is free while the work
                // runs and further work can be queued meanwhile.
                work.swap(state.work);
                stopAfterWork = state.stopAfterWork;
            }
            for (Work& w : work) {
                w(*engine);
            }
            // A plain stop counts only after a pass that found no work. With one item queued and
            // stop set, the first pass runs the item and processes the queue, the second finds an
            // empty batch and leaves.
            if (stopAfterWork || (state.stop && work.empty())) {
                break;
            }
            engine->getMainQueue()->process(2);
        }
        // Destroys the engine on the task that built it, and before ended is set.
        engine.reset();
        state.ended = true;
    }

    std::shared_ptr<State> m_state;
    TASK_ID m_task = TASK_ID_ERROR;
    bool m_started = false;
    bool m_stopped = false;
    bool m_stoppedCleanly = false;
};

// The lines of interest on standard output: "[log] x" as "x", a system event as "event:<text>",
// with "\n" appended to the text when an empty line follows it.
std::vector<std::string> Lines(const std::string& output) {
    // Lines of neither kind are dropped. "ZU Fervane: Information: x" becomes "event:Information:
    // x", while "[log] entry:server" becomes "entry:server".
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    const std::string event = "ZU Fervane: ";
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "[log] ") == 0) {
            lines.push_back(line.substr(6));
        } else if (line.compare(0, event.size(), event) == 0) {
            lines.push_back("event:" + line.substr(event.size()));
        } else if (line.empty() && !lines.empty() && lines.back().compare(0, 6, "event:") == 0) {
            // Adds a backslash and an n as two characters, not a line break, which is why the
            // expected texts are written with a doubled backslash. The line extended is the last
            // one kept, and only if it is an event.
            lines.back() += "\\n";
        }
    }
    return lines;
}

// Standard output captured for its lifetime; what a failed assertion leaves captured is shown.
class CapturedOutput {
public:
    // GoogleTest allows one capture of standard output at a time, so two of these must not
    // overlap.
    CapturedOutput() { testing::internal::CaptureStdout(); }
    ~CapturedOutput() {
        // Reached with nothing taken when a fatal assertion left the test early; the log is then
        // printed to help explain the failure.
        if (!m_taken) {
            std::fputs(testing::internal::GetCapturedStdout().c_str(), stdout);
        }
    }
    std::vector<std::string> lines() {
        // Ends the capture, so it can be called once per object, and later output goes to the real
        // stream again.
        m_taken = true;
        return Lines(testing::internal::GetCapturedStdout());
    }

private:
    bool m_taken = false;
};

std::string HostPath(const char* controllerPath) {
    return zuRtHostPath(controllerPath);
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the text
// is on disk before an engine can read it.
void WriteIni(const std::string& text) {
    std::ofstream(HostPath("/zu-rt.ini"), std::ios::trunc) << text;
}

// pvserial.out in the working directory, or not.
void SerialModulePresent(bool present) {
    namespace fs = std::filesystem;
    // Removing a file that is not there is no error, whereas copy_file would throw if the target
    // existed. Taking the name away first also leaves a copy that is still mapped from an earlier
    // case untouched.
    fs::remove("pvserial.out");
    if (present) {
        fs::copy_file(fs::path(HostPath("/c/zu-rt/store")) / "pvserial.out", "pvserial.out");
    }
}

// Puts process-wide state back before and after each test: the fakes' setup, the files the engine
// looks for, and the static queue factory and queue id. Tests add only what they need.
class KestroTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_setup = CaseSetup();
        g_server = nullptr;
        zu::kestro::config::ConfigTypeInfoTestAccess::reset();
        testsupport::StockSystemDirectory({});
        SerialModulePresent(false);
        WriteIni("");
    }
    void TearDown() override {
        // Repeated here for tests that were left before they reset it themselves.
        zu::vor::osdep::SetEventLoggerFailureForTest(EventLoggerFailure::None);
        zu::kestro::main::PlugInLoaderTestAccess::runUnloader();
        testsupport::StockSystemDirectory({});
        SerialModulePresent(false);
        message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        message::KestroMessageQueueMixin::setKestroQueueID(0);
        // Checked while the fake monad class still exists; the class is freed only afterwards.
        EXPECT_EQ(0, config::LiveTreeNodes()) << "no tree node outlives the engine";
        g_fakeClass.reset();
        // An unused hook would hold references to locals of a test that has ended.
        g_atTreeShutdown = nullptr;
    }
};

} // namespace

namespace {

// Receives what the test sends on the main queue; never called here (the queue is released first).
class Silent : public message::IReceiver {
public:
    message::IMessage* receive(const message::IMessage*) override { return nullptr; }
};

} // namespace

// Leaves one sender blocked on the main queue while the engine is destroyed. The hook at the
// tree's shutdown waits for that sender's answer, so the test passes only if the queue has let its
// senders go before the tree starts to come down. The server's handles on the tree are held all
// the while.
TEST_F(KestroTest, BuildsAndTakesDownInOrderWhilePlugInsLetGoOfTheTree) {
    testsupport::StockSystemDirectory({"zu_kestro_plugin_diska.out", "zu_kestro_plugin_diskb.out"});
    SerialModulePresent(true);
    g_setup.serverHolds = true;
    g_setup.withMonad = true;
    zu::vor::osdep::ScopedConsoleLevels levels(2, false);

    CapturedOutput output;
    Silent silent;
    // Declared outside the engine's block, along with the other locals, because the hook and the
    // sender's task use them by reference until the engine is gone.
    std::atomic<bool> answered{false};
    std::atomic<bool> answeredNull{false};
    message::IProcessor* mainQueue = nullptr;
    std::uint32_t silentId = 0;
    {
        EngineTask engine;
        ASSERT_TRUE(engine.built()) << engine.failure();
        // Runs on the engine's task, where the plug-in and the queue factory are otherwise used as
        // well.
        ASSERT_TRUE(engine.run([&](KestroImpl& kestro) {
            g_server->holdFolder();
            mainQueue = kestro.getMainQueue();
            silentId = kestro.getIQueueFactory()->registerReceiver(kestro.getKestroQueueID(), &silent);
            message::IQueueFactory* factory = kestro.getIQueueFactory();
            // The factory pointer is captured by value: it is a local of this work item, which has
            // long returned when the hook runs. The other captures belong to the test itself.
            g_atTreeShutdown = [&, factory] {
                EXPECT_TRUE(vxsupport::eventually([&] { return answered.load(); }));
                Record("sender answered " + std::string(answeredNull ? "null" : "something") + ", warners=" +
                       std::to_string(message::QueueTestAccess::stateReceivers(*mainQueue).size()));
                // The receiver is still registered up to here, so the null answer is not the
                // result of its having been withdrawn.
                factory->unregisterReceiver(silentId);
            };
        }));
        EXPECT_TRUE(g_server->holdsFolder());
        ASSERT_TRUE(engine.runThenStop([&](KestroImpl& kestro) {
            message::ISender* sender = kestro.getIQueueFactory()->newSender(silentId);
            // send() waits for an answer, and the engine's task, which would deliver the message,
            // is busy with this work. The sender therefore needs a task of its own.
            vxsupport::spawn("tBlockedSender", [&, sender] {
                message::Message<int, true> m(1, 7);
                message::IMessage* response = sender->send(&m);
                // Stored before answered is set, so the hook, which waits for answered, reads the
                // final value.
                answeredNull = response == nullptr;
                delete response;
                sender->release();
                answered = true;
            });
            // Ticks of the timer queue carry no message: wait for the sender's own.
            EXPECT_TRUE(vxsupport::eventually(
                [&] { return message::QueueTestAccess::queuedMessages(*kestro.getMainQueue()) != 0; }));
        }));
    }
    const std::vector<std::string> lines = output.lines();
    // The disk modules' order is the directory's; they are released in the reverse of it.
    std::vector<std::string> disks;
    // The modules' words are taken from the log: "entry:" is six characters, and what follows is
    // reused in the expected release lines.
    for (const std::string& line : lines) {
        if (line.compare(0, 10, "entry:disk") == 0) {
            disks.push_back(line.substr(6));
        }
    }
    ASSERT_EQ(2u, disks.size());
    // The disk modules go first, in reverse, then the carried plug-ins in the order they were
    // entered. The node count stays at 2 through their releases and is 0 at the serial module's:
    // the tree outlives the plug-ins but not that module.
    const std::vector<std::string> expected = {
        "serial:entry host=yes selector=10",
        "entry:server",
        "entry:client",
        "entry:storage",
        "entry:" + disks[0],
        "entry:" + disks[1],
        "event:Information: ZU Fervane started.\\n",
        "loadInitialConfig warners=0",
        "registerProcess:Line1",
        "registerProcess:System",
        "event:Information: ZU Fervane stopped.",
        "sender answered null, warners=0",
        "saveState given",
        "unregisterProcess:Line1",
        "unregisterProcess:System",
        "commit",
        "release:" + disks[1],
        "release:" + disks[0],
        "release:server nodes=2",
        "release:client nodes=2",
        "release:storage nodes=2",
        "serial:release nodes=0",
    };
    EXPECT_EQ(expected, lines);
}

namespace {

std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    std::size_t n = 0;
    for (const std::string& l : lines) {
        n += l == line ? 1 : 0;
    }
    return n;
}

// Asks by the absolute path of the copy that SerialModulePresent puts into the working directory.
std::uint32_t SerialModuleOpenCount() {
    return vxtest::libraryOpenCount((std::filesystem::current_path() / "pvserial.out").c_str());
}

} // namespace

// Each row makes the constructor fail at a later step and lists the complete log, so both a
// missing release and a surplus one would show.
TEST_F(KestroTest, AFailedConstructionTakesDownWhatWasMadeInOrderAndPassesOn) {
    const struct Case {
        const char* name;
        std::vector<std::string> files;
        // The braces follow the order in CaseSetup: storageThrows, clientThrowsStrangely,
        // serverHolds. withMonad keeps its default.
        CaseSetup setup;
        const char* failure;
        // Only plug-ins whose entry returned are released. When the storage throws, the start
        // event has already been written, but no stop event, commit or unregistration follows.
        std::vector<std::string> lines;
    } cases[] = {
        {"a monad library throws while the configuration is built",
         {"Faulty.mnd"},
         {},
         "faulty monad library",
         {"serial:entry host=yes selector=10", "serial:release nodes=0"}},
        {"a carried entry throws what is no standard exception",
         {},
         {false, true, false},
         "non-standard",
         {"serial:entry host=yes selector=10", "entry:server", "entry:client", "release:server nodes=2",
          "serial:release nodes=0"}},
        {"the start of the configuration throws",
         {},
         {true, false, false},
         "Not found: storage unreachable",
         {"serial:entry host=yes selector=10", "entry:server", "entry:client", "entry:storage",
          "event:Information: ZU Fervane started.\\n", "loadInitialConfig warners=0",
          "release:server nodes=2", "release:client nodes=2", "release:storage nodes=2",
          "serial:release nodes=0"}},
    };
    zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StockSystemDirectory(c.files);
        SerialModulePresent(true);
        g_setup = c.setup;
        CapturedOutput output;
        std::string failure;
        {
            // The block ends the task before the log and the global state are looked at; the
            // failure text is copied out first.
            EngineTask engine;
            EXPECT_FALSE(engine.built());
            failure = engine.failure();
        }
        EXPECT_NE(std::string::npos, failure.find(c.failure)) << failure;
        EXPECT_EQ(c.lines, output.lines());
        EXPECT_EQ(0u, SerialModuleOpenCount()) << "the serial-port module is unloaded";
        EXPECT_EQ(0, config::LiveTreeNodes());
        EXPECT_EQ(nullptr, message::Subsystem::getQueueFactory()) << "the queue factory is gone";
    }
}

// The high mark is 0.9 of the bound and the low mark 0.05 of it lower: 5000 gives 4500 and 4250.
// Settings from 1 to 99 and negative ones are raised to 100, a missing or non-numeric one gives
// the default of 10000000, and 0 turns all three values into -1.
TEST_F(KestroTest, TheMainQueueBoundAndTheWarnerThresholdsFollowTheSetting) {
    const struct Case {
        const char* ini; // null: no key
        std::int32_t bound;
        std::int32_t high;
        std::int32_t low;
    } cases[] = {
        {nullptr, 10000000, 9000000, 8500000},
        {"0", -1, -1, -1},
        {"1", 100, 90, 85},
        {"99", 100, 90, 85},
        {"-5", 100, 90, 85},
        {"100", 100, 90, 85},
        {"abc", 10000000, 9000000, 8500000},
        {"5000", 5000, 4500, 4250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini != nullptr ? c.ini : "no key");
        WriteIni(c.ini != nullptr ? std::string("[ZFV]\nMessageQueueUpperBound=") + c.ini + "\n" : "[ZFV]\n");
        EXPECT_EQ(c.bound, zu::kestro::GetMessageQueueUpperBound());
        EngineTask engine;
        ASSERT_TRUE(engine.built()) << engine.failure();
        // The setting is read once, while the engine is built.
        WriteIni("[ZFV]\nMessageQueueUpperBound=777\n");
        EXPECT_TRUE(engine.run([&](KestroImpl& kestro) {
            const message::IProcessor& queue = *kestro.getMainQueue();
            EXPECT_EQ(c.bound, message::QueueTestAccess::maxSize(queue));
            const auto receivers = message::QueueTestAccess::stateReceivers(queue);
            // Inside the lambda a failed ASSERT leaves only the lambda, which is enough to protect
            // the access to the first element.
            ASSERT_EQ(1u, receivers.size()) << "the warner";
            EXPECT_EQ(c.high, receivers[0].high);
            EXPECT_EQ(c.low, receivers[0].low);
        }));
    }
    EXPECT_EQ(0.9, zu::kestro::GetQueueHighFraction());
    EXPECT_EQ(0.05, zu::kestro::GetQueueLowFraction());
}

TEST_F(KestroTest, TheRegistryAnswersTheEngineFirstAndTheLatestEntry) {
    EngineTask engine;
    ASSERT_TRUE(engine.built()) << engine.failure();
    EXPECT_TRUE(engine.run([](KestroImpl& kestro) {
        // Registry answers are compared as Interface pointers, so the engine is converted to that
        // type once, by way of IPlugInRx2.
        zu::vor::Interface* self = static_cast<plugin::IPlugInRx2*>(&kestro);
        for (const std::uint32_t id :
             {zu::kestro::k_IPlugInRxID, zu::kestro::k_IPlugInRx2ID, zu::kestro::k_IPlugInRx3ID}) {
            EXPECT_EQ(self, kestro.getInterface(id)) << id;
        }
        EXPECT_EQ(&kestro,
                  dynamic_cast<plugin::IPlugInRx3*>(kestro.getInterface(zu::kestro::k_IPlugInRx3ID)));

        struct Registered : zu::vor::Interface {
        } first, second, intruder;
        EXPECT_EQ(nullptr, kestro.getInterface(205));
        kestro.registerInterface(&first, 205);
        EXPECT_EQ(&first, kestro.getInterface(205));
        kestro.registerInterface(&second, 205);
        EXPECT_EQ(&second, kestro.getInterface(205)) << "a second registration replaces the first";
        // Registering under one of the engine's own ids is accepted without complaint but has no
        // effect on the answer.
        kestro.registerInterface(&intruder, zu::kestro::k_IPlugInRx3ID);
        EXPECT_EQ(self, kestro.getInterface(zu::kestro::k_IPlugInRx3ID)) << "never answered";
        EXPECT_EQ(nullptr, kestro.getInterface(zu::kestro::k_ISecurity2ID)) << "not the configuration's ids";
        EXPECT_EQ(nullptr, kestro.getAlarmSystemInterface());

        // The host services.
        auto* configuration = dynamic_cast<config::Subsystem*>(kestro.getIConfiguration());
        // Guards the uses of the pointer below; the casts then check that each service is the same
        // configuration object seen through a different base.
        ASSERT_NE(nullptr, configuration);
        EXPECT_EQ(static_cast<zu::kestro::IConnect*>(configuration), kestro.getIConnect());
        EXPECT_EQ(static_cast<zu::kestro::IItemBrowser*>(configuration), kestro.getIItemBrowser());
        EXPECT_EQ(static_cast<plugin::ISecurity*>(configuration), kestro.getISecurity());
        EXPECT_EQ(static_cast<plugin::IProcess*>(configuration), kestro.getIProcess());
        EXPECT_EQ(message::Subsystem::getQueueFactory(), kestro.getIQueueFactory());
        EXPECT_EQ(kestro.getMainQueue()->getID(), kestro.getKestroQueueID());
        EXPECT_EQ(&kestro, kestro.getNodeObserverFactory());
        EXPECT_EQ(&kestro, kestro.getNodeObserverFactory2());
        EXPECT_EQ(kestro.getTimerQueue().get(), configuration->getTimerQueue()->get());
        const zu::vor::AbsTime before = zu::kestro::timer::now();
        // Written as "not earlier", since two readings may fall on the same clock value.
        EXPECT_FALSE(kestro.now() < before);

        // Observers through the factory, on the configuration's tree.
        Watcher watcher;
        // The watcher is declared first and so outlives this observer. System exists in the tree,
        // so a node is found; nothing configures Other, and an observer is made for it all the
        // same.
        config::NodeObserver observer = kestro.newNodeObserver(WendoURL(u"\\\\.\\System"), watcher);
        EXPECT_TRUE(observer.getNode());
        config::INodeObserver* observer2 = kestro.newNodeObserver2(WendoURL(u"\\\\.\\Other"), watcher);
        ASSERT_NE(nullptr, observer2);
        // Released by hand, and still within the work item, while the engine and its tree exist.
        observer2->release();
    }));
}

TEST_F(KestroTest, SystemEventsGoToTheLoggerWhoseFailuresStayThere) {
    const struct Case {
        EventLoggerFailure failure;
        bool shown;
        const char* report; // on the console; null: none
    } cases[] = {
        {EventLoggerFailure::None, true, nullptr},
        {EventLoggerFailure::ReportOSException, false, nullptr},
        {EventLoggerFailure::ReportStandard, false, "zu/kestro/main/Kestro(300): Release Assertion failed"},
    };
    zu::vor::osdep::ScopedConsoleLevels levels(2, true);
    EngineTask engine;
    ASSERT_TRUE(engine.built()) << engine.failure();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        // Two captures with different content: assertion reports are read from the console, events
        // from standard output.
        vxtest::ConsoleCapture console;
        CapturedOutput output;
        EXPECT_TRUE(engine.run([&](KestroImpl& kestro) {
            // The failure is switched on only around the one call, so the engine's own start and
            // stop events are not affected. Run has no handler for what a work item throws; an
            // exception that got out of reportSystemEvent would not be absorbed there.
            zu::vor::osdep::SetEventLoggerFailureForTest(c.failure);
            kestro.reportSystemEvent(EventLogger::Warning, WideString(u"Pressure high"));
            zu::vor::osdep::SetEventLoggerFailureForTest(EventLoggerFailure::None);
        }));
        const std::vector<std::string> shown = output.lines();
        EXPECT_EQ(c.shown ? 1u : 0u, Count(shown, "event:Warning: Pressure high"));
        const std::string text = console.take();
        if (c.report != nullptr) {
            EXPECT_NE(std::string::npos, text.find(c.report)) << text;
        } else {
            EXPECT_EQ(std::string::npos, text.find("Release Assertion")) << text;
        }
    }
}

// The logger fails to construct in both rows, yet the engine must come up. Only the standard
// exception leaves a release assertion on the console; the OS exception passes silently.
TEST_F(KestroTest, WithoutAnEventLoggerTheEngineStartsAndShowsNothing) {
    const struct Case {
        EventLoggerFailure failure;
        const char* report; // null: none
    } cases[] = {
        {EventLoggerFailure::ConstructionOSException, nullptr},
        {EventLoggerFailure::ConstructionStandard, "zu/kestro/main/Kestro(153): Release Assertion failed"},
    };
    zu::vor::osdep::ScopedConsoleLevels levels(2, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        // Set before the engine is made, because the logger is created during its construction,
        // and taken back after the engine is gone.
        zu::vor::osdep::SetEventLoggerFailureForTest(c.failure);
        vxtest::ConsoleCapture console;
        CapturedOutput output;
        {
            EngineTask engine;
            EXPECT_TRUE(engine.built()) << engine.failure();
            EXPECT_TRUE(engine.run([](KestroImpl& kestro) {
                kestro.reportSystemEvent(EventLogger::Error, WideString(u"Nobody hears this"));
            }));
        }
        zu::vor::osdep::SetEventLoggerFailureForTest(EventLoggerFailure::None);
        for (const std::string& line : output.lines()) {
            // compare() gives 0 for a matching prefix, so this rejects every event line, the
            // engine's start and stop included.
            EXPECT_NE(0, line.compare(0, 6, "event:")) << line;
        }
        const std::string text = console.take();
        if (c.report != nullptr) {
            EXPECT_NE(std::string::npos, text.find(c.report)) << text;
        } else {
            EXPECT_EQ(std::string::npos, text.find("Release Assertion")) << text;
        }
    }
}

namespace {

// The serial-port lines and the system events of a run.
struct SerialRun {
    std::vector<std::string> serial;
    std::vector<std::string> events;
    void* portFactory = nullptr; // what the configuration hands to monads
};

// Runs an engine from start to end with or without the module and sorts the log into the two
// lists. The engine's block closes before the output is read, so the release and the stop event
// are included.
SerialRun RunWithSerialModule(bool present) {
    SerialModulePresent(present);
    zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    SerialRun run;
    CapturedOutput output;
    {
        EngineTask engine;
        EXPECT_TRUE(engine.built()) << engine.failure();
        EXPECT_TRUE(engine.run([&](KestroImpl& kestro) {
            auto* configuration = dynamic_cast<config::Subsystem*>(kestro.getIConfiguration());
            // With the module present, this request itself logs "serial:getPortFactory". The
            // teardown test never asks, and its expected log has no such line.
            run.portFactory = configuration->getPortFactoryInterface();
        }));
    }
    for (const std::string& line : output.lines()) {
        if (line.compare(0, 7, "serial:") == 0) {
            run.serial.push_back(line);
        }
        if (line.compare(0, 6, "event:") == 0) {
            run.events.push_back(line);
        }
    }
    EXPECT_EQ(0u, SerialModuleOpenCount());
    return run;
}

const std::vector<std::string> k_StartAndStop = {"event:Information: ZU Fervane started.\\n",
                                                 "event:Information: ZU Fervane stopped."};

} // namespace

// Also run alone (its own test entry): once loaded, the module stays mapped in the process, and
// loading it by its name again finds it even when the file is gone.
TEST_F(KestroTest, WithoutTheSerialModuleThereIsNoOverlordAndNoEvent) {
    // RTLD_NOLOAD loads nothing; it only yields a handle if the module is already mapped, in which
    // case its absence cannot be tested in this process.
    if (dlopen("./pvserial.out", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the module is still mapped from an earlier case of this process";
    }
    const SerialRun run = RunWithSerialModule(false);
    EXPECT_EQ(std::vector<std::string>{}, run.serial);
    EXPECT_EQ(nullptr, run.portFactory);
    EXPECT_EQ(k_StartAndStop, run.events) << "a missing module is no event";
}

// The pointer handed out during the run is only compared, never used, since the engine that
// supplied it is gone by then.
TEST_F(KestroTest, TheSerialModulesOverlordReachesThePortFactoryAndIsReleasedOnce) {
    const SerialRun run = RunWithSerialModule(true);
    auto* portFactory = reinterpret_cast<void* (*)()>(zu::vor::osdep::SharedLibrary().getFunctionPointer(
        zu::vor::NarrowString("zuSerialTestPortFactory"), false));
    EXPECT_EQ(portFactory(), run.portFactory);
    // The extra parentheses keep the commas of the braced list from being read as separators
    // between the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"serial:entry host=yes selector=10", "serial:getPortFactory",
                                        "serial:release nodes=0"}),
              run.serial);
    EXPECT_EQ(k_StartAndStop, run.events);
}
