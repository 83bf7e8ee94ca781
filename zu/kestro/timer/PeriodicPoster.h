// The tick source of a timer queue: a thread-mode interval timer that posts a null message to the
// ticker at every interval, through a replacing poster, so at most one tick waits in the queue.
//
// Threads: start and stop on the message thread; proc runs on the timer's own thread and only
// posts (it never waits for the message thread, so stop returns within one interval).
#pragma once

#include "zu/vor/osdep/IntervalTimer.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {
class IPoster;
class IQueueFactory;
} // namespace message

namespace timer {

class PeriodicPoster : public vor::osdep::IntervalTimer {
public:
    // Built stopped. The interval timer's InvalidArgument2 for an interval of 0 passes on, as
    // does the factory's failure to make the poster for receiverId.
    PeriodicPoster(message::IQueueFactory& factory, std::uint32_t receiverId, std::uint32_t intervalMs);
    // Stops the thread, then releases the poster it posts through.
    ~PeriodicPoster() override;

    // The elapsed time is not used.
    void proc(std::uint32_t elapsedMicroseconds) override;

private:
    message::IPoster* m_poster;
};

} // namespace timer
} // namespace kestro
} // namespace zu
