/*
 * Starts and stops the engine module through its two library entry points and checks that a start,
 * whether it ran, failed or was stopped early, leaves nothing behind. Test plug-ins call back into
 * three C functions here, which log events, wait at a gate, throw, or attach a probe to the main
 * queue. A test sets the load mode and arms the gates before the start, reaches the message thread
 * through the probe, and compares counts read before and after. This state is global because the
 * plug-ins reach it by C names, partly from another thread.
 */
#include "zu/kestro/kestrort/ModuleEntry.h"

#include "support/SystemDirectory.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/TreeCountTest.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/MessageCountTest.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/Exception.h"
#include "zu/vor/RelTime.h"

#include "platform/vxworks/VxTestSupport.h"
#include "valuelibTest.h"
#include "vxSymbolsTest.h"
#include "vxworksTest.h"
#include "wendoRuntimeTest.h"
#include "zuRtFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace message = zu::kestro::message;
namespace plugin = zu::kestro::plugin;

namespace {

// Guards the log, which the plug-in callbacks fill on the message thread while the test reads it
// from its own.
std::mutex g_logMutex;
std::vector<std::string> g_log;

// What the test's configuration plug-in does in its initial load, on the message thread.
enum class Load { Plain, Throw, SavingProcess };

// A gate the message thread waits at, bounded, until the test lets it go.
class Gate {
public:
    // Must come before the start, since a gate that is not armed lets the thread through. Clearing
    // m_reached matters when a gate is used again: a mark left from the round before would make
    // waitReached return at once.
    void arm() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_armed = true;
        m_reached = false;
    }
    void pass() {
        std::unique_lock<std::mutex> guard(m_mutex);
        // An open gate neither waits nor marks itself as reached.
        if (!m_armed) {
            return;
        }
        // The mark is set and announced before the wait, and the wait gives up the mutex, so
        // waitReached and letGo can both get in. One condition variable serves both directions,
        // and the predicates tell the wake-ups apart.
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(guard, std::chrono::milliseconds(vxsupport::kBoundMs),
                           [this] { return !m_armed; });
    }
    // Answers false when the thread has not arrived within the bound.
    bool waitReached() {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::milliseconds(vxsupport::kBoundMs),
                                  [this] { return m_reached; });
    }
    void letGo() {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The gate stays open from here on, so one arm holds only the first arrival and later
        // deliveries run through.
        m_armed = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_reached = false;
};

// A receiver on the main queue, registered by the plug-in's load on the message thread and
// withdrawn by its release, with a poster that other threads use. Its first delivery can be held.
class Probe : public message::IReceiver {
public:
    message::IMessage* receive(const message::IMessage*) override {
        // Counted before the gate, so a held delivery is already included. The message is not
        // looked at, which lets the tests post null.
        delivered.fetch_add(1);
        holdFirst.pass();
        return nullptr;
    }
    void attach(plugin::IPlugInRx* host) {
        m_factory = host->getIQueueFactory();
        // The receiver is registered first because the poster is made for its identifier. The
        // poster is then set under the mutex, since test threads wait for it in waitAttached.
        m_id = m_factory->registerReceiver(host->getKestroQueueID(), this);
        std::lock_guard<std::mutex> guard(m_mutex);
        poster = m_factory->newPoster(m_id);
        m_attached.notify_all();
    }
    void detach() {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A null poster means that the load never got as far as attaching, as when it throws.
        // Setting it back to null also makes waitAttached wait for the new poster after the next
        // start.
        if (poster != nullptr) {
            poster->release();
            poster = nullptr;
            m_factory->unregisterReceiver(m_id);
        }
    }
    // The poster once the load has made it, else null.
    message::IPoster* waitAttached() {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_attached.wait_for(guard, std::chrono::milliseconds(vxsupport::kBoundMs),
                            [this] { return poster != nullptr; });
        return poster;
    }

    std::atomic<int> delivered{0};
    Gate holdFirst;
    message::IPoster* poster = nullptr;

private:
    std::mutex m_mutex;
    std::condition_variable m_attached;
    message::IQueueFactory* m_factory = nullptr;
    unsigned int m_id = 0;
};

