// The timer queue: the started timers ordered by fire time, fired on the message thread by one
// pass per tick.
//
// Threads: every operation runs on the message thread. Only the firing pass takes the optional
// lock; the tick thread only posts ticks and never touches the timers.
#pragma once

#include "zu/kestro/RefCounted.h"
#include "zu/kestro/timer/Ticker.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/RelTime.h"

#include <cstdint>
#include <list>
#include <map>

namespace zu {
namespace kestro {
namespace timer {

class TimerQ::Impl : public RefCounted, public TimerQ::Iface {
public:
    // One reference, held by the creator. The ticker registers on the factory's queue queueId;
    // the tick thread starts with the first queued timer.
    Impl(message::IQueueFactory& factory, std::uint32_t queueId, const vor::RelTime& resolution,
         std::uint32_t bound, vor::osdep::CriticalSection* lock);
    // Detaches the timers, stops the tick thread, unregisters the ticker.
    ~Impl() override;

    void insert(TimerImpl* timer) override;
    void remove(TimerImpl* timer) override;
    std::uint32_t size() const override;
    std::uint32_t getBound() const override;
    vor::RelTime getPollRate() const override;
    void addRef() override;
    void release() override;
    IPulseTimer* newPulseTimer(TimerQ& queue, callable2* callback, const vor::RelTime& period,
                               const vor::RelTime& duration, bool start) override;
    IOneShotTimer* newOneShotTimer(TimerQ& queue, callable1* callback, const vor::AbsTime& timeToFire,
                                   bool start) override;
    ITimer* newTimeOfTimer(TimerQ& queue, callable2* callback, const vor::RelTime& period,
                           const vor::RelTime& duration, period_t kind, bool start, bool repeat) override;
    void registerTimer(TimerImpl* timer) override;
    void unregisterTimer(TimerImpl* timer) override;
    void timerQueueIsDying() override;

    // Fires the due timers; called by the ticker for each tick. An exception of a callback ends
    // the pass and passes on, after the pass has been closed as a normal one would be.
    void firingPass();

private:
    using TimerMap = std::multimap<vor::AbsTime, TimerImpl*>;
    class PassEnd;

    // Moves every queued fire time by the wall clock's step when the time service reports a new
    // resynchronisation.
    void applyResynchronisation();
    // Erases the first entry under the timer's fire time that holds it; false when none does.
    static bool eraseEntry(TimerMap& map, TimerImpl* timer);
    bool isEmpty() const noexcept { return m_queue.empty() && m_deferred.empty(); }

    std::list<TimerImpl*> m_registered; // creation order; no references held
    std::uint32_t m_bound;              // 0: none
    TimerMap m_queue;
    // Timers armed during a pass for a time not after the next queued one; merged into the queue
    // at the end of the pass, so that one pass always ends.
    TimerMap m_deferred;
    vor::osdep::CriticalSection* m_lock;
    std::uint32_t m_resynchCount = 0;
    // During a pass: the fire time of the entry after the one being fired (max when none);
    // outside a pass: min.
    vor::AbsTime m_nextFire = vor::AbsTime::min;
    Ticker m_ticker;
};

} // namespace timer
} // namespace kestro
} // namespace zu
