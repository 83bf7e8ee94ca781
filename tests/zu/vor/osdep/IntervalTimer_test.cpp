#include "zu/vor/osdep/IntervalTimer.h"

#include "platform/vxworks/VxTestSupport.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"
#include "zu/vor/osdep/IntervalTimerTest.h"
#include "zu/vor/osdep/OSException.h"

#include "semLib.h"
#include "sysLib.h"
#include "taskLib.h"
#include "vxworksTest.h"
#include "zuTimeService.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using zu::vor::osdep::IntervalTimer;
using zu::vor::osdep::IntervalTimerMode;
using zu::vor::osdep::PosixError;
using zu::vor::osdep::SetSleepRoutineForTests;
using zu::vor::osdep::Sleep;
using zu::vor::osdep::SleepTicksForTests;

namespace {

std::uint64_t CountsPerMs() {
    return zuTimestampFreq() / 1000u;
}

std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(zuTimestamp64() / CountsPerMs());
}

// A periodic thread's run on the pinned counter: each call may take some scripted time, and each
// sleep moves the counter on by the time slept, so the schedule is followed exactly.
struct Script {
    struct Call {
        std::uint32_t atMs;
        std::uint32_t elapsedUs;
        std::uint32_t missed;
    };
    std::vector<std::uint32_t> durationsMs; // one per recorded call
    std::vector<Call> calls;
    std::vector<std::uint32_t> sleepsMs;
    std::size_t throwAt = ~std::size_t(0); // the call that throws after recording
    bool finished = false;
    SEM_ID done = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);

    ~Script() { semDelete(done); }
};

Script* g_script = nullptr;

void ScriptedSleep(std::uint32_t ms) {
    if (g_script->finished) {
        taskDelay(1); // idles until the test stops the timer
        return;
    }
    g_script->sleepsMs.push_back(ms);
    zuTimeServiceTest::advanceCounter(ms * CountsPerMs());
}

class ScriptedTimer : public IntervalTimer {
public:
    ScriptedTimer(std::uint32_t periodMs, IntervalTimerMode mode, const char* name)
        : IntervalTimer(periodMs, mode, name) {}

    void proc(std::uint32_t elapsedUs) override {
        Script& s = *g_script;
        if (s.finished) {
            return;
        }
        const std::size_t k = s.calls.size();
        s.calls.push_back({NowMs(), elapsedUs, getMissedCount()});
        if (s.calls.size() == s.durationsMs.size()) {
            s.finished = true;
            semGive(s.done);
            return;
        }
        zuTimeServiceTest::advanceCounter(s.durationsMs[k] * CountsPerMs());
        if (k == s.throwAt) {
            throw std::runtime_error("scripted failure");
        }
    }
};

// Calls of a clock-hook timer, driven by manual clock ticks on the test's thread.
class RecordingTimer : public IntervalTimer {
public:
    RecordingTimer(std::uint32_t intervalMs, IntervalTimerMode mode)
        : IntervalTimer(intervalMs, mode, "hook") {}
    void proc(std::uint32_t elapsedUs) override {
        calls.push_back(elapsedUs);
        if (raise) {
            raise();
        }
    }
    std::vector<std::uint32_t> calls;
    std::function<void()> raise;
};

class IntervalTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxtest::clockManual(true);
        SetSleepRoutineForTests(&ScriptedSleep);
        g_script = &script;
    }
    void TearDown() override {
        SetSleepRoutineForTests(nullptr);
        g_script = nullptr;
        vxtest::clockManual(false);
        vxtest::clearFailures();
        zuTimeServiceTest::reset();
    }
    // Starts the timer and waits until the script has run out; false when it did not in time.
    bool runScript(ScriptedTimer& timer) {
        timer.start();
        const bool done = semTake(script.done, vxsupport::kBoundTicks) == OK;
        timer.stop();
        return done;
    }
    Script script;
};

std::string Describe(const std::vector<std::uint32_t>& v) {
    std::string s;
    for (std::uint32_t x : v) {
        s += std::to_string(x) + " ";
    }
    return s;
}

} // namespace

