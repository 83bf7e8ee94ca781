// A pulse timer: call_1 at the end of each duration, call_2 at the end of the rest of each period.
// Each phase is measured from the moment the previous edge actually fired.
#pragma once

#include "zu/kestro/timer/TimerImpl.h"
#include "zu/vor/RelTime.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace timer {

class PulseTimerImpl : public TimerImpl, public IPulseTimer {
public:
    // The first edge (call_1) is due one duration from now. Throws InvalidArgument2 ("Period")
    // when period is not above 0 or below duration; the timer is then gone (stopped,
    // unregistered, its callback released).
    PulseTimerImpl(TimerQ* queue, bool start, callable2* callback, const vor::RelTime& period,
                   const vor::RelTime& duration);

    void fire() override;
    void setPeriod(const vor::RelTime& period) override;
    void setDuration(const vor::RelTime& duration) override;

protected:
    void setInitialTimeToFire() override;

private:
    callable2& pulseCallback() const noexcept { return *static_cast<callable2*>(callback()); }

    vor::RelTime m_remainder; // period minus duration
    std::int32_t m_phase;     // 1: waiting out a duration; 0: waiting out the remainder
    vor::RelTime m_duration;
};

} // namespace timer
} // namespace kestro
} // namespace zu
