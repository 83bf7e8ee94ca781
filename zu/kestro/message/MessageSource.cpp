/*
 * Keeps a poster or sender alive until it is released and no queued entry names it; whichever of
 * dropEntry and releaseSource comes last deletes it, so neither may touch the object afterwards.
 */
#include "zu/kestro/message/MessageSource.h"

#include "zu/kestro/message/QueuedMessage.h"
#include "zu/kestro/message/ReceiverRecord.h"

namespace zu {
namespace kestro {
namespace message {

MessageSource::MessageSource(ReceiverRecord* record) noexcept : m_record(record) {
    m_record->addSource();
}

MessageSource::~MessageSource() {
    m_record->dropSource();
}

void MessageSource::doResponse(IMessage* response) {
    delete response;
}

void MessageSource::replaceMessage(MessagePtr&) {}

void MessageSource::dropEntry() noexcept {
    --m_entries;
    if (m_entries == 0 && m_released) {
        delete this;
    }
}

void MessageSource::handOver(IMessage* message) {
    // When push refuses by throwing, the message is still in this local entry.
    QueuedMessage entry(this, m_record, message);
    m_record->push(entry);
}

void MessageSource::releaseSource() noexcept {
    m_released = true;
    if (m_entries == 0) {
        delete this;
    }
}

} // namespace message
} // namespace kestro
} // namespace zu
