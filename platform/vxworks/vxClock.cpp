// The system clock rate and the board's clock hook.
//
// usrClockConnect starts, on first use, a thread that ticks sysClkRateGet() times a second and
// calls every connected routine on each tick. Tests switch the real ticks off (manual mode)
// and drive the routines themselves.
//
// The routines run outside the clock's mutex: on the controller the hook runs at interrupt
// level and never waits for a task, so a routine that gives a semaphore must not be held up by
// a task that holds the task lock and connects or disconnects. usrClockDisconnect returns only
// once a call of the routine in flight has returned, unless the routine itself is the caller;
// while it waits it gives up the task lock, as a task that blocks does. A routine that throws
// is reported on the console and the tick goes on.
#include "vxInternal.h"

#include "sysLib.h"
#include "usrClock.h"
#include "vxworksTest.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace zuvx {
namespace {

struct Routine {
    std::uintptr_t handle;
    FUNCPTR routine; // null once disconnected during a dispatch
    _Vx_usr_arg_t arg;
};

// The mutex guards every member; `called` changes under it and is waited for on `returned`.
struct Clock {
    std::mutex m;
    std::condition_variable returned;
    std::vector<Routine> routines;
    bool dispatching = false;
    std::thread::id dispatcher; // the thread of the dispatch under way
    std::uintptr_t called = 0;  // the handle whose routine is running, 0 for none
    bool started = false;
    std::uintptr_t nextHandle = 1;
    bool manual = false;
};

Clock& theClock() {
    static Clock* c = new Clock;
    return *c;
}

void callRoutine(const Routine& r) noexcept {
    try {
        r.routine(r.arg);
    } catch (const std::exception& e) {
        consoleReport("clock hook routine", e.what());
    } catch (...) {
        consoleReport("clock hook routine", "an exception of unknown type");
    }
}

// One tick. The real ticker's ticks are dropped in manual mode; the test is made under the
// lock, so once clockManual(true) has returned no real tick starts a routine.
void dispatch(Clock& c, bool real) {
    std::unique_lock<std::mutex> lock(c.m);
    if (c.dispatching || (real && c.manual)) {
        return; // a routine that drives the clock itself, a tick under way, or manual mode
    }
    c.dispatching = true;
    c.dispatcher = std::this_thread::get_id();
    // The dispatch is over on every way out, or every later tick would be dropped.
    struct Over {
        Clock& c;
        std::unique_lock<std::mutex>& lock;
        ~Over() {
            if (!lock.owns_lock()) {
                lock.lock();
            }
            c.routines.erase(std::remove_if(c.routines.begin(), c.routines.end(),
                                            [](const Routine& r) { return r.routine == nullptr; }),
                             c.routines.end());
            c.called = 0;
            c.dispatching = false;
            c.dispatcher = std::thread::id();
            c.returned.notify_all();
        }
    } over{c, lock};
    // By index: a routine may connect or disconnect routines.
    for (std::size_t i = 0; i < c.routines.size(); ++i) {
        const Routine r = c.routines[i];
        if (r.routine == nullptr) {
            continue;
        }
        c.called = r.handle;
        lock.unlock();
        callRoutine(r);
        lock.lock();
        c.called = 0;
        c.returned.notify_all();
    }
}

void tickerMain() noexcept {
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
        try {
            dispatch(c, true);
        } catch (const std::exception& e) {
            consoleReport("clock hook", e.what());
        }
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
    std::lock_guard<std::mutex> lock(c.m);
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
    const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(handle);
    std::unique_lock<std::mutex> lock(c.m);
    bool found = false;
    for (auto it = c.routines.begin(); it != c.routines.end(); ++it) {
        if (it->routine != nullptr && it->handle == h) {
            if (c.dispatching) {
                it->routine = nullptr; // removed once the dispatch is over
            } else {
                c.routines.erase(it);
            }
            found = true;
            break;
        }
    }
    if (!found) {
        return ERROR;
    }
    if (c.called == h && c.dispatcher != std::this_thread::get_id()) {
        // The routine is running on the clock: wait for it without the task lock, which the
        // routine may need for a give.
        lock.unlock();
        TaskRec* self = currentTask();
        const int depth = kernelReleaseAll(self);
        lock.lock();
        c.returned.wait(lock, [&] { return c.called != h; });
        lock.unlock();
        kernelReacquire(self, depth);
    }
    return OK;
}

} // extern "C"

namespace vxtest {

void clockManual(bool manual) {
    Clock& c = theClock();
    std::lock_guard<std::mutex> lock(c.m);
    c.manual = manual;
}

void clockTick(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        dispatch(theClock(), false);
    }
}

std::size_t clockRoutines() {
    Clock& c = theClock();
    std::lock_guard<std::mutex> lock(c.m);
    std::size_t n = 0;
    for (const Routine& r : c.routines) {
        n += r.routine != nullptr ? 1 : 0;
    }
    return n;
}

} // namespace vxtest
