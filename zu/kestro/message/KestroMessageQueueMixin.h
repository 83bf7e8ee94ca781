// The factory and main queue through which self posters and self senders register. The statics
// are written on the message thread (and by plug-ins while the engine is built on it) before
// any other thread uses a self poster, and read without a lock.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class IQueueFactory;

class KestroMessageQueueMixin {
public:
    virtual ~KestroMessageQueueMixin() = default;

    static void setQueueFactory(IQueueFactory* factory) noexcept { queueFactory_ = factory; }
    static void setKestroQueueID(std::uint32_t id) noexcept { kestroQueueID_ = id; }

    static IQueueFactory* queueFactory_;
    static std::uint32_t kestroQueueID_;
};

} // namespace message
} // namespace kestro
} // namespace zu
