#include "zu/kestro/timer/OneShotTimerImpl.h"

namespace zu {
namespace kestro {
namespace timer {

OneShotTimerImpl::OneShotTimerImpl(TimerQ* queue, bool start, const vor::AbsTime& timeToFire,
                                   callable1* callback)
    : TimerImpl(queue, start, timeToFire, callback) {}

void OneShotTimerImpl::fire() {
    // Stopped before the callback, which may start the timer again.
    stop();
    callback()->call_1();
}

void OneShotTimerImpl::setTimeToFire(const vor::AbsTime& time) {
    reschedule(time);
}

} // namespace timer
} // namespace kestro
} // namespace zu
