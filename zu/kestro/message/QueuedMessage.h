// One entry of a queue, and the form in which a poster or sender hands a message to it.
// An entry counts one reference on its source and one on its receiver record for as long as it
// names them, and owns its message (possibly null). Used only under the message-system lock.
#pragma once

#include "zu/kestro/message/IMessage.h"

namespace zu {
namespace kestro {
namespace message {

class MessageSource;
class ReceiverRecord;

class QueuedMessage {
public:
    // Counts a reference on source and record and adopts the message.
    QueuedMessage(MessageSource* source, ReceiverRecord* record, IMessage* message);
    // Names the same source and record as other (counted) and takes its message out of it.
    struct TakeMessage {};
    QueuedMessage(QueuedMessage& other, TakeMessage);
    // Moves take everything, references included; the moved-from entry names nothing.
    QueuedMessage(QueuedMessage&& other) noexcept;
    QueuedMessage& operator=(QueuedMessage&& other) noexcept;
    // Names other's source and record and holds a copy of its message.
    QueuedMessage& operator=(const QueuedMessage& other);
    QueuedMessage(const QueuedMessage&) = delete;
    // Drops the reference on the record, then on the source (either may delete it), then
    // deletes the message.
    ~QueuedMessage();

    MessageSource* source() const noexcept { return m_source; }
    ReceiverRecord* record() const noexcept { return m_record; }
    MessagePtr& message() noexcept { return m_message; }
    const IMessage* get() const noexcept { return m_message.get(); }

private:
    void count() noexcept;
    void drop() noexcept;

    MessageSource* m_source;
    ReceiverRecord* m_record;
    MessagePtr m_message;
};

} // namespace message
} // namespace kestro
} // namespace zu
