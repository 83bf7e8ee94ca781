// The registry and maker of the message system, and the owner of its one lock.
//
// Queues and receivers are named by numbers from two separate counters starting at 1; a number
// is not given again while an entry holds it, nor before its counter wraps. Every operation but
// getInterface and getLock takes the lock for its whole duration; the lock is recursive, so the
// factory may be called from a receiver, a state receiver or a response.
#pragma once

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/vor/osdep/CriticalSection.h"

#include <cstdint>
#include <map>

namespace zu {
namespace kestro {
namespace message {

class Queue;
class ReceiverRecord;

class QueueFactory : public IQueueFactory2, public zu::kestro::IGetInterface {
public:
    QueueFactory();
    // Deletes neither the queues nor the records still named: the owners release their queues
    // and unregister their receivers first.
    ~QueueFactory() override;

    IProcessor* newQueue(bool, int maxSize) override;
    ISender* newSender(unsigned int receiverID) override;
    IPoster* newPoster(unsigned int receiverID) override;
    IPoster* newPoster(unsigned int receiverID, unsigned int responseReceiverID) override;
    IPoster* newReplacingPoster(unsigned int receiverID) override;
    // Throws InvalidIDException when no queue is registered under queueID. The receiver must
    // stay valid until unregisterReceiver has returned.
    unsigned int registerReceiver(unsigned int queueID, IReceiver* receiver) override;
    // Nothing for an id that names no receiver.
    void unregisterReceiver(unsigned int receiverID) override;
    void registerStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver,
                               double highFraction, double lowFraction) override;
    void unregisterStateReceiver(unsigned int queueID, IMessageQueueStateReceiver& receiver) override;

    // 0 and 1: the factory itself.
    zu::vor::Interface* getInterface(std::uint32_t id) override;

    zu::vor::osdep::CriticalSection& getLock() noexcept { return m_lock; }

    // Lock held; from Queue::release.
    void removeQueue(std::uint32_t queueID) noexcept;

private:
    friend struct QueueFactoryTestAccess;

    ReceiverRecord* findRecord(unsigned int receiverID, std::uint32_t line) const;

    std::map<std::uint32_t, ReceiverRecord*> m_receivers;
    std::map<std::uint32_t, Queue*> m_queues;
    std::uint32_t m_lastReceiverID = 0;
    std::uint32_t m_lastQueueID = 0;
    zu::vor::osdep::CriticalSection m_lock;
};

} // namespace message
} // namespace kestro
} // namespace zu
