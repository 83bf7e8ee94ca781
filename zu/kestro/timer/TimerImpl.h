// What the pulse and one-shot timers share: the callback, the queue, the started flag and the
// fire time, and the arming, stopping and rescheduling of the timer in its queue.
//
// Threads: the message thread only; the reference count is not atomic.
#pragma once

#include "zu/kestro/RefCounted.h"
#include "zu/kestro/timer/Callable.h"
#include "zu/kestro/timer/ITimer.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/Noncopyable.h"

namespace zu {
namespace kestro {
namespace timer {

class TimerImpl : public RefCounted, public vor::Noncopyable, public virtual ITimer {
public:
    // Detaches the timer (stops it, unregisters it) and releases the callback.
    ~TimerImpl() override;

    const vor::AbsTime& timeToFire() const override { return m_fireTime; }
    // Called by the queue when the fire time is due: removes or re-inserts the timer and calls
    // the callback.
    virtual void fire() = 0;
    bool isStarted() const override { return m_started; }
    void start() override;
    void stop() override;
    void addRef() override;
    void release() override;

    // Stores a fire time without touching the queue: the queue's clock correction moves its keys
    // itself.
    void storeTimeToFire(const vor::AbsTime& time) noexcept { m_fireTime = time; }
    // Stops the timer, unregisters it, forgets the queue and releases the callback. Afterwards
    // stop() does nothing and start() throws InvalidOperation.
    void detach() noexcept;

protected:
    // Owns the callback from here on: a failed construction releases it. Throws
    // InvalidArgument2 for a null callback or queue, and what arming throws when start is set.
    TimerImpl(TimerQ* queue, bool start, const vor::AbsTime& timeToFire, callable1* callback);

    // Sets the fire time before start() arms the timer.
    virtual void setInitialTimeToFire() = 0;

    // Takes a started timer out of the queue, stores the time and puts it back behind the timers
    // due at the same time. A stopped timer only stores the time. When putting it back fails the
    // timer is left stopped.
    void reschedule(const vor::AbsTime& time);

    callable1* callback() const noexcept { return m_callback; }

private:
    // Marks the timer started and queues it; a refused insert leaves it stopped.
    void arm();
    void releaseCallback() noexcept;
    TimerQ::Iface& queue() const noexcept { return *m_queue->get(); }

    callable1* m_callback; // owned
    TimerQ* m_queue;       // null once detached
    bool m_started = false;
    vor::AbsTime m_fireTime;
};

} // namespace timer
} // namespace kestro
} // namespace zu
