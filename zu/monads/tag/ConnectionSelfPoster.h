// The tag's connection messages: what its output item reports of readers and writers is posted
// to the tag itself and handled later on the engine thread, after the wiring call that reported
// it has returned. The messages are critical (a full queue never refuses them) and carry one
// bool:
//   0  a reader connected      connect the source for reading       payload false
//   1  a writer connected      connect the source for writing       payload: a request link
//   2  the reader left         disconnect the source's reading side payload false
//   3  the writer left         disconnect the source's writing side payload false
// Other ids are ignored. Unregistered when the tag goes, so queued messages never reach it.
//
// Threads: posted and received on the message thread.
#pragma once

#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/SelfPoster.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class TagMonad;

class ConnectionSelfPoster : public zu::kestro::message::SelfPoster {
public:
    using ConnectionMessage = zu::kestro::message::Message<bool, true>;

    static constexpr std::uint32_t k_ReaderConnected = 0;
    static constexpr std::uint32_t k_WriterConnected = 1;
    static constexpr std::uint32_t k_ReaderDisconnected = 2;
    static constexpr std::uint32_t k_WriterDisconnected = 3;

    explicit ConnectionSelfPoster(TagMonad& owner) : m_owner(owner) {}

    void postMessage(std::uint32_t id, bool payload);
    // Runs the message's handler on the tag; answers null.
    zu::kestro::message::IMessage* receive(const zu::kestro::message::IMessage* message) override;

private:
    TagMonad& m_owner;
};

} // namespace tag
} // namespace monads
} // namespace zu
