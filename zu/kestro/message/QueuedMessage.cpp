/*
 * Keeps the counts on sources and receiver records in step with the entries naming them.
 * Constructing from pointers or with TakeMessage adds references, a move transfers them uncounted,
 * and drop gives them back.
 */
#include "zu/kestro/message/QueuedMessage.h"

#include "zu/kestro/message/MessageCount.h"
#include "zu/kestro/message/MessageSource.h"
#include "zu/kestro/message/ReceiverRecord.h"

namespace zu {
namespace kestro {
namespace message {

QueuedMessage::QueuedMessage(MessageSource* source, ReceiverRecord* record, IMessage* message)
    : m_source(source), m_record(record), m_message(message) {
    count();
}

// Only the message leaves other: it still names its source and record, so both entries hold
// references until each is dropped.
QueuedMessage::QueuedMessage(QueuedMessage& other, TakeMessage)
    : m_source(other.m_source), m_record(other.m_record), m_message(other.m_message.surrender()) {
    count();
}

QueuedMessage::QueuedMessage(QueuedMessage&& other) noexcept
    : m_source(other.m_source), m_record(other.m_record), m_message(other.m_message.surrender()) {
    // Left in place, these pointers would make other's destructor drop references that now belong
    // to this entry.
    other.m_source = nullptr;
    other.m_record = nullptr;
}

QueuedMessage& QueuedMessage::operator=(QueuedMessage&& other) noexcept {
    if (this != &other) {
        // The self check matters here, because drop clears the pointers that the next lines read
        // from other.
        drop();
        m_source = other.m_source;
        m_record = other.m_record;
        m_message.reset(other.m_message.surrender());
        other.m_source = nullptr;
        other.m_record = nullptr;
    }
    return *this;
}

QueuedMessage& QueuedMessage::operator=(const QueuedMessage& other) {
    if (this != &other) {
        // Copying comes before any count changes, so if it throws this entry is still intact.
        MessagePtr copy(other.get() != nullptr ? other.get()->copy() : nullptr);
        // The new references first, so that dropping the old ones cannot delete what other names.
        if (other.m_record != nullptr) {
            other.m_record->addEntry();
        }
        if (other.m_source != nullptr) {
            other.m_source->addEntry();
        }
        drop();
        m_source = other.m_source;
        m_record = other.m_record;
        m_message.swap(copy);
        // Balances the drop above, which reported the old entry as gone if it named anything.
        if (m_source != nullptr || m_record != nullptr) {
            CountQueuedMessageMade();
        }
    }
    return *this;
}

QueuedMessage::~QueuedMessage() {
    drop();
}

void QueuedMessage::count() noexcept {
    if (m_record != nullptr || m_source != nullptr) {
        CountQueuedMessageMade();
    }
    if (m_record != nullptr) {
        m_record->addEntry();
    }
    if (m_source != nullptr) {
        m_source->addEntry();
    }
}

void QueuedMessage::drop() noexcept {
    // The fields are cleared before the references are dropped, so a second drop finds null and
    // does nothing.
    ReceiverRecord* record = m_record;
    MessageSource* source = m_source;
    m_record = nullptr;
    m_source = nullptr;
    // Made and gone are counted once per entry, even when it names both a record and a source.
    if (record != nullptr || source != nullptr) {
        CountQueuedMessageGone();
    }
    if (record != nullptr) {
        record->dropEntry();
    }
    if (source != nullptr) {
        source->dropEntry();
    }
}

} // namespace message
} // namespace kestro
} // namespace zu
