#include "zu/kestro/message/Poster.h"

#include "zu/kestro/InterfaceIDs.h"
#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

void Poster::post(const IMessage* message) {
    // The copy is made before the lock: it is the caller's work and needs no guard.
    MessagePtr copy(message != nullptr ? message->copy() : nullptr);
    zu::vor::osdep::ScopedLock locked(messageLock());
    handOver(copy.surrender());
}

void Poster::surrenderAndPost(MessagePtr& message) {
    MessagePtr own(message.surrender());
    zu::vor::osdep::ScopedLock locked(messageLock());
    handOver(own.surrender());
}

void Poster::release() {
    zu::vor::osdep::ScopedLock locked(messageLock());
    releaseSource();
}

zu::vor::Interface* Poster::getInterface(std::uint32_t id) {
    if (id == k_IPosterID || id == k_IPoster2ID) {
        return static_cast<IPoster2*>(this);
    }
    return nullptr;
}

} // namespace message
} // namespace kestro
} // namespace zu
