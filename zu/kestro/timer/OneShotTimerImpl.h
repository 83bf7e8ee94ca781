// A one-shot timer: stops itself and calls call_1 once its fire time is due.
#pragma once

#include "zu/kestro/timer/TimerImpl.h"

namespace zu {
namespace kestro {
namespace timer {

class OneShotTimerImpl : public TimerImpl, public IOneShotTimer {
public:
    OneShotTimerImpl(TimerQ* queue, bool start, const vor::AbsTime& timeToFire, callable1* callback);

    void fire() override;
    void setTimeToFire(const vor::AbsTime& time) override;

protected:
    // start() arms the timer at its stored time, even a past one.
    void setInitialTimeToFire() override {}
};

} // namespace timer
} // namespace kestro
} // namespace zu
