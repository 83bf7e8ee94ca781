// Carries a remote data change from the runtime's thread to the engine's message thread: each
// client point owns one, registered on the main queue under a receiver id of its own, so that a
// change still queued when the point goes is dropped with the receiver.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfPoster.h"
#include "zu/vor/AbsTime.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

class ClientPoint;

class OnDataChangePoster : public zu::kestro::message::SelfPoster {
public:
    // One data change as the runtime reported it.
    struct MessageData {
        ClientPoint* point;
        std::uint32_t mask; // 1 value, 2 quality, 4 time, 8 status word
        VarData value;
        std::uint64_t quality;
        std::uint32_t status;
        zu::vor::AbsTime time;
    };
    using DataChangeMessage = zu::kestro::message::Message<MessageData, false>;

    explicit OnDataChangePoster(ClientPoint& point);
    ~OnDataChangePoster() override;

    // On the message thread: hands a data change to the point.
    zu::kestro::message::IMessage* receive(const zu::kestro::message::IMessage* message) override;

private:
    ClientPoint& m_point;
};

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