TEST(IntervalTimerConstruction, RefusesBadModesFirstThenShortIntervals) {
    const char* const modeText = "Invalid argument(s): Invalid IntervalTimerMode";
    const char* const intervalText = "Invalid argument(s): interval cannot be less than 10 milliseconds for "
                                     "low-level and 1 millisecond for thread/sleep";
    struct Case {
        std::uint32_t interval;
        IntervalTimerMode mode;
        std::uint32_t line; // 0: accepted
    } cases[] = {
        {0, 4, 90},  {0, -1, 90}, {10, 4, 90}, {9, 0, 310},         {10, 0, 0}, {9, 2, 310},
        {10, 2, 0},  {0, 1, 310}, {1, 1, 0},   {0, 3, 310},         {1, 3, 0},  {0xFFFFFFFFu, 3, 0},
        {1, 0, 310}, {5, 2, 310}, {10, 5, 90}, {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " mode " << c.mode);
        try {
            RecordingTimer timer(c.interval, c.mode);
            EXPECT_EQ(0u, c.line) << "accepted";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_EQ(c.line, e.line);
            EXPECT_STREQ("zu/vor/osdep/IntervalTimer", e.file);
            EXPECT_STREQ(c.line == 90 ? modeText : intervalText, e.what());
            EXPECT_EQ(static_cast<std::int32_t>(0x8ABC700Fu), e.getErrorCode());
        }
    }
}

TEST_F(IntervalTimerTest, ClockHookCallsOnceTheIntervalHasPassed) {
    struct Step {
        std::uint32_t advanceUs;
        std::int64_t expected; // the elapsed time handed to proc, -1 for no call
    } steps[] = {
        {5000, -1},     {14999, -1},    {1, 20000}, // 20 ms since the start
        {19999, -1},    {26001, 46000},             // a late tick: measured, no grid
        {20000, 20000}, {0, -1},        {123456, 123456},
    };
    for (IntervalTimerMode mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // Microseconds wrap modulo 2^32 during the run.
        zuTimeServiceTest::setCounter((0xFFFFFFFFull - 30000u) * (CountsPerMs() / 1000u));
        RecordingTimer timer(20, mode);
        const std::size_t routines = vxtest::clockRoutines();
        timer.start();
        timer.start(); // already running: nothing more
        ASSERT_EQ(routines + 1, vxtest::clockRoutines());
        for (const Step& s : steps) {
            SCOPED_TRACE(s.advanceUs);
            timer.calls.clear();
            zuTimeServiceTest::advanceCounter(s.advanceUs * (CountsPerMs() / 1000u));
            vxtest::clockTick();
            if (s.expected < 0) {
                EXPECT_TRUE(timer.calls.empty()) << Describe(timer.calls);
            } else {
                EXPECT_EQ(std::vector<std::uint32_t>{static_cast<std::uint32_t>(s.expected)}, timer.calls);
            }
        }

        timer.stop();
        EXPECT_EQ(routines, vxtest::clockRoutines());
        timer.calls.clear();
        zuTimeServiceTest::advanceCounter(100000 * (CountsPerMs() / 1000u));
        vxtest::clockTick();
        EXPECT_TRUE(timer.calls.empty());
        timer.stop(); // already stopped: nothing

        // A restart measures from the start, not from the last call.
        timer.start();
        zuTimeServiceTest::advanceCounter(19999 * (CountsPerMs() / 1000u));
        vxtest::clockTick();
        EXPECT_TRUE(timer.calls.empty());
        zuTimeServiceTest::advanceCounter(1 * (CountsPerMs() / 1000u));
        vxtest::clockTick();
        EXPECT_EQ(std::vector<std::uint32_t>{20000}, timer.calls);
        timer.stop();
    }
}

