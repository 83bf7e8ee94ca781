/*
 * Maps ids to queues and receiver records, and makes the posters and senders that reach them,
 * under one lock. A queue is made first, then a receiver is registered under its id, then posters
 * and senders are made for the receiver's id. Those are given the record itself, so the maps are
 * searched when they are made, not for each message. Erasing a map entry deletes nothing: a queue
 * takes itself out through removeQueue when it is released.
 */
#include "zu/kestro/message/QueueFactory.h"

#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/message/InvalidIDException.h"
#include "zu/kestro/message/Poster.h"
#include "zu/kestro/message/Queue.h"
#include "zu/kestro/message/ReceiverRecord.h"
#include "zu/kestro/message/ReplacingPoster.h"
#include "zu/kestro/message/RespondingPoster.h"
#include "zu/kestro/message/Sender.h"
#include "zu/vor/osdep/ScopedLock.h"

#include <memory>

namespace zu {
namespace kestro {
namespace message {

namespace {

constexpr const char* k_File = "zu/kestro/message/QueueFactory";

using zu::vor::osdep::ScopedLock;

// The next number after last that the registry does not hold (modulo 2^32).
template <typename Map>
std::uint32_t NextFreeID(std::uint32_t& last, const Map& registry) {
    // The search starts after the last number given, so a freed id is not reused at once: with
    // last at 4 and 5 still held, the result is 6, and the next search starts at 7.
    do {
        ++last;
    } while (registry.find(last) != registry.end());
    return last;
}

} // namespace

QueueFactory::QueueFactory() {
    ScopedLock locked(m_lock);
    QueueFactoryMixin::factory_ = this;
}

QueueFactory::~QueueFactory() {
    ScopedLock locked(m_lock);
    QueueFactoryMixin::factory_ = nullptr;
}

IProcessor* QueueFactory::newQueue(bool, int maxSize) {
    ScopedLock locked(m_lock);
    const std::uint32_t id = NextFreeID(m_lastQueueID, m_queues);
    Queue* queue = new Queue(maxSize, id);
    try {
        m_queues[id] = queue;
    } catch (...) {
        // Release instead of delete, as the destructor is protected; with no records on it, the
        // queue deletes itself there.
        queue->release();
        throw;
    }
    return queue;
}

unsigned int QueueFactory::registerReceiver(unsigned int queueID, IReceiver* receiver) {
    ScopedLock locked(m_lock);
    const auto queue = m_queues.find(queueID);
    if (queue == m_queues.end()) {
        throw InvalidIDException(k_File, static_cast<std::uint32_t>(__LINE__));
    }
    const std::uint32_t id = NextFreeID(m_lastReceiverID, m_receivers);
    ReceiverRecord* record = new ReceiverRecord(queue->second, receiver);
    try {
        m_receivers[id] = record;
    } catch (...) {
        record->unregister();
        throw;
    }
    return id;
}

void QueueFactory::unregisterReceiver(unsigned int receiverID) {
    ScopedLock locked(m_lock);
    const auto it = m_receivers.find(receiverID);
    if (it == m_receivers.end()) {
        return;
    }
    ReceiverRecord* record = it->second;
    // Erased first, so the id finds nothing from here on; posters made earlier still point to the
    // record. An unknown id returns above, which makes a second unregister harmless.
    m_receivers.erase(it);
    record->unregister();
}

// Lock held by the caller, whose line the exception reports.
ReceiverRecord* QueueFactory::findRecord(unsigned int receiverID, std::uint32_t line) const {
    const auto it = m_receivers.find(receiverID);
    if (it == m_receivers.end()) {
        throw InvalidIDException(k_File, line);
    }
    return it->second;
}

IPoster* QueueFactory::newPoster(unsigned int receiverID) {
    ScopedLock locked(m_lock);
    return new Poster(findRecord(receiverID, static_cast<std::uint32_t>(__LINE__)));
}

ISender* QueueFactory::newSender(unsigned int receiverID) {
    ScopedLock locked(m_lock);
    return new Sender(findRecord(receiverID, static_cast<std::uint32_t>(__LINE__)));
}

IPoster* QueueFactory::newReplacingPoster(unsigned int receiverID) {
    ScopedLock locked(m_lock);
    return new ReplacingPoster(findRecord(receiverID, static_cast<std::uint32_t>(__LINE__)));
}

IPoster* QueueFactory::newPoster(unsigned int receiverID, unsigned int responseReceiverID) {
    ScopedLock locked(m_lock);
    ReceiverRecord* record = findRecord(receiverID, static_cast<std::uint32_t>(__LINE__));
    // Both ids are checked before anything is made, so a bad one leaves nothing to undo.
    findRecord(responseReceiverID, static_cast<std::uint32_t>(__LINE__));
    // This call takes m_lock again on the same thread, so the lock must stay recursive.
    IPoster* responsePoster = newPoster(responseReceiverID);
    try {
        return new RespondingPoster(record, responsePoster);
    } catch (...) {
        responsePoster->release();
        throw;
    }
}

void QueueFactory::registerStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver,
                                         double highFraction, double lowFraction) {
    ScopedLock locked(m_lock);
    const auto it = m_queues.find(queueID);
    if (it != m_queues.end()) {
        // The low fraction is a distance below the high mark: a maximum of 100 with 0.75 and 0.25
        // gives high 75 and low 50. An unknown queue id is ignored here, while registerReceiver
        // throws.
        it->second->addStateReceiver(receiver, highFraction, lowFraction);
    }
}

void QueueFactory::unregisterStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver) {
    ScopedLock locked(m_lock);
    const auto it = m_queues.find(queueID);
    if (it != m_queues.end()) {
        it->second->removeStateReceiver(receiver);
    }
}

zu::vor::Interface* QueueFactory::getInterface(std::uint32_t id) {
    if (id == k_IQueueFactoryID || id == k_IQueueFactory2ID) {
        return static_cast<IQueueFactory2*>(this);
    }
    return nullptr;
}

// Takes no lock itself: Queue::release calls it with the lock held.
void QueueFactory::removeQueue(std::uint32_t queueID) noexcept {
    m_queues.erase(queueID);
}

} // namespace message
} // namespace kestro
} // namespace zu
