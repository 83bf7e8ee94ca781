// Posters and senders: the handles through which any thread reaches one registered receiver.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/vor/Interface.h"

namespace zu {
namespace kestro {
namespace message {

class IPoster {
public:
    // Queues a copy of the message (null stays null); the caller keeps its own. A full queue
    // refuses a message that is not critical with BoundExceeded2 ("Message queue").
    virtual void post(const IMessage* message) = 0;
    // Gives the poster up; the caller must not use it afterwards.
    virtual void release() = 0;
    virtual ~IPoster() = default;
};

class IPoster2 : public zu::vor::Interface, public IPoster {
public:
    // Hands the message itself over; the pointer is empty afterwards, also when refused.
    virtual void surrenderAndPost(MessagePtr& message) = 0;
};

class ISender {
public:
    // Queues a copy and blocks until the receiver has handled it on the queue's thread; returns
    // its response, which the caller then owns (null when the receiver answered null, was
    // unregistered, threw, or the queue was released). On the queue's own thread the receiver
    // is called directly.
    virtual IMessage* send(const IMessage* message) = 0;
    virtual void release() = 0;
    virtual ~ISender() = default;
};

class ISender2 : public zu::vor::Interface, public ISender {
public:
    virtual IMessage* surrenderAndSend(MessagePtr& message) = 0;
};

} // namespace message
} // namespace kestro
} // namespace zu
