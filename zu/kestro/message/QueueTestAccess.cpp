/*
 * Reads private queue fields under the message-system lock and returns values or copies, so a
 * result stays usable after the lock is released.
 */
#include "zu/kestro/message/QueueTest.h"

#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

std::int32_t QueueTestAccess::maxSize(const IProcessor& queue) {
    // The reference cast throws std::bad_cast for a processor that is not a Queue, before the lock
    // is taken.
    const Queue& q = dynamic_cast<const Queue&>(queue);
    zu::vor::osdep::ScopedLock guard(Queue::messageLock());
    return q.m_maxSize;
}

std::vector<Queue::StateReceiverRecord> QueueTestAccess::stateReceivers(const IProcessor& queue) {
    const Queue& q = dynamic_cast<const Queue&>(queue);
    zu::vor::osdep::ScopedLock guard(Queue::messageLock());
    return q.m_stateReceivers;
}

std::uint32_t QueueTestAccess::queuedMessages(const IProcessor& queue) {
    const Queue& q = dynamic_cast<const Queue&>(queue);
    zu::vor::osdep::ScopedLock guard(Queue::messageLock());
    // Three entries of which one has a null message give 2.
    std::uint32_t count = 0;
    for (const QueuedMessage& entry : q.m_messages)
        if (entry.get() != nullptr)
            ++count;
    return count;
}

} // namespace message
} // namespace kestro
} // namespace zu
