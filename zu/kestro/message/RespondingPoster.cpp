/*
 * Queues copies for one receiver and passes its answers on through a second poster, which is ended
 * by release, not delete.
 */
#include "zu/kestro/message/RespondingPoster.h"

#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

RespondingPoster::~RespondingPoster() {
    m_responsePoster->release();
}

void RespondingPoster::doResponse(IMessage* response) {
    // Takes ownership first, so the response is deleted even if post throws.
    MessagePtr own(response);
    m_responsePoster->post(own.get());
}

void RespondingPoster::post(const IMessage* message) {
    MessagePtr copy(message != nullptr ? message->copy() : nullptr);
    zu::vor::osdep::ScopedLock locked(messageLock());
    handOver(copy.surrender());
}

void RespondingPoster::release() {
    zu::vor::osdep::ScopedLock locked(messageLock());
    releaseSource();
}

} // namespace message
} // namespace kestro
} // namespace zu
