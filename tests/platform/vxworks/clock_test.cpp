#include "VxTestSupport.h"

#include "semLib.h"
#include "sysLib.h"
#include "usrClock.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

struct Counter {
    std::atomic<int> calls{0};
};

int countTick(_Vx_usr_arg_t counter) {
    reinterpret_cast<Counter*>(counter)->calls.fetch_add(1);
    return 0;
}

FUNCPTR asRoutine(int (*f)(_Vx_usr_arg_t)) {
    return reinterpret_cast<FUNCPTR>(f);
}
_Vx_usr_arg_t w(void* p) {
    return reinterpret_cast<_Vx_usr_arg_t>(p);
}

class ClockHook : public ::testing::Test {
protected:
    void SetUp() override { vxtest::clockManual(true); }
    void TearDown() override {
        EXPECT_EQ(0u, vxtest::clockRoutines()); // each case disconnects what it connected
        vxtest::clockManual(false);
    }
};

} // namespace

TEST(SystemClock, RateIsFixed) {
    EXPECT_EQ(100, sysClkRateGet());
}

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
    vxtest::clockTick();
    EXPECT_EQ(3, a.calls.load());
    EXPECT_EQ(4, b.calls.load());

    EXPECT_EQ(ERROR, usrClockDisconnect(ha)); // already gone
    EXPECT_EQ(ERROR, usrClockDisconnect(nullptr));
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
        s->disconnected = usrClockDisconnect(s->handle);
    }
    return 0;
}
} // namespace

TEST_F(ClockHook, ARoutineMayDisconnectItself) {
    SelfStopping s;
    Counter other;
    s.handle = usrClockConnect(asRoutine(stopAfterTwo), w(&s));
    void* ho = usrClockConnect(asRoutine(countTick), w(&other));
    vxtest::clockTick(5);
    EXPECT_EQ(2, s.calls);
    EXPECT_EQ(OK, s.disconnected);
    EXPECT_EQ(5, other.calls.load()); // the others of the same tick still ran
    EXPECT_EQ(OK, usrClockDisconnect(ho));
}

namespace {
struct RealTicks {
    SEM_ID tick = nullptr;
    std::atomic<bool> inside{false};
};
int signalTick(_Vx_usr_arg_t arg) {
    RealTicks* r = reinterpret_cast<RealTicks*>(arg);
    r->inside = true;
    semGive(r->tick);
    r->inside = false;
    return 0;
}
} // namespace

TEST(ClockHookReal, TheRealClockTicksConnectedRoutines) {
    vxtest::clockManual(false);
    RealTicks r;
    r.tick = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
    void* h = usrClockConnect(asRoutine(signalTick), w(&r));
    ASSERT_NE(nullptr, h);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(OK, semTake(r.tick, vxsupport::kBoundTicks));
    }
    ASSERT_EQ(OK, usrClockDisconnect(h));
    EXPECT_FALSE(r.inside.load()); // no call is still running once disconnected
    semDelete(r.tick);
}
