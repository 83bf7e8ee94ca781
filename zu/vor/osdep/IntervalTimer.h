// A timer that calls a subclass's proc at a fixed interval, from the system clock hook or from a
// periodic thread of its own; and the millisecond sleep.
#pragma once

#include "zu/vor/Noncopyable.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/SystemClock.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// 0 and 2: the clock hook (at least 10 ms); 1 and 3: a periodic thread (at least 1 ms). The
// modes of each pair behave alike; any other value is refused.
using IntervalTimerMode = std::int32_t;

class IntervalTimer : public Noncopyable {
public:
    // Built stopped. Throws InvalidArgument2 (file "zu/vor/osdep/IntervalTimer") for a mode
    // outside 0-3 (line 90), tested first, and for an interval below the mode's least (line 310).
    IntervalTimer(std::uint32_t intervalMs, IntervalTimerMode mode, const char* name);
    // Frees the name only: the owner stops the timer first.
    virtual ~IntervalTimer();

    // Starts a stopped timer; does nothing while it runs. In a thread mode the thread is named
    // after the timer, or "Unnamed zu::vor::osdep::IntervalTimer" when the name is empty, with a
    // stack of 32768 bytes; when it cannot be started the thread's PosixError passes on and the
    // timer stays stopped.
    void start();
    // Stops a running timer; does nothing while it is stopped. A thread timer's stop returns after
    // the thread's current sleep and at most one more call of proc. Not from within proc.
    void stop();

    // Called once per interval with the microseconds since the previous call (modulo 2^32). In
    // the clock-hook modes it runs inside the clock hook: short, and never blocking. An
    // exception that leaves it is reported and the timer goes on.
    virtual void proc(std::uint32_t elapsedMicroseconds) = 0;

    // Whole periods the periodic thread skipped because a call ran late. Read it from proc or
    // after stop.
    std::uint32_t getMissedCount() const noexcept { return m_missed; }

private:
    class PeriodicThread;
    struct ClockHook;

    // The microseconds since the previous stamp (modulo 2^32); the stamp becomes now.
    std::uint32_t resetStamp() noexcept;

    CallQPC m_clock;
    std::uint32_t m_interval;
    std::uint32_t m_stamp = 0;  // microseconds, low 32 bits, at the last call or reset
    std::uint32_t m_missed = 0; // written only by the running hook or thread
    void* m_handle = nullptr;   // the clock-hook handle or the PeriodicThread; null when stopped
    NarrowString m_name;
    bool m_lowLevel = false;
};

// Suspends the calling task for at least that many milliseconds, in whole system clock ticks
// (a remainder counts as a tick); 0 only yields.
void Sleep(std::uint32_t milliseconds);

} // namespace osdep
} // namespace vor
} // namespace zu
