// The wall clock as an absolute time, and the free-running high-resolution counter.
#pragma once

#include "zu/vor/AbsTime.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// The wall clock, in seconds since 1904-01-01 00:00:00 UTC.
AbsTime CurrentSystemTime();

// Monotonic elapsed time from the controller's counter. Callers keep the low 32 bits of
// getTime and work with differences modulo 2^32.
class CallQPC {
public:
    // Nanoseconds in one unit of getTime.
    static constexpr unsigned int k_MILLI = 1000000;
    static constexpr unsigned int k_MICRO = 1000;

    CallQPC();

    // Whole units of `unit` nanoseconds since the counter's origin; no lock, no allocation.
    std::uint64_t getTime(unsigned int unit) const noexcept;

    // floor(counts * multiplier / frequency), exact over the 96-bit product.
    static std::uint64_t ScaleCounts(std::uint64_t counts, std::uint32_t multiplier,
                                     std::uint64_t frequency) noexcept;

private:
    std::uint64_t frequency_;
};

} // namespace osdep
} // namespace vor
} // namespace zu
