/*
 * Routes entries to the queue while a receiver is set, and deletes itself once nothing needs it.
 * Because unregister, dropEntry and dropSource may each end in that deletion, a caller must not
 * touch the record afterwards unless it holds another reference.
 */
#include "zu/kestro/message/ReceiverRecord.h"

#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/MessageCount.h"
#include "zu/kestro/message/MessageSource.h"
#include "zu/kestro/message/Queue.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

ReceiverRecord::ReceiverRecord(Queue* queue, IReceiver* receiver) noexcept
    : m_queue(queue), m_receiver(receiver) {
    m_queue->addRecord();
    CountReceiverMade();
}

ReceiverRecord::~ReceiverRecord() {
    CountReceiverGone();
    m_queue->dropRecord();
}

void ReceiverRecord::push(QueuedMessage& entry) {
    if (m_receiver != nullptr) {
        m_queue->push(entry);
    } else {
        entry.source()->doResponse(nullptr);
    }
}

IMessage* ReceiverRecord::deliver(const IMessage* message) {
    if (m_receiver == nullptr) {
        return nullptr;
    }
    // Read while the lock is still held, since another thread may clear the field once it is
    // released.
    IReceiver* receiver = m_receiver;
    zu::vor::osdep::ScopedUnlock unlocked(messageLock());
    return receiver->receive(message);
}

bool ReceiverRecord::isOwnerThread() const noexcept {
    return m_queue->isOwnerThread();
}

void ReceiverRecord::unregister() noexcept {
    m_receiver = nullptr;
    deleteWhenUnused();
}

void ReceiverRecord::dropEntry() noexcept {
    --m_entries;
    deleteWhenUnused();
}

void ReceiverRecord::dropSource() noexcept {
    --m_sources;
    deleteWhenUnused();
}

void ReceiverRecord::deleteWhenUnused() noexcept {
    // With the receiver unregistered, one entry and no source, dropEntry brings m_entries from 1
    // to 0 and the record is deleted.
    if (m_receiver == nullptr && m_entries == 0 && m_sources == 0) {
        delete this;
    }
}

} // namespace message
} // namespace kestro
} // namespace zu
