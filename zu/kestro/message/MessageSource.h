// The common part of posters and senders: the receiver record it sends to and the count of
// queued entries that name it. A released source lives on until the last such entry is gone;
// the message system still calls doResponse and replaceMessage for them. Both are called with
// the message-system lock held.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/QueueFactoryMixin.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class ReceiverRecord;

class MessageSource : public QueueFactoryMixin {
public:
    explicit MessageSource(ReceiverRecord* record) noexcept;
    virtual ~MessageSource();
    MessageSource(const MessageSource&) = delete;
    MessageSource& operator=(const MessageSource&) = delete;

    // The receiver's response to one of this source's messages, or null when it was not
    // delivered. Called exactly once per message. The base deletes the response.
    virtual void doResponse(IMessage* response);
    // Just before the delivery of one of this source's messages; the base does nothing.
    virtual void replaceMessage(MessagePtr& message);

    void addEntry() noexcept { ++m_entries; }
    void dropEntry() noexcept;

protected:
    // Under the lock: builds the entry (adopting message), pushes it and destroys it again.
    void handOver(IMessage* message);
    // Under the lock: marks the source released and deletes it when no entry names it.
    void releaseSource() noexcept;
    ReceiverRecord* record() const noexcept { return m_record; }

private:
    ReceiverRecord* m_record;
    std::uint32_t m_entries = 0;
    bool m_released = false;
};

} // namespace message
} // namespace kestro
} // namespace zu
