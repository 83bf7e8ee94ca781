// Turns the main queue's states into system events: Information when it is normal again, a
// Warning when it is close to overflow, an Error when it has overflown. Called on the message
// thread with the message-system lock held.
#pragma once

#include "zu/kestro/message/IMessageQueueStateReceiver.h"

namespace zu {
namespace kestro {
namespace plugin {
class IPlugInRx2;
} // namespace plugin

namespace message {

class QueueSizeWarner : public IMessageQueueStateReceiver {
public:
    // The host is not owned; with a null host nothing is reported.
    explicit QueueSizeWarner(plugin::IPlugInRx2* host) noexcept : m_host(host) {}

    void stateChanged(unsigned int queueID, MessageQueueState state) override;
    // Null for every id.
    zu::vor::Interface* getInterface(InterfaceID id) override;

private:
    plugin::IPlugInRx2* m_host;
};

} // namespace message
} // namespace kestro
} // namespace zu
