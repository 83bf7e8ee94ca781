// The plain poster: queues a copy of each message (or the message itself) for its receiver and
// returns. Made by the factory's newPoster(receiverID).
#pragma once

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/MessageSource.h"

namespace zu {
namespace kestro {
namespace message {

class Poster : public MessageSource, public IPoster2, public zu::kestro::IGetInterface {
public:
    explicit Poster(ReceiverRecord* record) noexcept : MessageSource(record) {}

    void post(const IMessage* message) override;
    void release() override;
    void surrenderAndPost(MessagePtr& message) override;
    // 700 and 710: the IPoster2 part.
    zu::vor::Interface* getInterface(std::uint32_t id) override;
};

} // namespace message
} // namespace kestro
} // namespace zu