TEST_F(IntervalTimerTest, ClockHookReportsAnExceptionAndGoesOn) {
    struct Case {
        std::function<void()> raise;
        const char* report; // expected in the output (standard error and console) for every call
    } cases[] = {
        {[] { throw std::runtime_error("tick failed"); }, "Description: tick failed"},
        {[] { throw 7; }, "DebugString: Unexpected exception of unknown type caught in an interval timer\n"},
    };
    for (const Case& c : cases) {
        zuTimeServiceTest::setCounter(0);
        RecordingTimer timer(10, 0);
        timer.raise = c.raise;
        timer.start();
        const zu::vor::osdep::ScopedConsoleLevels shown(zu::vor::osdep::ShowEventsForTest(), true);
        vxtest::ConsoleCapture console;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) {
            zuTimeServiceTest::advanceCounter(10 * CountsPerMs());
            vxtest::clockTick();
        }
        const std::string output = testing::internal::GetCapturedStderr() + console.take();
        timer.stop();
        EXPECT_EQ(3u, timer.calls.size());
        int reports = 0;
        for (std::size_t at = output.find(c.report); at != std::string::npos;
             at = output.find(c.report, at + 1)) {
            ++reports;
        }
        EXPECT_EQ(3, reports) << output;
    }
}

TEST_F(IntervalTimerTest, PeriodicThreadKeepsTheGridAndCountsMissedPeriods) {
    for (IntervalTimerMode mode : {1, 3}) {
        SCOPED_TRACE(mode);
        script.calls.clear();
        script.sleepsMs.clear();
        script.finished = false;
        // Call 2 runs 2.5 periods and call 4 exactly one; milliseconds wrap modulo 2^32 on the way.
        script.durationsMs = {0, 1, 25, 3, 10, 0};
        const std::uint32_t base = 0xFFFFFFFFu - 30u;
        zuTimeServiceTest::setCounter(std::uint64_t(base) * CountsPerMs());

        ScriptedTimer timer(10, mode, "tScriptedTimer");
        ASSERT_TRUE(runScript(timer));

        const Script::Call expected[] = {
            {base, 10000, 0},      {base + 10, 10000, 0}, {base + 20, 10000, 0},
            {base + 50, 30000, 2}, {base + 60, 10000, 2}, {base + 80, 20000, 3},
        };
        ASSERT_EQ(6u, script.calls.size());
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(expected[i].atMs - base, script.calls[i].atMs - base);
            EXPECT_EQ(expected[i].elapsedUs, script.calls[i].elapsedUs);
            EXPECT_EQ(expected[i].missed, script.calls[i].missed);
        }
        EXPECT_EQ((std::vector<std::uint32_t>{10, 9, 5, 7, 10}), script.sleepsMs);
        EXPECT_EQ(3u, timer.getMissedCount());
    }
}

TEST_F(IntervalTimerTest, RestartRunsAFreshThreadOnAFreshSchedule) {
    zuTimeServiceTest::setCounter(1000 * CountsPerMs());
    ScriptedTimer timer(20, 3, "tRestartedTimer");
    script.durationsMs = {0, 45, 0};
    ASSERT_TRUE(runScript(timer));
    vxtest::SpawnRecord firstRun;
    ASSERT_TRUE(vxtest::spawnRecordByName("tRestartedTimer", firstRun));
    EXPECT_TRUE(vxtest::waitTaskEnd(firstRun.id, vxsupport::kBoundMs));
    EXPECT_EQ(2u, timer.getMissedCount());

    // The clock moved on while stopped; the new schedule starts from now.
    zuTimeServiceTest::advanceCounter(1234 * CountsPerMs());
    const std::uint32_t restart = NowMs();
    script.calls.clear();
    script.sleepsMs.clear();
    script.finished = false;
    script.durationsMs = {0, 0};
    ASSERT_TRUE(runScript(timer));
    vxtest::SpawnRecord secondRun;
    ASSERT_TRUE(vxtest::spawnRecordByName("tRestartedTimer", secondRun));
    EXPECT_NE(firstRun.id, secondRun.id);
    ASSERT_EQ(2u, script.calls.size());
    EXPECT_EQ(restart, script.calls[0].atMs);
    EXPECT_EQ(20000u, script.calls[0].elapsedUs); // one whole period, not the time since the last run
    EXPECT_EQ(restart + 20, script.calls[1].atMs);
    EXPECT_EQ(20000u, script.calls[1].elapsedUs);
    EXPECT_EQ(2u, timer.getMissedCount()); // the count is the timer's, kept across runs
}

