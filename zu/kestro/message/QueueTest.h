// For tests only, never called by product code: what a queue was built with, so that a test of
// its owner sees the bound and the state receivers' thresholds it chose.
#pragma once

#include "zu/kestro/message/Queue.h"

#include <cstdint>
#include <vector>

namespace zu {
namespace kestro {
namespace message {

struct QueueTestAccess {
    // -1: unbounded. Called on the queue's thread, which takes the message-system lock.
    static std::int32_t maxSize(const IProcessor& queue);
    static std::vector<Queue::StateReceiverRecord> stateReceivers(const IProcessor& queue);
    // The queued entries that carry a message; a timer queue's ticks carry none.
    static std::uint32_t queuedMessages(const IProcessor& queue);
};

} // namespace message
} // namespace kestro
} // namespace zu
