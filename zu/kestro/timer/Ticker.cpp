#include "zu/kestro/timer/Ticker.h"

#include "zu/kestro/message/IQueueFactory.h"
#include "zu/kestro/timer/TimerQImpl.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/TimeUnits.h"

#include "zuTimeService.h"

namespace zu {
namespace kestro {
namespace timer {

namespace {

constexpr std::uint32_t k_UnitMilliseconds = 0x36CAD7C6u;
constexpr std::int32_t k_RoundNearest = 1;

// Rounded to the nearest millisecond (halves to even). A negative resolution counts as 0, which
// the interval timer refuses.
std::uint32_t TickIntervalMs(const vor::RelTime& resolution) {
    const std::int64_t ms = nZUSS100::TimeToUnitCount(resolution, k_UnitMilliseconds, k_RoundNearest);
    return ms <= 0 ? 0u : vor::NumericCast<std::uint32_t>(ms);
}

} // namespace

Common_Ticker::ResynchInfo Common_Ticker::getResynchInfo() {
    ResynchInfo info;
    info.count = GetResynchFromTimeService();
    info.change = GetResynchChange();
    return info;
}

Ticker::Ticker(TimerQ::Impl& queue, message::IQueueFactory& factory, std::uint32_t queueId,
               const vor::RelTime& resolution)
    : m_queue(queue), m_resolution(resolution), m_factory(factory),
      m_receiverId(factory.registerReceiver(queueId, this)) {
    try {
        m_poster.reset(new PeriodicPoster(factory, m_receiverId, TickIntervalMs(resolution)));
    } catch (...) {
        // The factory must not keep naming a receiver that never came to be.
        m_factory.unregisterReceiver(m_receiverId);
        throw;
    }
}

Ticker::~Ticker() {
    m_factory.unregisterReceiver(m_receiverId);
    m_poster.reset();
}

message::IMessage* Ticker::receive(const message::IMessage*) {
    m_queue.firingPass();
    return nullptr;
}

void Ticker::startTimer() {
    m_poster->start();
}

void Ticker::stopTimer() {
    m_poster->stop();
}

} // namespace timer
} // namespace kestro
} // namespace zu
