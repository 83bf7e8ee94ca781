#include "zu/kestro/message/ReplacingPoster.h"

#include "zu/vor/osdep/ScopedLock.h"

namespace zu {
namespace kestro {
namespace message {

void ReplacingPoster::replaceMessage(MessagePtr& message) {
    message.swap(m_pending);
    m_queued = false;
}

void ReplacingPoster::post(const IMessage* message) {
    MessagePtr copy(message != nullptr ? message->copy() : nullptr);
    zu::vor::osdep::ScopedLock locked(messageLock());
    m_pending.swap(copy); // the previous pending copy goes with `copy`
    if (!m_queued) {
        handOver(nullptr);
        // Also when the entry was answered at once (receiver gone, queue released): no entry
        // will ever clear the flag then, and later posts only replace the pending copy.
        m_queued = true;
    }
}

void ReplacingPoster::release() {
    zu::vor::osdep::ScopedLock locked(messageLock());
    releaseSource();
}

} // namespace message
} // namespace kestro
} // namespace zu
