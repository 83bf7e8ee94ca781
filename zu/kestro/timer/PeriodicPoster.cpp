#include "zu/kestro/timer/PeriodicPoster.h"

#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IQueueFactory.h"

namespace zu {
namespace kestro {
namespace timer {

namespace {
const char* const k_Thread_Name = "Kestro Timer PeriodicPoster";
// A periodic thread of its own, not the clock hook: posting takes the message-system lock.
constexpr vor::osdep::IntervalTimerMode k_ThreadMode = 3;
} // namespace

PeriodicPoster::PeriodicPoster(message::IQueueFactory& factory, std::uint32_t receiverId,
                               std::uint32_t intervalMs)
    : IntervalTimer(intervalMs, k_ThreadMode, k_Thread_Name),
      m_poster(factory.newReplacingPoster(receiverId)) {}

PeriodicPoster::~PeriodicPoster() {
    stop();
    m_poster->release();
}

void PeriodicPoster::proc(std::uint32_t) {
    // Replaces a tick that still waits, so the queue never holds more than one.
    m_poster->post(nullptr);
}

} // namespace timer
} // namespace kestro
} // namespace zu
