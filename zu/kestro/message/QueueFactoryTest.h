// For tests only, never called by product code: sets the counters behind the ids, so that a
// test reaches the wrap without four billion registrations.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class QueueFactory;

struct QueueFactoryTestAccess {
    static void setLastIDs(QueueFactory& factory, std::uint32_t lastQueueID, std::uint32_t lastReceiverID);
};

} // namespace message
} // namespace kestro
} // namespace zu
