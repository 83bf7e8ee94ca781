/*
 * Checks one-shot timers by pinning the wall clock, delivering single ticks and comparing the
 * callback log with the expected text. Setting the clock fires nothing by itself: what is due
 * fires in the next pass. Reading the log also empties it, so each check sees only what happened
 * since the previous one.
 */
#include "zu/kestro/timer/OneShotTimerImpl.h"

#include "TimerTestSupport.h"

#include <gtest/gtest.h>

using namespace timertest;

namespace {

using OneShotTimer = TimerQueueTest;

TEST_F(OneShotTimer, FiresOnceAndIsStoppedWhenItsCallbackRuns) {
    makeTimerQ();
    Callback* cb = nullptr;
    OneShotPtr a = oneShot("A", at(1), true, &cb);
    // Due long after the last step, K keeps the queue occupied and the tick thread alive. Without
    // it the last pass could wait in vain for a tick once A has fired.
    OneShotPtr keepTicking = oneShot("K", at(100));
    bool startedInCallback = true;
    cb->onCall1 = [&] { startedInCallback = a->isStarted(); };
    setClock(0.5);
    ASSERT_TRUE(pass());
    EXPECT_EQ("", m_log.take());
    setClock(1);
    ASSERT_TRUE(pass());
    EXPECT_EQ("A1", m_log.take());
    EXPECT_FALSE(startedInCallback);
    EXPECT_FALSE(a->isStarted());
    ASSERT_TRUE(pass());
    EXPECT_EQ("", m_log.take());
}

// Its fire time is already past, so the restart fires it again, but only on a later pass.
TEST_F(OneShotTimer, ARestartFromItsOwnCallbackFiresAgainOnALaterPass) {
    makeTimerQ();
    Callback* cb = nullptr;
    OneShotPtr a = oneShot("A", at(1), true, &cb);
    // Allows one restart: the second firing finds 0 here and leaves the timer stopped.
    int restarts = 1;
    cb->onCall1 = [&] {
        if (restarts-- > 0) {
            a->start();
        }
    };
    setClock(2);
    ASSERT_TRUE(pass());
    EXPECT_EQ("A1", m_log.take());
    EXPECT_TRUE(a->isStarted());
    EXPECT_TRUE(a->timeToFire() == at(1));
    EXPECT_EQ(1u, timerQ()->size()); // merged into the queue at the end of the pass
    ASSERT_TRUE(pass());
    EXPECT_EQ("A1", m_log.take());
    EXPECT_FALSE(a->isStarted());
    EXPECT_EQ(0u, timerQ()->size());
}

TEST_F(OneShotTimer, SetTimeToFireMovesAStartedTimerAndOnlyStoresForAStoppedOne) {
    makeTimerQ();
    OneShotPtr a = oneShot("A", at(1));
    OneShotPtr b = oneShot("B", at(5), false);
    a->setTimeToFire(at(3));
    b->setTimeToFire(at(2));
    EXPECT_EQ(1u, timerQ()->size());
    EXPECT_FALSE(b->isStarted());
    setClock(2);
    ASSERT_TRUE(pass());
    EXPECT_EQ("", m_log.take());
    b->start(); // at its stored, due time
    // Both are due now, B at 2 and A at 3, so the earlier fire time comes first in the log.
    setClock(3);
    ASSERT_TRUE(pass());
    EXPECT_EQ("B1 A1", m_log.take());
}

} // namespace
