#include "zu/vor/osdep/IntervalTimer.h"

#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/IntervalTimerTest.h"
#include "zu/vor/osdep/Thread.h"

#include "sysLib.h"
#include "taskLib.h"
#include "usrClock.h"

#include <atomic>
#include <exception>

namespace zu {
namespace vor {
namespace osdep {

namespace {

const char* const k_File = "zu/vor/osdep/IntervalTimer";
const char* const k_DEFAULT_THREAD_NAME = "Unnamed zu::vor::osdep::IntervalTimer";
constexpr std::uint32_t k_ThreadStackSize = 32768;

std::atomic<SleepRoutine> sleepRoutine{nullptr};

// Calls proc; an exception must not end the clock hook or the periodic thread.
void CallProc(IntervalTimer& timer, std::uint32_t elapsed) noexcept {
    try {
        timer.proc(elapsed);
    } catch (const std::exception& e) {
        ReportUnexpectedException(&e, k_File, static_cast<std::uint32_t>(__LINE__));
    } catch (...) {
        OutputDebugStringFormatted("%s", "Unexpected exception of unknown type caught in an interval timer");
    }
}

// Rounded up, so that a sleep is never shorter than asked; clamped to the kernel's range.
int MillisecondsToTicks(std::uint32_t milliseconds) noexcept {
    const std::uint64_t rate = static_cast<std::uint64_t>(sysClkRateGet());
    const std::uint64_t ticks = (static_cast<std::uint64_t>(milliseconds) * rate + 999u) / 1000u;
    return ticks > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ticks);
}

std::uint32_t Low32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}

} // namespace

// The periodic thread of a thread-mode timer: calls proc on a grid of deadlines one period
// apart from its start, skipping the deadlines that a late call has passed.
class IntervalTimer::PeriodicThread : public Thread, public Noncopyable {
public:
    PeriodicThread(std::uint32_t period, IntervalTimer& timer, CallQPC& clock, std::uint32_t& missed)
        : m_period(period), m_missed(missed), m_timer(timer), m_clock(clock) {}

    // Returns after the current sleep and at most one more call of proc.
    ~PeriodicThread() override {
        m_running.store(false);
        join();
    }

    int proc() override {
        std::uint32_t elapsed = m_period * 1000u; // the first call reports one whole period
        std::uint32_t deadline = Low32(m_clock.getTime(CallQPC::k_MILLI));
        m_timer.resetStamp();
        while (m_running.load()) {
            CallProc(m_timer, elapsed);
            const std::uint32_t now = Low32(m_clock.getTime(CallQPC::k_MILLI));
            std::int32_t late = static_cast<std::int32_t>(now - deadline);
            if (late < 0) {
                late = 0;
            }
            const std::uint32_t skipped = static_cast<std::uint32_t>(late) / m_period;
            m_missed += skipped;
            // The first deadline of the grid that lies after now.
            deadline += (skipped + 1u) * m_period;
            Sleep(deadline - now);
            elapsed = m_timer.resetStamp();
        }
        return 0;
    }

private:
    const std::uint32_t m_period;
    std::uint32_t& m_missed;
    IntervalTimer& m_timer;
    CallQPC& m_clock;
    std::atomic<bool> m_running{true};
};

struct IntervalTimer::ClockHook {
    // Connected to the system clock for a clock-hook timer: on every tick one counter read, one
    // subtraction and one division, and proc once the interval has passed.
    static int VxWorksTicProc(_Vx_usr_arg_t argument) {
        IntervalTimer& timer = *reinterpret_cast<IntervalTimer*>(argument);
        const std::uint32_t elapsed = Low32(timer.m_clock.getTime(CallQPC::k_MICRO)) - timer.m_stamp;
        if (elapsed / 1000u >= timer.m_interval) {
            CallProc(timer, timer.resetStamp());
        }
        return 0;
    }
};

IntervalTimer::IntervalTimer(std::uint32_t intervalMs, IntervalTimerMode mode, const char* name)
    : m_interval(intervalMs), m_name(name) {
    switch (mode) {
    case 0:
    case 2:
        m_lowLevel = true;
        break;
    case 1:
    case 3:
        m_lowLevel = false;
        break;
    default:
        throw exception::InvalidArgument2("Invalid IntervalTimerMode", k_File, 90u);
    }
    if (intervalMs < (m_lowLevel ? 10u : 1u)) {
        throw exception::InvalidArgument2(
            "interval cannot be less than 10 milliseconds for low-level and 1 millisecond for thread/sleep",
            k_File, 310u);
    }
    resetStamp();
}

IntervalTimer::~IntervalTimer() = default;

std::uint32_t IntervalTimer::resetStamp() noexcept {
    const std::uint32_t now = Low32(m_clock.getTime(CallQPC::k_MICRO));
    const std::uint32_t elapsed = now - m_stamp;
    m_stamp = now;
    return elapsed;
}

void IntervalTimer::start() {
    if (m_handle != nullptr) {
        return;
    }
    // Reset before the hook or the thread exists, so that only they write the stamp from now on
    // and the hook never measures from a stale stamp.
    resetStamp();
    if (m_lowLevel) {
        m_handle = usrClockConnect(reinterpret_cast<FUNCPTR>(&ClockHook::VxWorksTicProc),
                                   reinterpret_cast<_Vx_usr_arg_t>(this));
        return;
    }
    PeriodicThread* thread = new PeriodicThread(m_interval, *this, m_clock, m_missed);
    try {
        thread->start(m_name.empty() ? k_DEFAULT_THREAD_NAME : m_name.c_str(), k_ThreadStackSize);
    } catch (...) {
        delete thread; // a thread that never started is joined at once
        throw;
    }
    m_handle = thread;
}

void IntervalTimer::stop() {
    if (m_handle == nullptr) {
        return;
    }
    if (m_lowLevel) {
        usrClockDisconnect(m_handle);
    } else {
        delete static_cast<PeriodicThread*>(m_handle);
    }
    m_handle = nullptr;
}

void Sleep(std::uint32_t milliseconds) {
    const SleepRoutine routine = sleepRoutine.load();
    if (routine != nullptr) {
        routine(milliseconds);
        return;
    }
    taskDelay(MillisecondsToTicks(milliseconds));
}

void SetSleepRoutineForTests(SleepRoutine routine) noexcept {
    sleepRoutine.store(routine);
}

int SleepTicksForTests(std::uint32_t milliseconds) noexcept {
    return MillisecondsToTicks(milliseconds);
}

} // namespace osdep
} // namespace vor
} // namespace zu