// A message that is not critical, counting its live copies.
std::atomic<int> g_liveFillers{0};

class Filler : public message::IMessage2 {
public:
    Filler() { ++g_liveFillers; }
    // Copies count like originals. The base is built afresh and not copied, as there is nothing in
    // it to carry over.
    Filler(const Filler&) : message::IMessage2() { ++g_liveFillers; }
    ~Filler() override { --g_liveFillers; }
    // The queue holds copies, so once the posted original is gone, g_liveFillers is the number of
    // fillers still queued.
    message::IMessage* copy() const override { return new Filler(*this); }
    std::uint32_t what() const override { return 1; }
    bool isCritical() const override { return false; }
};

// No lock or atomic is needed: the tests set it before the start creates the thread that reads it.
Load g_load = Load::Plain;
Gate g_holdLoad;
Probe g_probe;

void Log(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_log.push_back(line);
}

std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    std::vector<std::string> log;
    // Swapping takes the lines and empties the log in one step under the lock, so the next round
    // or case starts with its own lines.
    log.swap(g_log);
    return log;
}

} // namespace

extern "C" void zuPlugInTestLog(const char* word, const char* event) {
    Log(std::string(event) + ":" + word);
}

extern "C" void zuKestrortTestLoadInitialConfig(plugin::IPlugInRx* host) {
    Log("load");
    // The log line comes before the gate, so a test that sees the gate reached can rely on the
    // load having been logged.
    g_holdLoad.pass();
    if (g_load == Load::Throw) {
        // Thrown before the probe is attached, so a later release finds nothing to detach.
        throw zu::vor::exception::NotFound2("initial configuration");
    }
    if (g_load == Load::SavingProcess) {
        // The configuration is offered only by the wider host interface, hence the cast.
        dynamic_cast<plugin::IPlugInRx2*>(host)->getIConfiguration()->newProcess(
            zu::vor::WideString(u"Line1"), false, zu::kestro::config::DatabaseParams(), false,
            zu::kestro::config::DatabaseParams(), zu::vor::RelTime(0), 0, 1, 7300);
    }
    g_probe.attach(host);
}

extern "C" void zuKestrortTestReleased() {
    g_probe.detach();
}

namespace {

// Everything a start may leave behind.
struct Counts {
    // The initialisers do the reading, so declaring a Counts takes a snapshot at that point. Tests
    // must therefore declare theirs before the start.
    int tasks = vxtest::runningTasks();
    int socketDepth = wendotest::socketDepth();
    int classifieds = wendotest::liveClassifieds();
    std::int32_t queues = message::LiveQueues();
    std::int32_t receivers = message::LiveReceivers();
    std::int32_t queued = message::LiveQueuedMessages();
    std::int32_t treeNodes = zu::kestro::config::LiveTreeNodes();
    std::int32_t observerNodes = zu::kestro::config::LiveObserverNodes();
    std::int32_t wiringNodes = zu::kestro::sig::LiveWiringNodes();
    std::int32_t values = valuelibTest::liveValueObjects();

    std::string text() const {
        return "tasks " + std::to_string(tasks) + ", sockets " + std::to_string(socketDepth) +
               ", classifieds " + std::to_string(classifieds) + ", queues " + std::to_string(queues) +
               ", receivers " + std::to_string(receivers) + ", queued " + std::to_string(queued) + ", tree " +
               std::to_string(treeNodes) + ", observers " + std::to_string(observerNodes) + ", wiring " +
               std::to_string(wiringNodes) + ", values " + std::to_string(values);
    }
};

// The message thread may still be on its way out of the task when join has returned.
void ExpectBackTo(const Counts& start) {
    vxsupport::eventually([&] { return Counts().tasks == start.tasks; });
    // Comparing the texts checks all ten counts at once, and a failure shows which of them differ.
    EXPECT_EQ(start.text(), Counts().text());
}

class ModuleEntry : public ::testing::Test {
protected:
    void SetUp() override {
        g_load = Load::Plain;
        g_probe.delivered = 0;
        TakeLog();
        testsupport::StockSystemDirectory({"zu_kestro_plugin_holding.out"});
    }
    void TearDown() override {
        vxtest::clearFailures();
        // A test that left early on a fatal assertion may still have the message thread held;
        // opening both gates lets it go on.
        g_holdLoad.letGo();
        g_probe.holdFirst.letGo();
    }

