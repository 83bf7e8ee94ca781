/*
 * Checks pulse timers, which alternate between two callback calls: call_1 at the end of the
 * duration and call_2 at the end of the period. Most tests run a table of cases, each on a fresh
 * queue, and compare the pending fire time and the log after passes at pinned clock times. Others
 * check that a refused construction or a full queue leaves nothing queued and releases the
 * callback exactly once.
 */
#include "zu/kestro/timer/PulseTimerImpl.h"

#include "TimerTestSupport.h"
#include "zu/vor/Exception.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace timertest;

namespace {

// A pass with the wall clock at `at` fires exactly `events`.
struct Step {
    // Seconds after the test's start, in binary fractions such as 0.375 so that computed fire
    // times compare exactly.
    double at;
    const char* events;
};

class PulseTimer : public TimerQueueTest {
protected:
    // Steps must be in rising time order, since each pass continues from the timer state that the
    // previous one left.
    void expectSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.at);
            setClock(step.at);
            // A failed assertion leaves only this helper; the calling test still goes on with its
            // next statement.
            ASSERT_TRUE(pass());
            EXPECT_EQ(step.events, m_log.take());
        }
    }
};

// With period 1 and duration 0.25, P1 comes at 0.25 and P2 follows 0.75 later, at 1. With duration
// 0, P2 at 1 makes the next P1 due at 1 as well, so a single pass logs both.
TEST_F(PulseTimer, EdgesFollowTheDurationAndTheRestOfThePeriodFromEachActualEdge) {
    const struct {
        const char* name;
        double period;
        double duration;
        std::vector<Step> steps;
    } cases[] = {
        {"quarter duty",
         1,
         0.25,
         {{0.125, ""}, {0.25, "P1"}, {0.875, ""}, {1, "P2"}, {1.25, "P1"}, {2, "P2"}}},
        {"no duration", 1, 0, {{0, "P1"}, {0.5, ""}, {1, "P2 P1"}, {1.875, ""}, {2, "P2 P1"}}},
        {"all duration", 1, 1, {{0.5, ""}, {1, "P1 P2"}, {1.5, ""}, {2, "P1 P2"}}},
        // A late tick delays every later edge: each phase runs from the edge's real time.
        {"late first edge", 1, 0.25, {{0.375, "P1"}, {1, ""}, {1.125, "P2"}, {1.25, ""}, {1.375, "P1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTimerQ();
        // The previous case left the clock at its last step, and a starting pulse counts its first
        // edge from the current clock.
        setClock(0);
        PulsePtr p = pulse("P", c.period, c.duration);
        EXPECT_TRUE(p->isStarted());
        expectSteps(c.steps);
    }
}

TEST_F(PulseTimer, ARestartFiresThePendingEdgeOneDurationLater) {
    makeTimerQ();
    PulsePtr p = pulse("P", 1, 0.25, false);
    EXPECT_FALSE(p->isStarted());
    EXPECT_EQ(0u, timerQ()->size());
    setClock(4);
    p->start();
    EXPECT_TRUE(p->timeToFire() == at(4.25));

    setClock(4.25);
    ASSERT_TRUE(pass());
    EXPECT_EQ("P1", m_log.take());
    p->stop();
    EXPECT_TRUE(p->timeToFire() == at(5)); // kept while stopped
    setClock(8);
    p->start();
    // The pending edge is P2, yet the wait is the duration, 8 + 0.25, and not the 0.75 that
    // normally separates it from P1.
    EXPECT_TRUE(p->timeToFire() == at(8.25));
    setClock(8.25);
    ASSERT_TRUE(pass());
    EXPECT_EQ("P2", m_log.take()); // the pending edge, in its phase
}

// Pulses of period 1 started at 0; "phase 0" cases first fire the edge at the end of the duration.
// A refused setter changes nothing: the pending edge and the following ones stay.
TEST_F(PulseTimer, SettersMoveThePendingEdgeOfTheirPhaseAndARefusalChangesNothing) {
    // Schedules expected after a refusal, with period 1 and duration 0.25 still in force. In the
    // second one P1 has already fired at 0.25, so it begins with P2.
    const std::vector<Step> quarterFromPhase1 = {{0.25, "P1"}, {1, "P2"}, {1.25, "P1"}};
    const std::vector<Step> quarterFromPhase0 = {{1, "P2"}, {1.25, "P1"}, {2, "P2"}};
    // A duration may equal the period but not exceed it or be negative; a period must be above
    // zero, even with duration 0, and not shorter than the duration. In phase 0 a new period of 2
    // moves the pending P2 to 0.25 + 1.75 = 2, while a new duration of 0.5 leaves P2 at 1 and
    // first shows in the next P1, at 1.5.
    const struct {
        double duration;
        bool phase0;
        char setter; // 'P' setPeriod, 'D' setDuration
        double value;
        // Compared with the position stored in the exception: 59 for a refused period, 69 for a
        // refused duration.
        std::uint32_t line; // 0: accepted
        double pending;
        std::vector<Step> steps;
    } cases[] = {
        {0.25, false, 'D', 0.5, 0, 0.5, {{0.5, "P1"}, {1, "P2"}, {1.5, "P1"}}},
        {0.25, false, 'D', 1, 0, 1, {{1, "P1 P2"}, {2, "P1 P2"}}},
        {0.25, false, 'D', 1.25, 69, 0.25, quarterFromPhase1},
        {0.25, false, 'D', -0.25, 69, 0.25, quarterFromPhase1},
        {0.25, false, 'P', 2, 0, 0.25, {{0.25, "P1"}, {2, "P2"}, {2.25, "P1"}}},
        {0.25, false, 'P', 0.125, 59, 0.25, quarterFromPhase1},
        {0.25, false, 'P', 0, 59, 0.25, quarterFromPhase1},
        {0.25, true, 'P', 2, 0, 2, {{2, "P2"}, {2.25, "P1"}, {4, "P2"}}},
        {0.25, true, 'P', 0.5, 0, 0.5, {{0.5, "P2"}, {0.75, "P1"}, {1, "P2"}}},
        {0.25, true, 'D', 0.5, 0, 1, {{1, "P2"}, {1.5, "P1"}, {2, "P2"}}},
        {0.25, true, 'D', 2, 69, 1, quarterFromPhase0},
        {0.25, true, 'P', 0.125, 59, 1, quarterFromPhase0},
        {0, false, 'P', 0, 59, 0, {{0, "P1"}, {1, "P2 P1"}}},
        {0, false, 'D', 1, 0, 1, {{1, "P1 P2"}, {2, "P1 P2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phase0 ? "phase 0, " : "phase 1, ") + c.setter + " " +
                     std::to_string(c.value) + " at duration " + std::to_string(c.duration));
        makeTimerQ();
        setClock(0);
        PulsePtr p = pulse("P", 1, c.duration);
        // Firing P1 first makes P2 the pending edge, so the setter meets the timer in its other
        // phase.
        if (c.phase0) {
            setClock(c.duration);
            ASSERT_TRUE(pass());
            ASSERT_EQ("P1", m_log.take());
        }
        try {
            if (c.setter == 'P') {
                p->setPeriod(RelTime(c.value));
            } else {
                p->setDuration(RelTime(c.value));
            }
            // Reached only when the setter returned, so a row that expects a refusal fails here.
            EXPECT_EQ(0u, c.line);
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_EQ(c.line, e.line);
            EXPECT_STREQ(c.setter == 'P' ? "Invalid argument(s): Period" : "Invalid argument(s): Duration",
                         e.what());
            EXPECT_STREQ("zu/kestro/timer/PulseTimerImpl", e.file);
        }
        EXPECT_TRUE(p->isStarted());
        EXPECT_TRUE(p->timeToFire() == at(c.pending));
        // One entry shows that moving the edge neither lost the timer nor queued it twice.
        EXPECT_EQ(1u, timerQ()->size());
        expectSteps(c.steps);
    }
}

TEST_F(PulseTimer, AFailedConstructionLeavesNoTimerAndReleasesTheCallbackOnce) {
    const struct {
        double period;
        double duration;
        bool start;
    } cases[] = {{0.125, 0.25, true}, {0, 0, true}, {-1, 0, false}, {0.5, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + " " + std::to_string(c.duration));
        makeTimerQ();
        m_log.releases.clear();
        try {
            pulse("P", c.period, c.duration, c.start);
            FAIL() << "no exception";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            // A duration longer than the period is also reported as a bad period here, unlike in
            // the duration setter.
            EXPECT_STREQ("Invalid argument(s): Period", e.what());
            EXPECT_STREQ("zu/kestro/timer/PulseTimerImpl", e.file);
            EXPECT_EQ(37u, e.line);
        }
        EXPECT_EQ(1, m_log.releases["P"]);
        EXPECT_EQ(0u, timerQ()->size());
        if (c.start) {
            EXPECT_TRUE(vxtest::waitTaskEnd(TickTask(), 5000)); // started by the insert, stopped again
        }
        // A timer left registered would be detached (and its callback released) here.
        dropTimerQ();
        EXPECT_EQ(1, m_log.releases["P"]);
    }
}

TEST_F(PulseTimer, ACreationIntoAFullQueueIsRefusedAndReleasesTheCallbackOnce) {
    makeTimerQ(1);
    PulsePtr first = pulse("A", 1, 0.25);
    EXPECT_THROW(pulse("P", 1, 0.25), zu::vor::exception::BoundExceeded2);
    EXPECT_EQ(1, m_log.releases["P"]);
    EXPECT_EQ(1u, timerQ()->size());
    // Not started, it takes no room.
    PulsePtr idle = pulse("I", 1, 0.25, false);
    // Both handles are still held, so it is the queue's end that releases callbacks A and I; P's
    // count must stay at 1.
    dropTimerQ();
    EXPECT_EQ((std::map<std::string, int>{{"A", 1}, {"I", 1}, {"P", 1}}), m_log.releases);
}

} // namespace
