/*
 * Checks what one-shot and pulse timers have in common: construction arguments, references, and
 * starting and stopping. A timer takes over its callback even when its construction fails, and
 * gives it up once, which the release counts in the log verify. The queue's size shows whether a
 * started timer is really entered and a stopped or released one is gone.
 */
#include "zu/kestro/timer/TimerImpl.h"

#include "TimerTestSupport.h"
#include "zu/kestro/timer/OneShotTimerImpl.h"
#include "zu/kestro/timer/PulseTimerImpl.h"
#include "zu/vor/Exception.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace timertest;

namespace {

using Timer = TimerQueueTest;

TEST_F(Timer, AMissingCallbackOrQueueIsRefusedAndAGivenCallbackReleasedOnce) {
    makeTimerQ();
    using zu::kestro::timer::OneShotTimerImpl;
    using zu::kestro::timer::PulseTimerImpl;
    const struct {
        const char* name;
        bool withCallback;
        bool withQueue;
        bool pulse;
    } cases[] = {
        {"one-shot without callback", false, true, false},
        {"pulse without callback", false, true, true},
        {"one-shot without queue", true, false, false},
        {"pulse without queue", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.releases.clear();
        Callback* cb = c.withCallback ? callback("C") : nullptr;
        TimerQ* queue = c.withQueue ? &timerQ() : nullptr;
        try {
            // Built directly because the fixture's helpers always supply both a callback and a
            // queue. The casts give the two branches of the conditional a common type.
            ITimer* made =
                c.pulse ? static_cast<ITimer*>(new PulseTimerImpl(queue, true, cb, RelTime(1), RelTime(0.25)))
                        : static_cast<ITimer*>(new OneShotTimerImpl(queue, true, at(1), cb));
            // Runs only if nothing was thrown, and drops the unexpected timer before the test
            // fails.
            made->release();
            FAIL() << "no exception";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_STREQ("Invalid argument(s): Missing callback or queue", e.what());
            EXPECT_STREQ("zu/kestro/timer/TimerImpl", e.file);
            EXPECT_EQ(38u, e.line);
        }
        EXPECT_EQ(c.withCallback ? 1 : 0, m_log.releases["C"]);
        EXPECT_EQ(0u, timerQ()->size());
    }
}

// The pass holds a reference on the timer it fires, so the timer outlives its callback's call.
TEST_F(Timer, ACallbackMayReleaseItsTimersLastReference) {
    for (bool isPulse : {false, true}) {
        SCOPED_TRACE(isPulse ? "pulse" : "one-shot");
        makeTimerQ();
        // The pulse counts its duration from the current clock, which the one-shot round left at
        // 0.5; from 0 both kinds are due at 0.5.
        setClock(0);
        m_log.releases.clear();
        Callback* cb = nullptr;
        // This release belongs to the smart pointer: it hands over the reference without dropping
        // it, so the callback below can drop the last one.
        ITimer* timer = isPulse ? static_cast<ITimer*>(pulse("T", 1, 0.5, true, &cb).release())
                                : static_cast<ITimer*>(oneShot("T", at(0.5), true, &cb).release());
        cb->onCall1 = [timer] { timer->release(); };
        // Noted before the pass because firing a pulse can replace the tick thread; both the old
        // and the latest one must end.
        const TASK_ID tick = TickTask();
        setClock(0.5);
        ASSERT_TRUE(pass());
        EXPECT_EQ("T1", m_log.take());
        EXPECT_EQ(1, m_log.releases["T"]);
        EXPECT_EQ(0u, timerQ()->size());
        EXPECT_TRUE(vxtest::waitTaskEnd(TickTask(), 5000));
        EXPECT_TRUE(vxtest::waitTaskEnd(tick, 5000));
    }
}

TEST_F(Timer, ReleasingAStartedTimerTakesItOutOfTheQueue) {
    makeTimerQ();
    OneShotPtr a = oneShot("A", at(1));
    PulsePtr p = pulse("P", 1, 0.25);
    // Due at the same time as A, so taking A out must not remove or disturb B.
    OneShotPtr b = oneShot("B", at(1));
    EXPECT_EQ(3u, timerQ()->size());
    a.reset();
    p.reset();
    EXPECT_EQ(1u, timerQ()->size());
    EXPECT_EQ((std::map<std::string, int>{{"A", 1}, {"P", 1}}), m_log.releases);
    // A and P would both be due by now if they were still queued.
    setClock(1);
    ASSERT_TRUE(pass());
    EXPECT_EQ("B1", m_log.take());
}

TEST_F(Timer, StartAndStopChangeOnlyWhatTheyMust) {
    makeTimerQ();
    OneShotPtr a = oneShot("A", at(1), false);
    a->stop(); // stopped: nothing
    EXPECT_FALSE(a->isStarted());
    a->start();
    a->start(); // started: nothing, and not queued twice
    EXPECT_TRUE(a->isStarted());
    EXPECT_EQ(1u, timerQ()->size());
    a->stop();
    a->stop();
    EXPECT_FALSE(a->isStarted());
    EXPECT_EQ(0u, timerQ()->size());
    // Stopping keeps the fire time, so a later start without a new time would use 1 again.
    EXPECT_TRUE(a->timeToFire() == at(1));
}

} // namespace
