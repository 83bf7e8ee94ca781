// The system clock rate and the board's clock hook.
//
// usrClockConnect starts, on first use, a thread that ticks sysClkRateGet() times a second and
// calls every connected routine on each tick. Tests switch the real ticks off (manual mode)
// and drive the routines themselves. The routines are called with the clock's mutex held, so
// usrClockDisconnect returns only when the routine is no longer running.
#include "vxInternal.h"

#include "sysLib.h"
#include "usrClock.h"
#include "vxworksTest.h"

#include <thread>
#include <vector>

namespace zuvx {
namespace {

struct Routine {
    std::uintptr_t handle;
    FUNCPTR routine; // null once disconnected during a dispatch
    _Vx_usr_arg_t arg;
};

struct Clock {
    std::recursive_mutex m;
    std::vector<Routine> routines;
    bool dispatching = false;
    bool started = false;
    std::uintptr_t nextHandle = 1;
    bool manual = false;
};

Clock& theClock() {
    static Clock* c = new Clock;
    return *c;
}

// One tick. The real ticker's ticks are dropped in manual mode; the test is checked under the
// lock, so once clockManual(true) has returned no real tick runs a routine.
void dispatch(Clock& c, bool real) {
    std::lock_guard<std::recursive_mutex> lock(c.m);
    if (c.dispatching || (real && c.manual)) {
        return; // a routine that drives the clock itself, or manual mode
    }
    c.dispatching = true;
    // By index: a routine may connect or disconnect routines.
    for (std::size_t i = 0; i < c.routines.size(); ++i) {
        const Routine r = c.routines[i];
        if (r.routine != nullptr) {
            r.routine(r.arg);
        }
    }
    c.dispatching = false;
    std::vector<Routine> kept;
    for (const Routine& r : c.routines) {
        if (r.routine != nullptr) {
            kept.push_back(r);
        }
    }
    c.routines.swap(kept);
}

void tickerMain() {
    Clock& c = theClock();
    const auto period = std::chrono::microseconds(1000000 / kClockRate);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += period;
        std::this_thread::sleep_until(next);
        const auto now = std::chrono::steady_clock::now();
        if (now - next > 10 * period) {
            next = now; // fell far behind (a stopped process): no burst of ticks
        }
        dispatch(c, true);
    }
}

} // namespace
} // namespace zuvx

using namespace zuvx;

extern "C" {

int sysClkRateGet(void) {
    return kClockRate;
}

void* usrClockConnect(FUNCPTR routine, _Vx_usr_arg_t arg) {
    if (routine == nullptr) {
        return nullptr;
    }
    Clock& c = theClock();
    std::lock_guard<std::recursive_mutex> lock(c.m);
    if (!c.started) {
        try {
            std::thread(tickerMain).detach();
        } catch (...) {
            return nullptr; // no thread, no ticks: the routine is not connected
        }
        c.started = true;
    }
    const std::uintptr_t handle = c.nextHandle++;
    c.routines.push_back(Routine{handle, routine, arg});
    return reinterpret_cast<void*>(handle);
}

STATUS usrClockDisconnect(void* handle) {
    Clock& c = theClock();
    std::lock_guard<std::recursive_mutex> lock(c.m);
    for (auto it = c.routines.begin(); it != c.routines.end(); ++it) {
        if (it->routine != nullptr && it->handle == reinterpret_cast<std::uintptr_t>(handle)) {
            if (c.dispatching) {
                it->routine = nullptr; // removed once the dispatch is over
            } else {
                c.routines.erase(it);
            }
            return OK;
        }
    }
    return ERROR;
}

} // extern "C"

namespace vxtest {

void clockManual(bool manual) {
    Clock& c = theClock();
    std::lock_guard<std::recursive_mutex> lock(c.m);
    c.manual = manual;
}

void clockTick(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        dispatch(theClock(), false);
    }
}

std::size_t clockRoutines() {
    Clock& c = theClock();
    std::lock_guard<std::recursive_mutex> lock(c.m);
    std::size_t n = 0;
    for (const Routine& r : c.routines) {
        n += r.routine != nullptr ? 1 : 0;
    }
    return n;
}

} // namespace vxtest
