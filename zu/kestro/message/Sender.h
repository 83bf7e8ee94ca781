// The sender: queues a message for its receiver and blocks until the receiver has handled it on
// the queue's thread, then returns the response. Made by the factory's newSender(receiverID).
//
// Sends through one sender are serialised by its send lock, held for the whole send, wait
// included; the send lock is taken before the message-system lock, and the wait holds only the
// send lock. The response field is written by doResponse and read by the waiting thread, both
// under the message-system lock. On the queue's own thread the receiver is called directly.
#pragma once

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/MessageSource.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/Event.h"

namespace zu {
namespace kestro {
namespace message {

class Sender : public MessageSource, public ISender2, public zu::kestro::IGetInterface {
public:
    explicit Sender(ReceiverRecord* record);
    ~Sender() override;

    void doResponse(IMessage* response) override;
    IMessage* send(const IMessage* message) override;
    void release() override;
    IMessage* surrenderAndSend(MessagePtr& message) override;
    // 800 and 810: the ISender2 part.
    zu::vor::Interface* getInterface(std::uint32_t id) override;

private:
    // Send lock held, from another thread than the queue's: hands the message over and waits.
    IMessage* sendOwned(MessagePtr& message);

    zu::vor::osdep::Event m_responseEvent;
    IMessage* m_response = nullptr;
    zu::vor::osdep::CriticalSection m_sendLock;
};

} // namespace message
} // namespace kestro
} // namespace zu
