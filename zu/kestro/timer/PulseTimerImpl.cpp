#include "zu/kestro/timer/PulseTimerImpl.h"

#include "zu/vor/Exception.h"

namespace zu {
namespace kestro {
namespace timer {

namespace {
const char* const k_File = "zu/kestro/timer/PulseTimerImpl";
}

PulseTimerImpl::PulseTimerImpl(TimerQ* queue, bool start, callable2* callback, const vor::RelTime& period,
                               const vor::RelTime& duration)
    : TimerImpl(queue, start, now() + duration, callback), m_remainder(period - duration), m_phase(1),
      m_duration(duration) {
    if (period < duration || !(period > 0)) {
        // The base's destructor stops and unregisters the timer and releases the callback.
        throw vor::exception::InvalidArgument2("Period", k_File, 37u);
    }
}

void PulseTimerImpl::fire() {
    // Since the period is above 0, at least one of the two lengths is not zero: a zero length
    // goes straight on to the next edge, and the loop ends after two edges at most.
    std::int32_t phase = m_phase;
    for (;;) {
        if (phase == 1) {
            pulseCallback().call_1();
            if (!m_remainder.isZero()) {
                m_phase = 0;
                reschedule(now() + m_remainder);
                return;
            }
            phase = 0;
        } else {
            pulseCallback().call_2();
            if (!m_duration.isZero()) {
                m_phase = 1;
                reschedule(now() + m_duration);
                return;
            }
            phase = 1;
        }
    }
}

void PulseTimerImpl::setDuration(const vor::RelTime& duration) {
    const vor::RelTime delta = duration - m_duration;
    if (duration < 0 || delta > m_remainder) {
        throw vor::exception::InvalidArgument2("Duration", k_File, 69u);
    }
    // The period stays: what the duration gains, the remainder loses. A pending end of a
    // duration moves with it. The lengths change only once the reschedule has succeeded.
    if (m_phase == 1) {
        reschedule(timeToFire() + delta);
    }
    m_remainder = m_remainder - delta;
    m_duration = duration;
}

void PulseTimerImpl::setPeriod(const vor::RelTime& period) {
    const vor::RelTime remainder = period - m_duration;
    if (remainder < 0 || !(period > 0)) {
        throw vor::exception::InvalidArgument2("Period", k_File, 59u);
    }
    // A pending end of the remainder moves by the change of the period.
    if (m_phase == 0) {
        reschedule(timeToFire() + remainder - m_remainder);
    }
    m_remainder = remainder;
}

void PulseTimerImpl::setInitialTimeToFire() {
    reschedule(now() + m_duration);
}

} // namespace timer
} // namespace kestro
} // namespace zu
