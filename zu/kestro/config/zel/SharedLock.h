// The store's transaction lock between its clients, held for a scope: the engine's commits do
// not interleave with those of other clients. The wait blocks the engine's message thread.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Configuration;

class SharedLock {
public:
    // The group whose clients share the lock.
    static constexpr const char16_t* GroupName = u"ZU Lumet";

    // Asks for the lock, and after each refusal waits 10 ms and counts 10 off the time-out;
    // Timeout once it reaches 0. ZELException when the question fails.
    SharedLock(Configuration& configuration, std::int32_t timeout);
    // Gives the lock back; never throws.
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    static constexpr std::uint32_t k_QuestionLine = 36;
    static constexpr std::uint32_t k_TimeoutLine = 44;

private:
    Configuration& m_configuration;
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
