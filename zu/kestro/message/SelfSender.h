// The base of an object that hands work from any thread to the message thread and waits for the
// answer: it is a receiver on the main queue and holds a sender aimed at that receiver. A
// subclass supplies receive, which runs on the message thread.
//
// The lock (recursive) guards the receiver id and the two sender pointers and is held for the
// whole of a send, so one caller is served at a time. Built while the mixin names no factory,
// the object is inert: send returns null.
//
// A self sender must never be unregistered or destroyed on the queue's thread while another
// thread may be inside its send: that thread holds the lock while it waits for the queue's
// thread. The engine releases the main queue first, which answers every waiting send with null.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/vor/osdep/CriticalSection.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class ISender;
class ISender2;

class SelfSender : public IReceiver, public KestroMessageQueueMixin {
public:
    SelfSender();
    ~SelfSender() override;
    SelfSender(const SelfSender&) = delete;
    SelfSender& operator=(const SelfSender&) = delete;

    // The response, which the caller owns; null once unregistered.
    IMessage* send(const IMessage* message);
    IMessage* surrenderAndSend(MessagePtr& message);
    void unregister();

private:
    std::uint32_t m_receiverID = 0;
    ISender* m_sender = nullptr;
    ISender2* m_sender2 = nullptr;
    zu::vor::osdep::CriticalSection m_lock;
};

} // namespace message
} // namespace kestro
} // namespace zu