    // Posts one message from another thread and waits until the main loop has delivered it.
    static bool DeliversFromAnotherThread() {
        message::IPoster* poster = g_probe.waitAttached();
        if (poster == nullptr) {
            return false;
        }
        // Read before posting, so a delivery that happens before the wait begins is still seen as
        // a rise.
        const int before = g_probe.delivered.load();
        std::thread([poster] { poster->post(nullptr); }).join();
        return vxsupport::eventually([before] { return g_probe.delivered.load() > before; });
    }
};

TEST_F(ModuleEntry, StartReturnsBeforeTheEngineIsBuiltAndStopLeavesNothing) {
    // The second round shows that the module can be started again after a full stop.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Counts start;
        testing::internal::CaptureStdout();
        g_holdLoad.arm();
        kestrort_StartupLibraryInit();
        // The engine's construction is held in the plug-in's load: init has returned without it.
        ASSERT_TRUE(g_holdLoad.waitReached());
        // Just one task more than before: the message thread, which is held in the load.
        EXPECT_EQ(start.tasks + 1, vxtest::runningTasks());
        g_holdLoad.letGo();
        EXPECT_TRUE(DeliversFromAnotherThread());
        kestrort_StartupLibraryCleanup();
        const std::string out = testing::internal::GetCapturedStdout();
        const auto started = out.find("ZU Fervane: Information: ZU Fervane started.");
        const auto stopped = out.find("ZU Fervane: Information: ZU Fervane stopped.");
        EXPECT_NE(std::string::npos, started) << out;
        EXPECT_NE(std::string::npos, stopped) << out;
        EXPECT_LT(started, stopped);
        // The exact list shows that the plug-in was entered, loaded and released once each, in
        // that order.
        EXPECT_EQ((std::vector<std::string>{"entry:holding", "load", "release:holding"}), TakeLog());
        ExpectBackTo(start);
    }
}

TEST_F(ModuleEntry, StopWhileAProcessSavesEveryMinuteEndsTheTickThreadToo) {
    const Counts start;
    g_load = Load::SavingProcess;
    kestrort_StartupLibraryInit();
    // A delivery proves that the load has finished, and with it the creation of the process whose
    // timer is looked up next.
    ASSERT_TRUE(DeliversFromAnotherThread());
    vxtest::SpawnRecord tick;
    ASSERT_TRUE(vxtest::spawnRecordByName("Kestro Timer PeriodicPoster", tick));
    EXPECT_TRUE(tick.running);
    kestrort_StartupLibraryCleanup();
    // The record outlasts the task, so the same name can be asked about after the stop.
    ASSERT_TRUE(vxtest::spawnRecordByName("Kestro Timer PeriodicPoster", tick));
    EXPECT_FALSE(tick.running);
    ExpectBackTo(start);
}

TEST_F(ModuleEntry, StopWithTheMainQueueFullOfNonCriticalMessages) {
    const Counts start;
    g_probe.holdFirst.arm();
    kestrort_StartupLibraryInit();
    message::IPoster* poster = g_probe.waitAttached();
    ASSERT_NE(nullptr, poster);
    // The first message holds the loop in its delivery; the rest fill the queue to its bound.
    poster->post(nullptr);
    ASSERT_TRUE(g_probe.holdFirst.waitReached());
    int queued = 0;
    // The thread is joined at once, so the plain counter can be read afterwards. Its own filler is
    // gone by then, which leaves only the queued copies alive. The 101st post throws before the
    // counter rises, so it stops at 100; the held message has left the queue and is not among
    // them.
    std::thread([poster, &queued] {
        const Filler filler;
        try {
            for (; queued < 1000; ++queued) {
                poster->post(&filler);
            }
        } catch (const zu::vor::exception::BoundExceeded2&) {
        }
    }).join();
    EXPECT_EQ(100, queued);
    EXPECT_EQ(100, g_liveFillers.load());

    // The clean-up needs a thread of its own: it waits for the loop, and the loop is held until
    // this test opens the gate.
    std::thread stopper([] { kestrort_StartupLibraryCleanup(); });
    // The stop's wake-up is critical: it goes in, taking the oldest filler's place.
    ASSERT_TRUE(vxsupport::eventually([] { return g_liveFillers.load() == 99; }));
    g_probe.holdFirst.letGo();
    stopper.join();
    // The loop ended after the held delivery; the queue's release answered the rest.
    EXPECT_EQ(0, g_liveFillers.load());
    // The one delivery is the held null message; none of the fillers reached the receiver.
    EXPECT_EQ(1, g_probe.delivered.load());
    ExpectBackTo(start);
}

