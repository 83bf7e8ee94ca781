// The registration of one receiver, shared by the factory's registry, the queued messages for
// the receiver and the posters and senders built on it. It is deleted as soon as the receiver
// is unregistered and neither an entry nor a source refers to it; it holds one reference on its
// queue for its whole life. Every operation runs under the message-system lock.
#pragma once

#include "zu/kestro/message/QueueFactoryMixin.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class IMessage;
class IReceiver;
class Queue;
class QueuedMessage;

class ReceiverRecord : private QueueFactoryMixin {
public:
    ReceiverRecord(Queue* queue, IReceiver* receiver) noexcept;
    ReceiverRecord(const ReceiverRecord&) = delete;
    ReceiverRecord& operator=(const ReceiverRecord&) = delete;

    // Into the queue while the receiver is registered (a full queue may throw BoundExceeded2);
    // otherwise the entry's source is answered with null at once and nothing is queued.
    void push(QueuedMessage& entry);
    // Calls the receiver with one level of the lock released and returns its response; null,
    // calling nothing, once unregistered. Catches nothing: what receive throws leaves after the
    // lock has been taken again.
    IMessage* deliver(const IMessage* message);
    bool isOwnerThread() const noexcept;

    // From unregisterReceiver: no message reaches the receiver any more.
    void unregister() noexcept;
    bool isRegistered() const noexcept { return m_receiver != nullptr; }

    void addEntry() noexcept { ++m_entries; }
    void dropEntry() noexcept;
    void addSource() noexcept { ++m_sources; }
    void dropSource() noexcept;

private:
    ~ReceiverRecord();
    void deleteWhenUnused() noexcept;

    Queue* m_queue;
    IReceiver* m_receiver;
    std::uint32_t m_entries = 0;
    std::uint32_t m_sources = 0;
};

} // namespace message
} // namespace kestro
} // namespace zu
