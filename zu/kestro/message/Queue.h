// The message queue: first in, first out, optionally bounded, emptied by the one thread that
// created it, one message per process() call.
//
// Locking: every field is guarded by the message-system lock (the factory's). process() waits
// for the not-empty event without it when the queue is empty, holds it while it takes the oldest entry, lets
// the source replace the message, answers the source and updates the state receivers, and gives one level of
// it up only for the receiver's receive; the delivered message is deleted after it. push sets the event under
// the lock after the entry is in place, and the reset when the last entry is taken happens under the same
// lock, so no set is lost.
//
// Every message that leaves the queue answers its source exactly once: with the receiver's
// response on delivery, with null when the receiver was unregistered or threw, when the queue is
// released, and when a critical message evicts it from a full queue.
#pragma once

#include "zu/kestro/message/IMessageQueueStateReceiver.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/QueueFactoryMixin.h"
#include "zu/kestro/message/QueuedMessage.h"
#include "zu/vor/osdep/Event.h"
#include "zu/vor/osdep/Thread.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace zu {
namespace kestro {
namespace message {

struct QueueTestAccess;

class Queue : public IProcessor, private QueueFactoryMixin {
public:
    struct StateReceiverRecord {
        IMessageQueueStateReceiver* receiver;
        IMessageQueueStateReceiver::MessageQueueState state;
        std::int32_t high; // above: close to overflow
        std::int32_t low;  // below: normal again
    };

    // Only the factory's newQueue makes queues; the calling thread becomes the owner.
    Queue(int maxSize, unsigned int id);

    void process() override;
    bool process(unsigned int timeout) override;
    bool isEmpty() const override;
    void release() override;
    void setMaxSize(int maxSize) override;
    std::uint32_t getID() const override;

    // Lock held. Takes the message out of the caller's entry, except when a full queue refuses
    // a message that is not critical with BoundExceeded2 ("Message queue"): then the entry keeps
    // it. A critical message at a full queue evicts the oldest entry that is not critical, or
    // grows the queue when there is none.
    virtual void push(QueuedMessage& entry);

    // Lock held. Thresholds from the current maximum size; one record per registration.
    void addStateReceiver(IMessageQueueStateReceiver& receiver, double highFraction, double lowFraction);
    // Lock held. Removes the first record of this receiver, if any.
    void removeStateReceiver(IMessageQueueStateReceiver& receiver);

    bool isOwnerThread() const noexcept { return m_owner.isCurrentThread(); }

    // Lock held; from the receiver records of this queue. A released queue deletes itself when
    // the last one is gone.
    void addRecord() noexcept { ++m_records; }
    void dropRecord() noexcept;

protected:
    ~Queue() override;

private:
    friend struct QueueTestAccess;

    // Lock held, an entry queued: delivers the oldest and hands its message to `delivered`.
    void deliverOne(MessagePtr& delivered);
    void updateStateReceivers();

    std::int32_t m_maxSize;
    std::uint32_t m_id;
    std::deque<QueuedMessage> m_messages;
    zu::vor::osdep::Event m_notEmpty;
    std::uint32_t m_records = 0;
    bool m_released = false;
    bool m_overflow = false;
    zu::vor::osdep::ThreadID m_owner;
    std::vector<StateReceiverRecord> m_stateReceivers;
};

} // namespace message
} // namespace kestro
} // namespace zu