TEST_F(ModuleEntry, StopDuringConstructionWaitsForItThenStops) {
    const Counts start;
    g_holdLoad.arm();
    kestrort_StartupLibraryInit();
    ASSERT_TRUE(g_holdLoad.waitReached());
    std::atomic<bool> stopped{false};
    std::thread stopper([&stopped] {
        kestrort_StartupLibraryCleanup();
        stopped = true;
    });
    // The clean-up cannot have finished, however far the stopper has got, because it must wait for
    // a construction that is still held.
    EXPECT_FALSE(stopped.load());
    g_holdLoad.letGo();
    stopper.join();
    EXPECT_EQ((std::vector<std::string>{"entry:holding", "load", "release:holding"}), TakeLog());
    ExpectBackTo(start);
}

TEST_F(ModuleEntry, StopWithoutStartDoesNothing) {
    const Counts start;
    kestrort_StartupLibraryCleanup();
    // Compared at once, without the wait in ExpectBackTo, because no thread was started.
    EXPECT_EQ(start.text(), Counts().text());
}

TEST_F(ModuleEntry, AFailedSpawnIsReportedAndLeavesNothingToStop) {
    const Counts start;
    vxtest::ConsoleCapture console;
    // Makes the next task spawn fail, which is the one the start needs for its message thread.
    vxtest::failNext(vxtest::Call::TaskSpawn, 1, 12);
    kestrort_StartupLibraryInit();
    const std::string report = console.take();
    EXPECT_NE(std::string::npos, report.find("zu/kestro/kestrort/main")) << report;
    kestrort_StartupLibraryCleanup();
    // An empty log shows that no plug-in was entered, as the thread that loads them never ran.
    EXPECT_TRUE(TakeLog().empty());
    ExpectBackTo(start);
}

