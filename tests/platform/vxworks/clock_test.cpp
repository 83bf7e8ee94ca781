/*
 * Connects routines to the system clock and checks when they run and what a disconnection
 * guarantees. The fixture switches to manual mode, in which clockTick drives the routines and
 * exact counts can be expected; one test uses the real clock instead. Routines get a pointer to a
 * local struct as their argument, so a case has to disconnect them before that struct goes out of
 * scope. The harder cases disconnect from inside a routine, during a running call and under the
 * task lock.
 */
#include "VxTestSupport.h"

#include "semLib.h"
#include "sysLib.h"
#include "usrClock.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Counter {
    std::atomic<int> calls{0};
};

int countTick(_Vx_usr_arg_t counter) {
    reinterpret_cast<Counter*>(counter)->calls.fetch_add(1);
    return 0;
}

// The clock takes one generic routine type. The cast hides the real signature, so a routine passed
// here must be one that takes a single argument.
FUNCPTR asRoutine(int (*f)(_Vx_usr_arg_t)) {
    return reinterpret_cast<FUNCPTR>(f);
}
// Passes an object through the integer argument. Nothing keeps the object alive, so it must
// outlast the connection.
_Vx_usr_arg_t w(void* p) {
    return reinterpret_cast<_Vx_usr_arg_t>(p);
}

class ClockHook : public ::testing::Test {
protected:
    void SetUp() override { vxtest::clockManual(true); }
    void TearDown() override {
        // A routine left connected would go on receiving ticks with a pointer to a dead local.
        EXPECT_EQ(0u, vxtest::clockRoutines()); // each case disconnects what it connected
        vxtest::clockManual(false);
    }
};

} // namespace

TEST_F(ClockHook, EveryConnectedRoutineRunsOnEveryTickWithItsArgument) {
    Counter a, b;
    void* ha = usrClockConnect(asRoutine(countTick), w(&a));
    void* hb = usrClockConnect(asRoutine(countTick), w(&b));
    ASSERT_NE(nullptr, ha);
    ASSERT_NE(nullptr, hb);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(2u, vxtest::clockRoutines());

    vxtest::clockTick(3);
    EXPECT_EQ(3, a.calls.load()); // exact: manual mode keeps the real ticks out
    EXPECT_EQ(3, b.calls.load());

    EXPECT_EQ(OK, usrClockDisconnect(ha));
    // After one more tick the disconnected routine stays at 3 and the other moves on to 4.
    vxtest::clockTick();
    EXPECT_EQ(3, a.calls.load());
    EXPECT_EQ(4, b.calls.load());

    EXPECT_EQ(ERROR, usrClockDisconnect(ha)); // already gone
    EXPECT_EQ(ERROR, usrClockDisconnect(nullptr));
    // A null routine gives no handle, so there is nothing to disconnect for it.
    EXPECT_EQ(nullptr, usrClockConnect(nullptr, 0));
    EXPECT_EQ(OK, usrClockDisconnect(hb));
}

namespace {
struct SelfStopping {
    void* handle = nullptr;
    int calls = 0;
    STATUS disconnected = ERROR;
};
int stopAfterTwo(_Vx_usr_arg_t arg) {
    SelfStopping* s = reinterpret_cast<SelfStopping*>(arg);
    if (++s->calls == 2) {
        // Called from within the routine's own call, so the disconnection cannot wait for that
        // call to finish: it would wait for itself.
        s->disconnected = usrClockDisconnect(s->handle);
    }
    return 0;
}
} // namespace

TEST_F(ClockHook, ARoutineMayDisconnectItself) {
    SelfStopping s;
    Counter other;
    // The routine reads the handle from the struct. Manual mode guarantees that no tick comes
    // before this assignment.
    s.handle = usrClockConnect(asRoutine(stopAfterTwo), w(&s));
    void* ho = usrClockConnect(asRoutine(countTick), w(&other));
    vxtest::clockTick(5);
    // Five ticks were given, but the routine was gone after its second call.
    EXPECT_EQ(2, s.calls);
    EXPECT_EQ(OK, s.disconnected);
    EXPECT_EQ(5, other.calls.load()); // the others of the same tick still ran
    EXPECT_EQ(OK, usrClockDisconnect(ho));
}

