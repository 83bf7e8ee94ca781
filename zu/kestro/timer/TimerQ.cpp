#include "zu/kestro/timer/TimerQ.h"

#include "zu/kestro/timer/TimerQImpl.h"
#include "zu/vor/osdep/SystemClock.h"

namespace zu {
namespace kestro {
namespace timer {

vor::AbsTime now() {
    return vor::osdep::CurrentSystemTime();
}

TimerQ TimerQ::create(message::IQueueFactory* factory, std::uint32_t queueId, const vor::RelTime& resolution,
                      std::uint32_t bound, vor::osdep::CriticalSection* lock) {
    return TimerQ(new Impl(*factory, queueId, resolution, bound, lock));
}

void TimerQ::release() noexcept {
    if (m_iface != nullptr) {
        // The dying queue's timers still reach it through this handle while they detach.
        m_iface->release();
        m_iface = nullptr;
    }
}

} // namespace timer
} // namespace kestro
} // namespace zu
