#include "zu/vor/osdep/Event.h"

#include "zu/vor/osdep/SynchronisationTest.h"

#include "platform/vxworks/VxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using vxsupport::kBoundTicks;
using zu::vor::osdep::Event;
using zu::vor::osdep::SynchronisationTestAccess;

namespace {

constexpr unsigned int k_forever = 0xFFFFFFFFu;
constexpr unsigned int k_bound = static_cast<unsigned int>(kBoundTicks);

SEM_ID Sem(const Event& e) {
    return SynchronisationTestAccess::semaphore(e);
}

// Tasks blocked in a wait of one event; each records what its wait answered.
class Waiters {
public:
    Waiters(Event& event, int count, bool timed) : m_event(event), m_results(new std::atomic<int>[count]) {
        for (int i = 0; i < count; ++i) {
            m_results[i] = -1;
            std::atomic<int>* result = &m_results[i];
            std::atomic<int>* returned = &m_returned;
            m_tasks.push_back(vxsupport::spawn("tEventWaiter", [&event, result, returned, timed] {
                if (timed) {
                    *result = event.wait(k_bound) ? 1 : 0;
                } else {
                    event.wait();
                    *result = 1;
                }
                returned->fetch_add(1);
            }));
        }
    }
    // A failed test leaves here with tasks still blocked: the event releases them before the
    // results they write are freed.
    ~Waiters() {
        for (TASK_ID id : m_tasks) {
            for (int polls = 0; id != TASK_ID_ERROR && polls < vxsupport::kBoundMs / 10; ++polls) {
                if (vxtest::waitTaskEnd(id, 10)) {
                    break;
                }
                m_event.set();
            }
        }
    }
    bool allEnded() {
        for (TASK_ID id : m_tasks) {
            if (id == TASK_ID_ERROR || !vxsupport::ended(id)) {
                return false;
            }
        }
        return true;
    }
    int returned() const { return m_returned.load(); }
    // How many waits answered true.
    int setCount() const {
        int n = 0;
        for (std::size_t i = 0; i < m_tasks.size(); ++i) {
            n += m_results[i] == 1 ? 1 : 0;
        }
        return n;
    }

private:
    Event& m_event;
    std::unique_ptr<std::atomic<int>[]> m_results;
    std::atomic<int> m_returned{0};
    std::vector<TASK_ID> m_tasks;
};

TEST(Event, StatesAfterConstructionSetAndReset) {
    // The script runs in order: 's' set, 'r' reset, '1' wait(0) answers true, '0' it answers false.
    struct Case {
        const char* name;
        bool manual;
        bool initially;
        const char* script;
    } cases[] = {
        {"auto: not set", false, false, "0"},
        {"auto: initially set lets one wait through", false, true, "10"},
        {"auto: initially set, then reset", false, true, "r0"},
        {"auto: two sets with nobody waiting make one", false, false, "ss10"},
        {"auto: reset consumes a set", false, false, "sr0s10"},
        {"manual: not set", true, false, "0"},
        {"manual: initially set stays set", true, true, "111r0"},
        {"manual: set until reset", true, false, "s11s1r00"},
        {"manual: reset twice, then set", true, true, "rr0s1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event e(c.manual, c.initially);
        for (const char* step = c.script; *step != '\0'; ++step) {
            switch (*step) {
            case 's':
                e.set();
                break;
            case 'r':
                e.reset();
                break;
            default:
                EXPECT_EQ(*step == '1', e.wait(0u)) << "at step " << step - c.script;
                break;
            }
        }
        // Nothing was left blocked, and a manual-reset event never leaves its semaphore full.
        EXPECT_EQ(0, vxtest::semWaiters(Sem(e)));
        if (c.manual) {
            EXPECT_EQ(ERROR, semTake(Sem(e), NO_WAIT));
        }
    }
}

TEST(Event, WaitsOnASetEventReturnAtOnce) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        Event e(manual, true);
        // The untimed waits run in a task of their own, so that a regression fails instead of
        // hanging.
        std::atomic<bool> forever{false};
        const TASK_ID waiter = vxsupport::spawn("tEventWaiter", [&] {
            e.wait();
            e.set();
            forever = e.wait(k_forever);
        });
        ASSERT_NE(TASK_ID_ERROR, waiter);
        ASSERT_TRUE(vxsupport::ended(waiter));
        EXPECT_TRUE(forever.load());
        e.set();
        EXPECT_TRUE(e.wait(k_bound));
        EXPECT_EQ(manual, e.wait(0u));
    }
}

