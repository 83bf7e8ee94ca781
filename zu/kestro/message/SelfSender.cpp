/*
 * Pairs a registration on the main queue with a sender aimed at it, so a send comes back with the
 * answer of this object's own receive. The sender is released before the receiver is unregistered.
 */
#include "zu/kestro/message/SelfSender.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

using zu::vor::osdep::ScopedLock;

SelfSender::SelfSender() {
    if (queueFactory_ == nullptr) {
        return;
    }
    m_receiverID = queueFactory_->registerReceiver(kestroQueueID_, this);
    try {
        m_sender = queueFactory_->newSender(m_receiverID);
    } catch (...) {
        // Undoes the registration, since the destructor does not run for an object whose
        // constructor throws.
        queueFactory_->unregisterReceiver(m_receiverID);
        throw;
    }
    if (m_sender != nullptr) {
        if (auto* byId = dynamic_cast<zu::kestro::IGetInterface*>(m_sender)) {
            m_sender2 = dynamic_cast<ISender2*>(byId->getInterface(k_ISender2ID));
        }
    }
}

SelfSender::~SelfSender() {
    ScopedLock locked(m_lock);
    if (m_sender != nullptr) {
        unregister();
    }
}

IMessage* SelfSender::send(const IMessage* message) {
    ScopedLock locked(m_lock);
    // A null result is therefore ambiguous: the object may be unregistered, or the answer itself
    // may be null.
    if (m_sender == nullptr) {
        return nullptr;
    }
    return m_sender->send(message);
}

IMessage* SelfSender::surrenderAndSend(MessagePtr& message) {
    ScopedLock locked(m_lock);
    if (m_sender2 != nullptr) {
        return m_sender2->surrenderAndSend(message);
    }
    // Without the second interface the message is deleted here after the send, and the caller's
    // pointer is empty either way.
    MessagePtr own(message.surrender());
    return send(own.get());
}

void SelfSender::unregister() {
    ScopedLock locked(m_lock);
    if (m_sender == nullptr) {
        return;
    }
    // surrenderAndSend looks only at m_sender2, so it must be cleared along with m_sender.
    m_sender2 = nullptr;
    ISender* sender = m_sender;
    m_sender = nullptr;
    sender->release();
    queueFactory_->unregisterReceiver(m_receiverID);
}

} // namespace message
} // namespace kestro
} // namespace zu
