// Messages: what a poster or sender carries to a receiver on a queue's thread.
//
// A message given to post or send is copied; the surrender forms hand the message itself over.
// A receiver never keeps the message it is given (it copies it when it needs it later), and the
// response it returns becomes the property of the message system.
#pragma once

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/SmartPtr.h"

#include <cstdint>
#include <utility>

namespace zu {
namespace kestro {
namespace message {

class IMessage : public zu::vor::DLLAlloced {
public:
    // A new message equal to this one; the caller owns it.
    virtual IMessage* copy() const = 0;
    // Tells the receiver which kind of message it holds; chosen by each receiver for its own.
    virtual std::uint32_t what() const = 0;
    virtual ~IMessage() = default;
};

class IMessage2 : public IMessage {
public:
    // True when a full queue must never refuse or drop the message. A message that is only an
    // IMessage, and a null message, count as critical.
    virtual bool isCritical() const = 0;
};

// The sole owner of one message.
using MessagePtr =
    zu::vor::SmartPtr<IMessage, zu::vor::NoncopyableSPCopyPolicy<IMessage>,
                      zu::vor::DeletingSPReleasePolicy<IMessage>, zu::vor::PointerSPStoragePolicy<IMessage>>;

// The one concrete message: an id and a payload held by value (a pointer payload is not owned).
template <typename T, bool critical>
class Message : public IMessage2 {
public:
    Message(std::uint32_t id, const T& payload) : m_id(id), m_payload(payload) {}

    IMessage* copy() const override { return new Message(m_id, m_payload); }
    std::uint32_t what() const override { return m_id; }
    bool isCritical() const override { return critical; }

    const T& payload() const noexcept { return m_payload; }
    T& payload() noexcept { return m_payload; }

private:
    std::uint32_t m_id;
    T m_payload;
};

// True for null, for a message that is only an IMessage and for a critical IMessage2.
bool IsCriticalMessage(const IMessage* message);

} // namespace message
} // namespace kestro
} // namespace zu
