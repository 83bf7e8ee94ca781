#include "zu/kestro/timer/TimerQImpl.h"

#include "zu/kestro/timer/OneShotTimerImpl.h"
#include "zu/kestro/timer/PulseTimerImpl.h"
#include "zu/kestro/timer/TimerImpl.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <iterator>
#include <optional>
#include <utility>

namespace zu {
namespace kestro {
namespace timer {

namespace {

const char* const k_File = "zu/kestro/timer/TimerQImpl";
const char* const k_TimeOfFile = "zu/kestro/timer/_TimerQ_Impl";

// The resynchronisation step comes in 100-ns units and is applied in whole milliseconds.
constexpr std::int64_t k_UnitsPerMillisecond = 10000;

// The pass's reference on the timer it fires, so that a callback may release the timer's last
// user reference.
class FiringReference {
public:
    explicit FiringReference(TimerImpl* timer) : m_timer(timer) { m_timer->addRef(); }
    ~FiringReference() { m_timer->release(); }
    FiringReference(const FiringReference&) = delete;
    FiringReference& operator=(const FiringReference&) = delete;

private:
    TimerImpl* m_timer;
};

} // namespace

// Closes a pass however it ends: a callback's exception passes on to the message queue and the
// engine goes on, so the deferred timers must still reach the queue map and the next-fire mark
// must be cleared, or later timers would be deferred for good.
class TimerQ::Impl::PassEnd {
public:
    explicit PassEnd(Impl& queue) noexcept : m_queue(queue) {}
    ~PassEnd() {
        TimerMap& deferred = m_queue.m_deferred;
        while (!deferred.empty()) {
            // Moves the node itself: nothing is allocated, so nothing can fail here.
            m_queue.m_queue.insert(deferred.extract(deferred.begin()));
        }
        m_queue.m_nextFire = vor::AbsTime::min;
    }
    PassEnd(const PassEnd&) = delete;
    PassEnd& operator=(const PassEnd&) = delete;

private:
    Impl& m_queue;
};

TimerQ::Impl::Impl(message::IQueueFactory& factory, std::uint32_t queueId, const vor::RelTime& resolution,
                   std::uint32_t bound, vor::osdep::CriticalSection* lock)
    : m_bound(bound), m_lock(lock), m_ticker(*this, factory, queueId, resolution) {}

TimerQ::Impl::~Impl() {
    timerQueueIsDying();
    if (!isEmpty()) {
        m_ticker.stopTimer();
    }
}

void TimerQ::Impl::insert(TimerImpl* timer) {
    if (m_bound != 0 && m_queue.size() + m_deferred.size() >= m_bound) {
        throw vor::exception::BoundExceeded2("Timer queue", k_File, 241u);
    }
    const bool wasEmpty = isEmpty();
    if (wasEmpty) {
        // Steps of the wall clock before now do not concern the new timer.
        m_resynchCount = m_ticker.getResynchInfo().count;
        m_ticker.startTimer();
    }
    // Behind the entries with an equal fire time.
    TimerMap& map = timer->timeToFire() > m_nextFire ? m_queue : m_deferred;
    try {
        map.emplace(timer->timeToFire(), timer);
    } catch (...) {
        if (wasEmpty) {
            m_resynchCount = 0;
            m_ticker.stopTimer();
        }
        throw;
    }
}

void TimerQ::Impl::remove(TimerImpl* timer) {
    if (!eraseEntry(m_queue, timer) && !eraseEntry(m_deferred, timer)) {
        return;
    }
    if (isEmpty()) {
        m_resynchCount = 0;
        m_ticker.stopTimer();
    }
}

bool TimerQ::Impl::eraseEntry(TimerMap& map, TimerImpl* timer) {
    const auto range = map.equal_range(timer->timeToFire());
    for (auto entry = range.first; entry != range.second; ++entry) {
        if (entry->second == timer) {
            map.erase(entry);
            return true;
        }
    }
    return false;
}

std::uint32_t TimerQ::Impl::size() const {
    return static_cast<std::uint32_t>(m_queue.size());
}

std::uint32_t TimerQ::Impl::getBound() const {
    return m_bound;
}

vor::RelTime TimerQ::Impl::getPollRate() const {
    return m_ticker.getResolution();
}

void TimerQ::Impl::addRef() {
    incrementReferenceCount();
}

void TimerQ::Impl::release() {
    if (decrementReferenceCount() == 0) {
        delete this;
    }
}

IPulseTimer* TimerQ::Impl::newPulseTimer(TimerQ& queue, callable2* callback, const vor::RelTime& period,
                                         const vor::RelTime& duration, bool start) {
    return new PulseTimerImpl(&queue, start, callback, period, duration);
}

IOneShotTimer* TimerQ::Impl::newOneShotTimer(TimerQ& queue, callable1* callback,
                                             const vor::AbsTime& timeToFire, bool start) {
    return new OneShotTimerImpl(&queue, start, timeToFire, callback);
}

ITimer* TimerQ::Impl::newTimeOfTimer(TimerQ&, callable2*, const vor::RelTime&, const vor::RelTime&, period_t,
                                     bool, bool) {
    throw vor::exception::NotImplemented(k_TimeOfFile, 70u);
}

void TimerQ::Impl::registerTimer(TimerImpl* timer) {
    m_registered.push_back(timer);
}

void TimerQ::Impl::unregisterTimer(TimerImpl* timer) {
    m_registered.remove(timer);
}

void TimerQ::Impl::timerQueueIsDying() {
    while (!m_registered.empty()) {
        const std::size_t before = m_registered.size();
        m_registered.front()->detach();
        if (m_registered.size() == before) {
            break;
        }
    }
}

void TimerQ::Impl::firingPass() {
    std::optional<vor::osdep::ScopedLock> locked;
    if (m_lock != nullptr) {
        locked.emplace(*m_lock);
    }
    if (m_queue.empty()) {
        return;
    }
    PassEnd passEnd(*this);
    applyResynchronisation();
    const vor::AbsTime t = now();
    // The first entry is taken afresh on every turn: callbacks may add, stop or reschedule timers.
    while (!m_queue.empty() && !(m_queue.begin()->first > t)) {
        const TimerMap::iterator first = m_queue.begin();
        TimerImpl* timer = first->second;
        FiringReference hold(timer);
        const TimerMap::iterator next = std::next(first);
        m_nextFire = next == m_queue.end() ? vor::AbsTime::max : next->first;
        timer->fire();
    }
}

void TimerQ::Impl::applyResynchronisation() {
    const Common_Ticker::ResynchInfo info = m_ticker.getResynchInfo();
    if (info.count == m_resynchCount) {
        return;
    }
    m_resynchCount = info.count;
    const std::int64_t milliseconds = info.change / k_UnitsPerMillisecond;
    const vor::RelTime correction(static_cast<double>(milliseconds) / 1000.0);
    if (correction.isZero()) {
        return;
    }
    // Every key moves alike, so the order stays; the nodes are moved, not copied.
    TimerMap moved;
    while (!m_queue.empty()) {
        TimerMap::node_type node = m_queue.extract(m_queue.begin());
        node.key() = node.key() + correction;
        node.mapped()->storeTimeToFire(node.key());
        moved.insert(moved.end(), std::move(node));
    }
    m_queue.swap(moved);
}

} // namespace timer
} // namespace kestro
} // namespace zu
