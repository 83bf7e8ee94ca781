#include "zu/kestro/timer/TimerQImpl.h"

#include "TimerTestSupport.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/SynchronisationTest.h"

#include "semLib.h"
#include "vxworksTest.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

using namespace timertest;

namespace {

using TimerQueue = TimerQueueTest;

TEST_F(TimerQueue, EqualFireTimesFireInInsertionOrderAndARescheduledTimerGoesBehind) {
    makeTimerQ();
    OneShotPtr a = oneShot("A", at(1));
    OneShotPtr b = oneShot("B", at(1));
    OneShotPtr c = oneShot("C", at(0.5));
    OneShotPtr d = oneShot("D", at(1));
    // Moved to the time it already has: behind the others due then.
    a->setTimeToFire(at(1));
    EXPECT_EQ(4u, timerQ()->size());

    setClock(0.75);
    ASSERT_TRUE(pass());
    EXPECT_EQ("C1", m_log.take());
    setClock(1);
    ASSERT_TRUE(pass());
    EXPECT_EQ("B1 D1 A1", m_log.take());
    EXPECT_EQ(0u, timerQ()->size());
}

// A timer re-armed during a pass for a time not after the next queued one waits for a later
// pass; one re-armed for a later time that is also due fires again in the same pass.
TEST_F(TimerQueue, ATimerReArmedDuringAPassFiresOnALaterPassUnlessItGoesBehindTheNextOne) {
    const struct {
        double reArmTo;
        const char* firstPass;
        const char* secondPass;
    } cases[] = {
        {1.5, "A1 B1", "A1"}, // not after B's 2: deferred
        {2, "A1 B1", "A1"},   // equal to B's: deferred too
        {3, "A1 B1 A1", ""},  // after B's and due: stays in the queue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reArmTo);
        makeTimerQ();
        Callback* cbA = nullptr;
        OneShotPtr a = oneShot("A", at(1), true, &cbA);
        OneShotPtr b = oneShot("B", at(2));
        IOneShotTimer* timerA = a.get();
        bool reArmed = false;
        cbA->onCall1 = [&] {
            if (!reArmed) {
                reArmed = true;
                timerA->setTimeToFire(at(c.reArmTo));
                timerA->start();
            }
        };
        setClock(5);
        ASSERT_TRUE(pass());
        EXPECT_EQ(c.firstPass, m_log.take());
        if (timerQ()->size() != 0) {
            ASSERT_TRUE(pass());
        }
        EXPECT_EQ(c.secondPass, m_log.take());
        EXPECT_EQ(0u, timerQ()->size());
    }
}

TEST_F(TimerQueue, ATimerStartedAtMinWaitsOutsideTheQueueUntilAPassWithWork) {
    makeTimerQ();
    OneShotPtr early = oneShot("M", AbsTime::min);
    EXPECT_TRUE(early->isStarted());
    EXPECT_EQ(0u, timerQ()->size()); // deferred, not queued
    bool running = false;
    TickTask(&running);
    EXPECT_TRUE(running); // the deferred timer keeps the tick going

    // Passes without queued timers do nothing, also not for the deferred one.
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ("", m_log.take());

    OneShotPtr later = oneShot("L", at(10));
    ASSERT_TRUE(pass()); // has work: merges the deferred timer at its end
    EXPECT_EQ("", m_log.take());
    EXPECT_EQ(2u, timerQ()->size());
    ASSERT_TRUE(pass());
    EXPECT_EQ("M1", m_log.take());
    EXPECT_EQ(1u, timerQ()->size());
}

// The step comes in 100-ns units and moves the queued timers in whole milliseconds, toward zero.
TEST_F(TimerQueue, AResynchronisationMovesEveryQueuedTimerByTheStepInWholeMilliseconds) {
    const struct {
        std::int64_t change;
        double shift;
    } cases[] = {
        {15000, 0.001}, {9999, 0}, {-15000, -0.001}, {-9999, 0}, {20000000, 2}, {10000, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        makeTimerQ();
        OneShotPtr a = oneShot("A", at(10));
        OneShotPtr b = oneShot("B", at(20));
        zuTimeServiceTest::resynchronise(c.change);
        ASSERT_TRUE(pass());
        EXPECT_TRUE(a->timeToFire() == at(10) + RelTime(c.shift));
        EXPECT_TRUE(b->timeToFire() == at(20) + RelTime(c.shift));
        // Once seen, the same step is not applied again.
        ASSERT_TRUE(pass());
        EXPECT_TRUE(a->timeToFire() == at(10) + RelTime(c.shift));
        EXPECT_EQ(2u, timerQ()->size());
        EXPECT_EQ("", m_log.take());
    }
}

TEST_F(TimerQueue, AStepReportedWhileTheQueueWasEmptyIsNotApplied) {
    makeTimerQ();
    zuTimeServiceTest::resynchronise(15000);
    OneShotPtr a = oneShot("A", at(10));
    ASSERT_TRUE(pass());
    EXPECT_TRUE(a->timeToFire() == at(10));

    // Nor one reported after the queue ran empty again.
    a->stop();
    zuTimeServiceTest::resynchronise(30000);
    a->start();
    ASSERT_TRUE(pass());
    EXPECT_TRUE(a->timeToFire() == at(10));

    // One reported while it is queued is.
    zuTimeServiceTest::resynchronise(30000);
    ASSERT_TRUE(pass());
    EXPECT_TRUE(a->timeToFire() == at(10) + RelTime(0.003));
}

TEST_F(TimerQueue, TheTickThreadRunsExactlyWhileATimerIsQueued) {
    const TASK_ID before = TickTask();
    makeTimerQ();
    EXPECT_EQ(before, TickTask()); // not started by the queue's creation

    OneShotPtr a = oneShot("A", at(10));
    bool running = false;
    const TASK_ID first = TickTask(&running);
    ASSERT_NE(before, first);
    EXPECT_TRUE(running);
    vxtest::SpawnRecord record;
    ASSERT_TRUE(vxtest::spawnRecord(first, record));
    EXPECT_EQ(100, record.priority);
    EXPECT_EQ(32768u, record.stackSize);

    OneShotPtr b = oneShot("B", at(20));
    a->stop();
    EXPECT_EQ(first, TickTask(&running)); // the same thread goes on
    EXPECT_TRUE(running);
    b->stop();
    EXPECT_TRUE(vxtest::waitTaskEnd(first, 5000));

    b->start();
    const TASK_ID second = TickTask(&running);
    EXPECT_NE(first, second);
    EXPECT_TRUE(running);
    b.reset(); // releasing a started timer stops it
    EXPECT_TRUE(vxtest::waitTaskEnd(second, 5000));
}

TEST_F(TimerQueue, EachFiringOfALonePulseTimerStopsTheTickThreadAndStartsANewOne) {
    makeTimerQ();
    PulsePtr p = pulse("P", 1, 0.5);
    const TASK_ID first = TickTask();
    setClock(0.5);
    ASSERT_TRUE(pass());
    EXPECT_EQ("P1", m_log.take());
    EXPECT_TRUE(vxtest::waitTaskEnd(first, 5000));
    bool running = false;
    const TASK_ID second = TickTask(&running);
    EXPECT_NE(first, second);
    EXPECT_TRUE(running);
}

TEST_F(TimerQueue, ABoundedQueueRefusesATimerBeyondItsBoundUntilOneStops) {
    makeTimerQ(2);
    EXPECT_EQ(2u, timerQ()->getBound());
    OneShotPtr a = oneShot("A", at(1));
    OneShotPtr b = oneShot("B", AbsTime::min); // deferred timers count too
    OneShotPtr c = oneShot("C", at(3), false);
    try {
        c->start();
        FAIL() << "no exception";
    } catch (const zu::vor::exception::BoundExceeded2& e) {
        EXPECT_STREQ("A request was made that would exceed the bounds: Timer queue", e.what());
        EXPECT_STREQ("zu/kestro/timer/TimerQImpl", e.file);
        EXPECT_EQ(241u, e.line);
    }
    EXPECT_FALSE(c->isStarted());

    a->stop();
    c->start();
    EXPECT_TRUE(c->isStarted());
    EXPECT_EQ(1u, timerQ()->size());
    setClock(3);
    ASSERT_TRUE(pass()); // merges B at its end
    ASSERT_TRUE(pass());
    EXPECT_EQ("C1 B1", m_log.take());
}

TEST_F(TimerQueue, AQueueWithoutBoundTakesAnyNumberAndReportsItsResolution) {
    makeTimerQ();
    EXPECT_EQ(0u, timerQ()->getBound());
    EXPECT_TRUE(timerQ()->getPollRate() == RelTime(0.01));
    std::vector<OneShotPtr> timers;
    for (int i = 0; i < 100; ++i) {
        timers.push_back(oneShot("T", at(1)));
    }
    EXPECT_EQ(100u, timerQ()->size());
}

TEST_F(TimerQueue, AResolutionThatRoundsToNoMillisecondIsRefused) {
    for (double resolution : {0.0004, 0.0, -0.01}) {
        SCOPED_TRACE(resolution);
        EXPECT_THROW(TimerQ::create(m_factory.get(), m_queue->getID(), RelTime(resolution), 0, nullptr),
                     zu::vor::exception::InvalidArgument2);
    }
    TimerQ fine = TimerQ::create(m_factory.get(), m_queue->getID(), RelTime(0.0015), 0, nullptr);
    EXPECT_EQ(0u, fine->size());
}

TEST_F(TimerQueue, NewTimeOfTimerIsNotImplemented) {
    makeTimerQ();
    const struct {
        double period;
        double duration;
        zu::kestro::timer::period_t kind;
        bool start;
        bool repeat;
    } cases[] = {{1, 0.25, 0, true, true}, {0, 0, -1, false, false}, {-1, 5, 7, true, false}};
    for (const auto& c : cases) {
        Callback* cb = callback("T");
        try {
            timerQ()->newTimeOfTimer(timerQ(), cb, RelTime(c.period), RelTime(c.duration), c.kind, c.start,
                                     c.repeat);
            FAIL() << "no exception";
        } catch (const zu::vor::exception::NotImplemented& e) {
            EXPECT_STREQ("zu/kestro/timer/_TimerQ_Impl", e.file);
            EXPECT_EQ(70u, e.line);
            EXPECT_EQ(zu::vor::exception::k_NotImplemented, e.getErrorCode());
        }
        cb->release(); // still the caller's
    }
    EXPECT_EQ(0u, timerQ()->size());
}

// The queue's delivery reports what a receiver throws and goes on; the pass must have been
// closed all the same, or the deferred timer and every later one would never fire.
TEST_F(TimerQueue, AfterACallbackThrowsTheDeferredAndLaterTimersStillFire) {
    vxtest::ConsoleCapture console;
    makeTimerQ();
    Callback* cbA = nullptr;
    OneShotPtr a = oneShot("A", at(1), true, &cbA);
    OneShotPtr d = oneShot("D", at(1), false);
    IOneShotTimer* timerD = d.get();
    cbA->onCall1 = [&] {
        timerD->start(); // due, and not after the pass's next fire (never): deferred
        throw std::runtime_error("callback failed");
    };
    setClock(1);
    ASSERT_TRUE(pass());
    EXPECT_EQ("A1", m_log.take());
    EXPECT_EQ(1u, timerQ()->size()); // D was merged into the queue

    OneShotPtr e = oneShot("E", at(2));
    ASSERT_TRUE(pass());
    EXPECT_EQ("D1", m_log.take());
    setClock(2);
    ASSERT_TRUE(pass());
    EXPECT_EQ("E1", m_log.take());
}

TEST_F(TimerQueue, TheLockIsHeldDuringAPassAndFreedWhenACallbackThrows) {
    vxtest::ConsoleCapture console;
    zu::vor::osdep::CriticalSection lock;
    const SEM_ID mutex = zu::vor::osdep::SynchronisationTestAccess::mutex(lock);
    // Whether another task could take the lock right now.
    auto freeForOthers = [mutex] {
        bool taken = false;
        std::thread other([&] {
            taken = semTake(mutex, NO_WAIT) == OK;
            if (taken) {
                semGive(mutex);
            }
        });
        other.join();
        return taken;
    };
    makeTimerQ(0, &lock);
    Callback* cbA = nullptr;
    OneShotPtr a = oneShot("A", at(1), true, &cbA);
    Callback* cbB = nullptr;
    OneShotPtr b = oneShot("B", at(2), true, &cbB);
    bool heldInCallback = false;
    cbA->onCall1 = [&] { heldInCallback = !freeForOthers(); };
    cbB->onCall1 = [&] { throw 7; };

    setClock(1);
    ASSERT_TRUE(pass());
    EXPECT_TRUE(heldInCallback);
    EXPECT_TRUE(freeForOthers());
    setClock(2);
    ASSERT_TRUE(pass());
    EXPECT_EQ("A1 B1", m_log.take());
    EXPECT_TRUE(freeForOthers());
}

// The queue's death calls timerQueueIsDying, which a live queue may also be told.
TEST_F(TimerQueue, ADyingQueueDetachesEveryTimerAndReleasesEachCallbackOnce) {
    for (bool queueDies : {true, false}) {
        SCOPED_TRACE(queueDies ? "queue destroyed" : "queue told");
        makeTimerQ();
        m_log.releases.clear();
        OneShotPtr a = oneShot("A", at(1));
        PulsePtr p = pulse("P", 1, 0.25);
        OneShotPtr s = oneShot("S", at(2), false);
        const TASK_ID tick = TickTask();
        if (queueDies) {
            dropTimerQ();
        } else {
            timerQ()->timerQueueIsDying();
            EXPECT_EQ(0u, timerQ()->size());
        }
        EXPECT_TRUE(vxtest::waitTaskEnd(tick, 5000));
        EXPECT_EQ((std::map<std::string, int>{{"A", 1}, {"P", 1}, {"S", 1}}), m_log.releases);

        for (ITimer* timer :
             {static_cast<ITimer*>(a.get()), static_cast<ITimer*>(p.get()), static_cast<ITimer*>(s.get())}) {
            EXPECT_FALSE(timer->isStarted());
            timer->stop(); // does nothing
            try {
                timer->start();
                FAIL() << "no exception";
            } catch (const zu::vor::exception::InvalidOperation& e) {
                EXPECT_STREQ("zu/kestro/timer/TimerImpl", e.file);
                EXPECT_EQ(86u, e.line);
            }
        }
        a.reset();
        p.reset();
        s.reset();
        EXPECT_EQ((std::map<std::string, int>{{"A", 1}, {"P", 1}, {"S", 1}}), m_log.releases);
    }
}

} // namespace
