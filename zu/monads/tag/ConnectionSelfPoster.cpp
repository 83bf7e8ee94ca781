/*
 * Turns a reported connection change into a queued message and, on its delivery, into one of four
 * calls on the owning tag.
 */
#include "zu/monads/tag/ConnectionSelfPoster.h"

#include "zu/monads/tag/TagMonad.h"

namespace zu {
namespace monads {
namespace tag {

void ConnectionSelfPoster::postMessage(std::uint32_t id, bool payload) {
    const ConnectionMessage message(id, payload);
    post(&message);
}

zu::kestro::message::IMessage* ConnectionSelfPoster::receive(const zu::kestro::message::IMessage* message) {
    // The cast gives null for a null message as well as for one of another type, so neither
    // reaches the tag.
    const auto* connection = dynamic_cast<const ConnectionMessage*>(message);
    if (connection == nullptr) {
        return nullptr;
    }
    switch (connection->what()) {
    case k_ReaderConnected:
        m_owner.connectSourceForReading();
        break;
    case k_WriterConnected:
        // Only this case reads the payload.
        m_owner.connectSourceForWriting(connection->payload());
        break;
    case k_ReaderDisconnected:
        m_owner.disconnectSourceReading();
        break;
    case k_WriterDisconnected:
        m_owner.disconnectSourceWriting();
        break;
    default:
        break;
    }
    return nullptr;
}

} // namespace tag
} // namespace monads
} // namespace zu
