/*
 * Takes queued messages on behalf of one client point and passes the payload of each data change
 * to deliverDataChange, ignoring messages of another type.
 */
#include "zu/kestro/plugin/WendoRTClient/OnDataChangePoster.h"

#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

OnDataChangePoster::OnDataChangePoster(ClientPoint& point) : m_point(point) {}

OnDataChangePoster::~OnDataChangePoster() = default;

zu::kestro::message::IMessage* OnDataChangePoster::receive(const zu::kestro::message::IMessage* message) {
    const auto* change = dynamic_cast<const DataChangeMessage*>(message);
    if (change != nullptr) {
        m_point.deliverDataChange(change->payload());
    }
    // The change was posted, not sent, so nobody waits for an answer.
    return nullptr;
}

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu
