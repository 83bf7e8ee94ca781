// The reference count of the engine's message-thread objects (the timer queue and its timers).
// Plain counts, no atomics: these objects are created, used and released on the message thread
// only. Objects shared with other threads use the common library's counting policies instead.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {

class RefCounted {
public:
    virtual ~RefCounted() = default;

    // A copied count would never reach 0 for one of the two objects.
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    // The creator holds the first reference.
    RefCounted() noexcept = default;

    // Each returns the new count.
    std::int32_t incrementReferenceCount() noexcept { return ++m_count; }
    std::int32_t decrementReferenceCount() noexcept { return --m_count; }

private:
    std::int32_t m_count = 1;
};

} // namespace kestro
} // namespace zu
