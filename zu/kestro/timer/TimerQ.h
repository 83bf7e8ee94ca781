// The engine's timer queue as its users see it: the handle they hold and pass by reference when
// they create timers, and the queue's interface behind it.
//
// Threads: the queue and its timers are used on the message thread only (creation, start, stop,
// the setters, the callbacks and the release of the handle), and take no lock of their own.
#pragma once

#include "zu/kestro/timer/Callable.h"
#include "zu/kestro/timer/ITimer.h"
#include "zu/kestro/timer/Interface.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/RelTime.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {
class CriticalSection;
} // namespace osdep
} // namespace vor

namespace kestro {
namespace message {
class IQueueFactory;
} // namespace message

namespace timer {

class TimerImpl;

// The period kind of a time-of-day timer, which has no implementation.
using period_t = std::int32_t;

// The clock of every timer: the wall clock.
vor::AbsTime now();

class TimerQ {
public:
    class Iface;
    class Impl;

    // A new queue whose ticker is registered as a receiver on the factory's queue queueId and
    // posts one tick per resolution (rounded to whole milliseconds) to it while the queue holds
    // a timer; the ticks are delivered by whoever processes that queue. bound is the greatest
    // number of queued timers (0: none); lock, when given, is held during each firing pass.
    // A resolution that rounds to 0 ms throws the interval timer's InvalidArgument2.
    static TimerQ create(message::IQueueFactory* factory, std::uint32_t queueId,
                         const vor::RelTime& resolution, std::uint32_t bound,
                         vor::osdep::CriticalSection* lock);

    // Adopts one reference that the caller holds.
    explicit TimerQ(Iface* iface) noexcept : m_iface(iface) {}
    // Gives up the handle's reference.
    ~TimerQ() { release(); }

    // Timers keep the address of the handle they were made with: it is neither copied nor moved,
    // and it outlives them.
    TimerQ(const TimerQ&) = delete;
    TimerQ& operator=(const TimerQ&) = delete;

    Iface* operator->() const noexcept { return m_iface; }
    Iface* get() const noexcept { return m_iface; }

    // Gives up the handle's reference now; the queue dies with its last reference and detaches
    // its timers. Afterwards the handle is empty.
    void release() noexcept;

private:
    Iface* m_iface;
};

class TimerQ::Iface : public Interface {
public:
    virtual std::uint32_t getBound() const = 0;
    // The number of started timers waiting in the queue.
    virtual std::uint32_t size() const = 0;
    // The resolution.
    virtual vor::RelTime getPollRate() const = 0;

    // Used by the timers when they are armed, stopped or rescheduled. insert throws
    // BoundExceeded2 ("Timer queue") when a bound is set and reached.
    virtual void insert(TimerImpl* timer) = 0;
    virtual void remove(TimerImpl* timer) = 0;

    // New timers on the queue of the handle given (this queue's), with one reference held by
    // the caller. The timer owns the callback from the call on: a failed creation releases it.
    virtual IPulseTimer* newPulseTimer(TimerQ& queue, callable2* callback, const vor::RelTime& period,
                                       const vor::RelTime& duration, bool start) = 0;
    virtual IOneShotTimer* newOneShotTimer(TimerQ& queue, callable1* callback, const vor::AbsTime& timeToFire,
                                           bool start) = 0;
    // Not implemented: always throws NotImplemented; the callback stays the caller's.
    virtual ITimer* newTimeOfTimer(TimerQ& queue, callable2* callback, const vor::RelTime& period,
                                   const vor::RelTime& duration, period_t kind, bool start, bool repeat) = 0;

    // Every live timer made on the queue registers itself, so that a dying queue can detach it.
    virtual void registerTimer(TimerImpl* timer) = 0;
    virtual void unregisterTimer(TimerImpl* timer) = 0;
    // Detaches every registered timer: each stops, unregisters and releases its callback.
    virtual void timerQueueIsDying() = 0;

protected:
    ~Iface() override = default;
};

} // namespace timer
} // namespace kestro
} // namespace zu
