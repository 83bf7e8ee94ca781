// The receiver of messages.
//
// receive runs on the thread that processes the receiver's queue, without the message-system
// lock, so it may post, send, register and unregister freely; a sender used on the queue's own
// thread calls it directly instead. The message (possibly null) is valid only during the call.
// The response, when not null, is a new message handed to the message system.
//
// A receiver may be destroyed only when no delivery to it can be running: unregister it on the
// queue's thread, or while that thread delivers nothing to it.
#pragma once

namespace zu {
namespace kestro {
namespace message {

class IMessage;

class IReceiver {
public:
    virtual IMessage* receive(const IMessage* message) = 0;
    virtual ~IReceiver() = default;
};

} // namespace message
} // namespace kestro
} // namespace zu
