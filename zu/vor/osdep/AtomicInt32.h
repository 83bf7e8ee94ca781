// A 32-bit word with atomic increment and decrement: reference counts and one-time flags.
#pragma once

#include <atomic>
#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

class AtomicInt32 {
public:
    explicit AtomicInt32(std::int32_t value = 0) noexcept : word_(value) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    AtomicInt32(const AtomicInt32&) = delete;
    AtomicInt32& operator=(const AtomicInt32&) = delete;

    // Each returns the new value; wraps in two's complement. The caller whose
    // decrement gives 0 owns the deletion.
    std::int32_t increment() noexcept { return step(1); }
    std::int32_t decrement() noexcept { return step(static_cast<std::uint32_t>(-1)); }

    std::int32_t get() const noexcept { return word_.load(std::memory_order_acquire); }
    // Releases what was written before it, so a flag set after filling a value publishes it.
    void set(std::int32_t value) noexcept {
        word_.store(value, std::memory_order_release);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    bool isGreaterThan(std::int32_t n) const noexcept { return get() > n; }

private:
    std::int32_t step(std::uint32_t delta) noexcept {
        std::int32_t old = word_.load(std::memory_order_relaxed);
        std::int32_t next;
        do {
            // Unsigned arithmetic: the wrap is defined.
            next = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) + delta);
        } while (
            !word_.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
        return next;
    }

    std::atomic<std::int32_t> word_;
};

} // namespace osdep
} // namespace vor
} // namespace zu
