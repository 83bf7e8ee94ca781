// A poster that forwards each response of its receiver to a second receiver, through a poster
// of its own. Made by the factory's newPoster(receiverID, responseReceiverID).
#pragma once

#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/MessageSource.h"

namespace zu {
namespace kestro {
namespace message {

class RespondingPoster : public MessageSource, public IPoster {
public:
    // Owns responsePoster.
    RespondingPoster(ReceiverRecord* record, IPoster* responsePoster) noexcept
        : MessageSource(record), m_responsePoster(responsePoster) {}
    ~RespondingPoster() override;

    // Posts a copy of the response (null as a null message), then deletes it.
    void doResponse(IMessage* response) override;
    void post(const IMessage* message) override;
    void release() override;

private:
    IPoster* m_responsePoster;
};

} // namespace message
} // namespace kestro
} // namespace zu