TEST(Event, TimedWaitRunsOut) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        Event e(manual, false);
        EXPECT_FALSE(e.wait(2u));
        EXPECT_EQ(0, vxtest::semWaiters(Sem(e)));
        // The event still works after a time-out.
        e.set();
        EXPECT_TRUE(e.wait(k_bound));
    }
}

TEST(Event, ManualSetReleasesEveryBlockedWaiter) {
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "untimed");
        Event e(true, false);
        Waiters waiters(e, 4, timed);
        ASSERT_TRUE(vxsupport::waitersReach(Sem(e), 4));
        e.set();
        ASSERT_TRUE(waiters.allEnded());
        EXPECT_EQ(4, waiters.setCount());
        // Later waits do not block until the reset.
        EXPECT_TRUE(e.wait(0u));
        e.reset();
        EXPECT_FALSE(e.wait(0u));
    }
}

TEST(Event, ManualSetAndResetAtOnceStillReleasesTheBlockedWaiters) {
    Event e(true, false);
    Waiters waiters(e, 3, true);
    ASSERT_TRUE(vxsupport::waitersReach(Sem(e), 3));
    e.set();
    e.reset();
    ASSERT_TRUE(waiters.allEnded());
    EXPECT_EQ(3, waiters.setCount());
    EXPECT_FALSE(e.wait(0u));
}

TEST(Event, AutoSetReleasesOneWaiterAtATime) {
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "untimed");
        Event e(false, false);
        Waiters waiters(e, 3, timed);
        ASSERT_TRUE(vxsupport::waitersReach(Sem(e), 3));
        for (int released = 1; released <= 3; ++released) {
            e.set();
            ASSERT_TRUE(vxsupport::eventually([&] { return waiters.returned() == released; }));
            // The others stay blocked: the set was consumed by one waiter.
            EXPECT_EQ(3 - released, vxtest::semWaiters(Sem(e)));
        }
        ASSERT_TRUE(waiters.allEnded());
        EXPECT_EQ(3, waiters.setCount());
        EXPECT_FALSE(e.wait(0u));
    }
}

// Two tasks hand a turn back and forth through two events; a lost wake-up shows as a wait that
// runs out, a doubled wake-up of an auto-reset event as a turn taken twice. A manual-reset event
// may release a waiter late: set stores the flag before it flushes and takes no lock, so its
// flush can meet a waiter that has already seen the flag, reset it and come back to wait. Such a
// waiter resets the event and tests its condition (here the turn) again after every wake-up.
void PingPong(bool manual, int cycles) {
    Event ping(manual, false);
    Event pong(manual, false);
    std::atomic<int> turn{0}; // even: the main task's turn, odd: the partner's
    std::atomic<int> failures{0};
    // True once the turn has the given parity or a failure has ended the run; false when a wait
    // ran out.
    auto waitForTurn = [&](Event& e, int parity) {
        for (;;) {
            if (!e.wait(k_bound)) {
                return false;
            }
            if (!manual) {
                return true;
            }
            e.reset();
            if (turn.load() % 2 == parity || failures != 0) {
                return true;
            }
        }
    };
    const TASK_ID partner = vxsupport::spawn("tPong", [&] {
        for (int i = 0; i < cycles && failures == 0; ++i) {
            if (!waitForTurn(ping, 1)) {
                ++failures;
                return;
            }
            if (turn.fetch_add(1) % 2 != 1) {
                ++failures;
            }
            pong.set();
        }
    });
    ASSERT_NE(TASK_ID_ERROR, partner);
    for (int i = 0; i < cycles && failures == 0; ++i) {
        if (turn.fetch_add(1) % 2 != 0) {
            ++failures;
        }
        ping.set();
        if (!waitForTurn(pong, 0)) {
            ++failures;
            break;
        }
    }
    if (failures != 0) {
        ping.set(); // let the partner run out
    }
    ASSERT_TRUE(vxsupport::ended(partner));
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(2 * cycles, turn.load());
}

TEST(Event, ManySetWaitCyclesBetweenTwoTasks) {
    PingPong(false, 2000);
    PingPong(true, 2000);
}

} // namespace
