/*
 * Offers two paths to an answer. On the queue's thread the receiver is called directly, as waiting
 * there would block the thread that must answer; elsewhere an entry is handed over and doResponse
 * wakes the waiting caller.
 */
#include "zu/kestro/message/Sender.h"

#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/message/ReceiverRecord.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

using zu::vor::osdep::ScopedLock;

Sender::Sender(ReceiverRecord* record) : MessageSource(record), m_responseEvent(false, false) {}

Sender::~Sender() {
    delete m_response;
}

void Sender::doResponse(IMessage* response) {
    delete m_response; // only a fault elsewhere leaves one here; never hand it to a later send
    // Stored before the event is set, so the woken thread finds the answer in place.
    m_response = response;
    m_responseEvent.set();
}

IMessage* Sender::send(const IMessage* message) {
    ScopedLock sending(m_sendLock);
    {
        ScopedLock locked(messageLock());
        if (record()->isOwnerThread()) {
            // No copy is needed, as the receiver has returned before the caller gets control back.
            return record()->deliver(message);
        }
    }
    MessagePtr copy(message != nullptr ? message->copy() : nullptr);
    return sendOwned(copy);
}

IMessage* Sender::surrenderAndSend(MessagePtr& message) {
    MessagePtr own(message.surrender());
    ScopedLock sending(m_sendLock);
    {
        ScopedLock locked(messageLock());
        if (record()->isOwnerThread()) {
            return record()->deliver(own.get());
        }
    }
    return sendOwned(own);
}

IMessage* Sender::sendOwned(MessagePtr& message) {
    {
        ScopedLock locked(messageLock());
        // A refusal leaves here: nothing was queued, so there is nothing to wait for.
        handOver(message.surrender());
    }
    // Waiting happens outside the block above, because the answer is delivered under the
    // message-system lock.
    m_responseEvent.wait();
    ScopedLock locked(messageLock());
    IMessage* response = m_response;
    // The caller now owns the response; left here, it would be deleted by the next doResponse or
    // the destructor.
    m_response = nullptr;
    return response;
}

void Sender::release() {
    ScopedLock locked(messageLock());
    releaseSource();
}

zu::vor::Interface* Sender::getInterface(std::uint32_t id) {
    if (id == k_ISenderID || id == k_ISender2ID) {
        return static_cast<ISender2*>(this);
    }
    return nullptr;
}

} // namespace message
} // namespace kestro
} // namespace zu