namespace {
struct RealTicks {
    SEM_ID tick = nullptr;
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
};
int signalTick(_Vx_usr_arg_t arg) {
    RealTicks* r = reinterpret_cast<RealTicks*>(arg);
    r->inside = true;
    semGive(r->tick);
    // fetch_add answers the count before the addition, so 2 marks the third call.
    if (r->calls.fetch_add(1) == 2) {
        // Still running when the test disconnects after its third tick: the disconnection must
        // wait for this call. The pause only widens the window; nothing is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    r->inside = false;
    return 0;
}
} // namespace

TEST(ClockHookReal, TheRealClockTicksConnectedRoutines) {
    // This test has no fixture, so it selects the real clock itself.
    vxtest::clockManual(false);
    RealTicks r;
    r.tick = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    void* h = usrClockConnect(asRoutine(signalTick), w(&r));
    ASSERT_NE(nullptr, h);
    for (int i = 0; i < 3; ++i) {
        // A successful take stands for a tick that gave the semaphore; the bound turns a stopped
        // clock into a failure instead of a hang.
        EXPECT_EQ(OK, semTake(r.tick, vxsupport::kBoundTicks));
    }
    ASSERT_EQ(OK, usrClockDisconnect(h));
    EXPECT_FALSE(r.inside.load()); // no call is still running once disconnected
    const int calls = r.calls.load();
    // At least 3, since the real clock may tick again before the disconnection. Afterwards the
    // number no longer changes.
    EXPECT_GE(calls, 3);
    semDelete(r.tick);
}

namespace {
// A routine that, on the clock, gives a semaphore a task is blocked on while another task holds
// the task lock and disconnects it: what stopping a clock-driven timer does.
struct GiveUnderLock {
    SEM_ID sem = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    bool locked = false;
    std::atomic<bool> returned{false};
};
int giveWhenLocked(_Vx_usr_arg_t arg) {
    GiveUnderLock* g = reinterpret_cast<GiveUnderLock*>(arg);
    {
        std::unique_lock<std::mutex> lock(g->m);
        g->inside = true;
        g->cv.notify_all();
        // Waiting releases the mutex, so the stopping task can set the flag. The condition is
        // checked first, so a notification sent earlier is not missed.
        g->cv.wait(lock, [g] { return g->locked; });
    }
    semGive(g->sem); // a waiter: this needs the kernel that the disconnecting task holds
    // Set after the semaphore was given, so it is true only once the part that needs the kernel is
    // over.
    g->returned = true;
    return 0;
}

struct Thrower {
    std::atomic<int> calls{0};
};
int throwEveryTime(_Vx_usr_arg_t arg) {
    const int n = reinterpret_cast<Thrower*>(arg)->calls.fetch_add(1) + 1;
    // Odd calls throw a standard exception and even calls an int, so two ticks cover both forms of
    // the report.
    if (n % 2 == 0) {
        throw 7;
    }
    throw std::runtime_error("routine failed");
}
} // namespace

// Three tasks are brought into one fixed order: the taker blocks, the ticker enters the routine,
// and the stopper takes the task lock and disconnects. A disconnection that kept the kernel to
// itself while waiting would block semGive, and neither side could go on.
TEST_F(ClockHook, DisconnectUnderTheTaskLockWaitsForTheRoutineWithoutDeadlock) {
    GiveUnderLock g;
    g.sem = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    STATUS taken = ERROR;
    // The tasks use locals of this test by reference, so all three must have ended before it
    // returns.
    const TASK_ID taker = vxsupport::spawn("tTaker", [&] { taken = semTake(g.sem, vxsupport::kBoundTicks); });
    ASSERT_NE(TASK_ID_ERROR, taker);
    // Without a blocked waiter the semaphore could be given without waking a task, and the
    // critical case would not arise.
    ASSERT_TRUE(vxsupport::waitersReach(g.sem, 1));
    void* h = usrClockConnect(asRoutine(giveWhenLocked), w(&g));
    ASSERT_NE(nullptr, h);
    const TASK_ID ticker = vxsupport::spawn("tTicker", [] { vxtest::clockTick(); });
    ASSERT_NE(TASK_ID_ERROR, ticker);
    STATUS disconnected = ERROR;
    bool returnedFirst = false;
    const TASK_ID stopper = vxsupport::spawn("tStopper", [&] {
        {
            std::unique_lock<std::mutex> lock(g.m);
            g.cv.wait(lock, [&] { return g.inside; });
        }
        // The lock is taken before the routine is let go, so its semGive is sure to run while this
        // task holds the lock.
        taskLock();
        {
            std::lock_guard<std::mutex> lock(g.m);
            g.locked = true;
            g.cv.notify_all();
        }
        disconnected = usrClockDisconnect(h);
        // Read straight after the disconnection and before unlocking; later the routine might have
        // returned anyway and hidden a missing wait.
        returnedFirst = g.returned.load();
        taskUnlock();
    });
    ASSERT_NE(TASK_ID_ERROR, stopper);
    ASSERT_TRUE(vxsupport::ended(stopper));
    ASSERT_TRUE(vxsupport::ended(ticker));
    ASSERT_TRUE(vxsupport::ended(taker));
    EXPECT_EQ(OK, disconnected);
    EXPECT_TRUE(returnedFirst); // the call in flight had returned
    EXPECT_EQ(OK, taken);
    semDelete(g.sem);
}

TEST_F(ClockHook, AThrowingRoutineIsReportedAndLaterTicksStillRun) {
    // In place before the ticks, so that both reports are captured.
    vxtest::ConsoleCapture console;
    Thrower thrower;
    Counter after;
    void* ht = usrClockConnect(asRoutine(throwEveryTime), w(&thrower));
    void* ha = usrClockConnect(asRoutine(countTick), w(&after));
    vxtest::clockTick(2);
    EXPECT_EQ(2, thrower.calls.load());
    EXPECT_EQ(2, after.calls.load()); // the routines behind it ran on both ticks
    const std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("clock hook routine: routine failed\n")) << text;
    EXPECT_NE(std::string::npos, text.find("clock hook routine: an exception of unknown type\n")) << text;
    // Throwing does not disconnect a routine: it ran on both ticks and its handle is still valid
    // here.
    EXPECT_EQ(OK, usrClockDisconnect(ht));
    EXPECT_EQ(OK, usrClockDisconnect(ha));
}
