// The receiver of a bounded queue's states. stateChanged runs on the queue's thread right after
// a delivery, with the message-system lock held.
#pragma once

#include "zu/vor/Interface.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class IMessageQueueStateReceiver : public zu::vor::Interface {
public:
    enum MessageQueueState : std::int32_t { Normal = 0, CloseToOverflow = 1, Overflown = 2 };
    // Further interfaces of a state receiver; the system defines none.
    enum InterfaceID : std::uint32_t {};

    virtual void stateChanged(unsigned int queueID, MessageQueueState state) = 0;
    virtual zu::vor::Interface* getInterface(InterfaceID id) = 0;
};

} // namespace message
} // namespace kestro
} // namespace zu