TEST_F(IntervalTimerTest, PeriodicThreadIsNamedAfterTheTimer) {
    struct Case {
        const char* name;
        const char* threadName;
    } cases[] = {
        {"Kestro Timer PeriodicPoster", "Kestro Timer PeriodicPoster"},
        {"", "Unnamed zu::vor::osdep::IntervalTimer"},
        {nullptr, "Unnamed zu::vor::osdep::IntervalTimer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threadName);
        zuTimeServiceTest::setCounter(0);
        script.calls.clear();
        script.finished = false;
        script.durationsMs = {0};
        ScriptedTimer timer(10, 3, c.name);
        timer.start();
        vxtest::SpawnRecord rec;
        const bool found = vxtest::spawnRecordByName(c.threadName, rec);
        const bool ran = semTake(script.done, vxsupport::kBoundTicks) == OK;
        timer.stop();
        ASSERT_TRUE(found);
        EXPECT_TRUE(ran);
        EXPECT_EQ(32768u, rec.stackSize);
        EXPECT_EQ(100, rec.priority);
        EXPECT_TRUE(vxtest::waitTaskEnd(rec.id, vxsupport::kBoundMs)); // stop joined it
    }
}

TEST_F(IntervalTimerTest, ExceptionInThePeriodicThreadIsReportedAndTheScheduleGoesOn) {
    zuTimeServiceTest::setCounter(0);
    script.durationsMs = {0, 0, 0};
    script.throwAt = 0;
    ScriptedTimer timer(10, 1, "tThrowingTimer");
    const zu::vor::osdep::ScopedConsoleLevels shown(zu::vor::osdep::ShowEventsForTest(), true);
    vxtest::ConsoleCapture console;
    testing::internal::CaptureStderr();
    const bool ran = runScript(timer);
    const std::string output = testing::internal::GetCapturedStderr() + console.take();
    ASSERT_TRUE(ran);
    EXPECT_EQ(3u, script.calls.size());
    EXPECT_NE(std::string::npos, output.find("Description: scripted failure")) << output;
    EXPECT_NE(std::string::npos, output.find("zu/vor/osdep/IntervalTimer(")) << output;
}

TEST_F(IntervalTimerTest, FailedThreadStartLeavesTheTimerStopped) {
    zuTimeServiceTest::setCounter(0);
    script.durationsMs = {0};
    static int runs = 0;
    const std::string name = "tTimerSpawnFails" + std::to_string(runs++);
    ScriptedTimer timer(10, 1, name.c_str());

    // On a task of its own: a start whose clean-up hung would fail here instead of hanging.
    std::uint32_t line = 0;
    int error = 0;
    const TASK_ID starter = vxsupport::spawn("tTimerStarter", [&] {
        vxtest::failNext(vxtest::Call::TaskSpawn, 1, EAGAIN);
        try {
            timer.start();
        } catch (const PosixError& e) {
            line = e.line;
            error = e.whatcode();
        }
    });
    ASSERT_NE(TASK_ID_ERROR, starter);
    ASSERT_TRUE(vxsupport::ended(starter));
    EXPECT_EQ(569u, line);
    EXPECT_EQ(EAGAIN, error);
    vxtest::SpawnRecord rec;
    EXPECT_FALSE(vxtest::spawnRecordByName(name.c_str(), rec));

    // Still stopped, so a start runs the thread.
    EXPECT_TRUE(runScript(timer));
    EXPECT_EQ(1u, script.calls.size());
}

TEST(Sleep, RoundsUpToWholeTicks) {
    // The kernel's 100 ticks per second: 10 ms each.
    ASSERT_EQ(100, sysClkRateGet());
    struct Case {
        std::uint32_t ms;
        int ticks;
    } cases[] = {{0, 0}, {1, 1}, {9, 1}, {10, 1}, {11, 2}, {20, 2}, {1000, 100}, {0xFFFFFFFFu, 429496730}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.ticks, SleepTicksForTests(c.ms)) << c.ms;
    }
}
