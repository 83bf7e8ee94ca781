// A queue as its owner holds it. One thread, the one that created the queue, processes it.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace message {

class IProcessor {
public:
    // Waits until a message is queued, then delivers the oldest one.
    virtual void process() = 0;
    // The same, waiting at most timeout system clock ticks (0xFFFFFFFF: no limit); true when a
    // message was delivered.
    virtual bool process(unsigned int timeout) = 0;
    virtual bool isEmpty() const = 0;
    // Gives the queue up: everything queued, and everything posted later, is answered with null.
    // The owner must not use the queue afterwards.
    virtual void release() = 0;
    // -1: unbounded.
    virtual void setMaxSize(int maxSize) = 0;
    virtual std::uint32_t getID() const = 0;
    virtual ~IProcessor() = default;
};

} // namespace message
} // namespace kestro
} // namespace zu