TEST_F(ModuleEntry, AFailedStartIsReportedOnceAndTheThreadEnds) {
    struct Case {
        const char* name;
        Load load;
        std::vector<std::string> modules;
        std::string reportHas;
    } cases[] = {
        {"initial load throws", Load::Throw, {"zu_kestro_plugin_holding.out"}, "initial configuration"},
        {"monad library throws",
         Load::Plain,
         {"zu_kestro_plugin_holding.out", "Faulty.mnd"},
         "faulty monad library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the directory made by SetUp, so each case starts with its own set of modules.
        testsupport::StockSystemDirectory(c.modules);
        g_load = c.load;
        const Counts start;
        vxtest::ConsoleCapture console;
        kestrort_StartupLibraryInit();
        // The thread ends by itself; the clean-up then only joins it.
        ASSERT_TRUE(vxsupport::eventually([&] { return vxtest::runningTasks() == start.tasks; }));
        kestrort_StartupLibraryCleanup();
        const std::string report = console.take();
        std::size_t reports = 0;
        // Counts the reports by searching on from one character past the last hit; an error
        // reported by two layers would give 2.
        for (auto at = report.find("Release Assertion failed"); at != std::string::npos;
             at = report.find("Release Assertion failed", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(1u, reports) << report;
        EXPECT_NE(std::string::npos, report.find(c.reportHas)) << report;
        EXPECT_NE(std::string::npos, report.find("zu/kestro/kestrort/KestroThread")) << report;
        // Thrown away unread, so that the lines of this case do not stay for the next one.
        TakeLog();
        ExpectBackTo(start);
    }
}

TEST_F(ModuleEntry, FailingPlugInsAreReportedInLoadOrderAndTheEngineRuns) {
    const std::vector<std::string> failing = {
        "zu_kestro_plugin_noentry.out", "zu_kestro_plugin_nullentry.out", "zu_kestro_plugin_throwing.out",
        "zu_kestro_plugin_badkinds.out", "zu_kestro_plugin_liar.out"};
    std::vector<std::string> modules = failing;
    modules.push_back("zu_kestro_plugin_holding.out");
    testsupport::StockSystemDirectory(modules);
    // The keys are the part of the file name that differs. The first four modules fail to load,
    // while the last one loads but lacks an interface it claims, so its text is of another kind.
    const std::map<std::string, std::string> errors = {
        {"noentry", ": Failure to load plugin: SharedLibrary::getFunctionPointer failed"},
        {"nullentry",
         ": Failure to load plugin: Unexpected Error: Unable to get the Interface from the plug-in."},
        {"throwing", ": Failure to load plugin: the plug-in refused to start"},
        {"badkinds", ": Failure to load plugin: no kinds to give"},
        {"liar", ": Unable to get IRealTimeServerPlugIn interface, the plug-In will not recive "
                 "IRealTimeServerPlugIn callbacks"},
    };
    // The loader takes the modules in the order the directory lists them.
    std::vector<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator(zuRtHostPath("/c/zu-rt/system"))) {
        const std::string file = entry.path().filename().string();
        // Cuts off the 17 characters of "zu_kestro_plugin_" and the 4 of ".out": a name of 25
        // characters such as zu_kestro_plugin_liar.out leaves "liar". Modules stocked for this
        // test must keep that pattern, since a name shorter than 17 characters would make substr
        // throw.
        const std::string word = file.substr(17, file.size() - 17 - 4);
        if (errors.count(word) != 0) {
            expected.push_back("ZU Fervane: Error: /c/zu-rt/system/" + file + errors.at(word));
        }
    }
    // Makes sure that all five failing modules were found in the listing before their order is
    // relied on.
    ASSERT_EQ(5u, expected.size());

    const Counts start;
    testing::internal::CaptureStdout();
    kestrort_StartupLibraryInit();
    EXPECT_TRUE(DeliversFromAnotherThread());
    // The failed modules are gone already; the one that loaded stays until the module unloads.
    for (const std::string& file : failing) {
        if (file != "zu_kestro_plugin_liar.out") {
            EXPECT_EQ(0u, vxtest::libraryOpenCount(zuRtHostPath(("/c/zu-rt/system/" + file).c_str()).c_str()))
                << file;
        }
    }
    kestrort_StartupLibraryCleanup();
    const std::string out = testing::internal::GetCapturedStdout();
    // This root has no storage service and no XT server library, so two carried plug-ins report
    // once each, before the modules of the system directory are loaded.
    std::vector<std::string> seen;
    std::size_t storage = 0;
    std::size_t xt = 0;
    std::size_t at = 0;
    // Takes the output line by line; text after the last line break is left out. The two special
    // messages are tested first because they also begin with the general error prefix and would
    // otherwise land in seen.
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        if (line.rfind("ZU Fervane: Error: Unable to load the ZEL configuration plugIn: ", 0) == 0) {
            // An empty list at this point proves the order: no system directory module has
            // reported yet.
            EXPECT_TRUE(seen.empty()) << line;
            ++storage;
        } else if (line == "ZU Fervane: Error: Failed to initialize QRX XT Server") {
            EXPECT_TRUE(seen.empty()) << line;
            ++xt;
        } else if (line.rfind("ZU Fervane: Error: ", 0) == 0) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(1u, storage) << out;
    EXPECT_EQ(1u, xt) << out;
    // Equality of the whole lists rules out a missing, repeated or additional error as well as a
    // wrong order.
    EXPECT_EQ(expected, seen);
    // The half-made plug-in of the module whose kinds could not be read was released once.
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "release:badkinds"));
    ExpectBackTo(start);
}

} // namespace
