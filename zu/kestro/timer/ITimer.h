// The interfaces through which users hold their timers. Every operation runs on the message
// thread; a timer is made by its queue's newPulseTimer or newOneShotTimer with one reference held
// by the caller.
#pragma once

#include "zu/kestro/timer/Interface.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/RelTime.h"

namespace zu {
namespace kestro {
namespace timer {

class ITimer : public Interface {
public:
    // Arms a stopped timer; throws InvalidOperation once the timer's queue has died, and
    // BoundExceeded2 when a bounded queue is full (the timer then stays stopped).
    virtual void start() = 0;
    // Takes a started timer out of its queue; nothing for a stopped one.
    virtual void stop() = 0;
    virtual bool isStarted() const = 0;
    // When the timer fires next (for a stopped one: when it would have).
    virtual const vor::AbsTime& timeToFire() const = 0;

protected:
    ~ITimer() override = default;
};

// Alternates between a duration, at whose end call_1 is called, and the rest of the period, at
// whose end call_2 is called.
class IPulseTimer : public virtual ITimer {
public:
    // Both throw InvalidArgument2 and change nothing when the period would not be above 0 or
    // below the duration, or the duration below 0.
    virtual void setPeriod(const vor::RelTime& period) = 0;
    virtual void setDuration(const vor::RelTime& duration) = 0;

protected:
    ~IPulseTimer() override = default;
};

// Calls call_1 once, at an absolute time, and stops itself first.
class IOneShotTimer : public virtual ITimer {
public:
    virtual void setTimeToFire(const vor::AbsTime& time) = 0;

protected:
    ~IOneShotTimer() override = default;
};

} // namespace timer
} // namespace kestro
} // namespace zu
