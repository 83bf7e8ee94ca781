// The base of an object that hands work from any thread to the message thread by posting to
// itself: it is a receiver on the main queue and holds a poster aimed at that receiver. A
// subclass supplies receive, which runs on the message thread.
//
// The lock (recursive) guards the receiver id and the two poster pointers, so that post and its
// surrendering form never use a poster that unregister is releasing. It is not held around
// receive. Built while the mixin names no factory, the object is inert: post does nothing.
//
// A receiver may be destroyed only when no delivery to it can be running: unregister on the
// message thread, or while it delivers nothing to this object.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/vor/osdep/CriticalSection.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class IPoster;
class IPoster2;

class SelfPoster : public IReceiver, public KestroMessageQueueMixin {
public:
    SelfPoster();
    ~SelfPoster() override;
    SelfPoster(const SelfPoster&) = delete;
    SelfPoster& operator=(const SelfPoster&) = delete;

    // Queues a copy for this object; nothing once unregistered. A full main queue refuses a
    // message that is not critical with BoundExceeded2.
    void post(const IMessage* message);
    // Hands the message itself over (or posts and deletes it); the pointer is empty afterwards.
    void surrenderAndPost(MessagePtr& message);
    // Stops receiving: releases the poster and unregisters. A second call does nothing.
    void unregister();

private:
    std::uint32_t m_receiverID = 0;
    IPoster* m_poster = nullptr;
    IPoster2* m_poster2 = nullptr;
    zu::vor::osdep::CriticalSection m_lock;
};

} // namespace message
} // namespace kestro
} // namespace zu
