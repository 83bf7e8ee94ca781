/*
 * Registers the object as a receiver, then builds a poster on the id it was given; unregister
 * undoes this in reverse. A null m_poster marks an object that is inert or already unregistered,
 * and post, unregister and the destructor test it.
 */
#include "zu/kestro/message/SelfPoster.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

using zu::vor::osdep::ScopedLock;

SelfPoster::SelfPoster() {
    if (queueFactory_ == nullptr) {
        return;
    }
    m_receiverID = queueFactory_->registerReceiver(kestroQueueID_, this);
    try {
        m_poster = queueFactory_->newPoster(m_receiverID);
    } catch (...) {
        // Not left registered: the queue would call an object that never came to be.
        queueFactory_->unregisterReceiver(m_receiverID);
        throw;
    }
    if (m_poster != nullptr) {
        // The second interface is optional: if either cast yields null, surrenderAndPost falls
        // back to post.
        if (auto* byId = dynamic_cast<zu::kestro::IGetInterface*>(m_poster)) {
            m_poster2 = dynamic_cast<IPoster2*>(byId->getInterface(k_IPoster2ID));
        }
    }
}

SelfPoster::~SelfPoster() {
    ScopedLock locked(m_lock);
    if (m_poster != nullptr) {
        unregister();
    }
}

void SelfPoster::post(const IMessage* message) {
    ScopedLock locked(m_lock);
    if (m_poster != nullptr) {
        m_poster->post(message);
    }
}

void SelfPoster::surrenderAndPost(MessagePtr& message) {
    ScopedLock locked(m_lock);
    if (m_poster2 != nullptr) {
        m_poster2->surrenderAndPost(message);
        return;
    }
    // The pointer is emptied first, and own deletes the message even if post throws. post takes
    // m_lock again, which needs a recursive lock.
    MessagePtr own(message.surrender());
    post(own.get());
}

void SelfPoster::unregister() {
    ScopedLock locked(m_lock);
    if (m_poster == nullptr) {
        return;
    }
    // Both pointers are cleared before release, because surrenderAndPost tests m_poster2 alone and
    // would otherwise use a released poster.
    m_poster2 = nullptr;
    IPoster* poster = m_poster;
    m_poster = nullptr;
    poster->release();
    queueFactory_->unregisterReceiver(m_receiverID);
}

} // namespace message
} // namespace kestro
} // namespace zu
