#include "zu/vor/osdep/SystemClock.h"

#include "zuTimeService.h"

#include <ctime>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Seconds from 1904-01-01 to 1970-01-01: 66 years with 17 leap days.
constexpr AbsTime k_1970_TO_1904_BIAS(0, 2082844800u, 0u, 0u);

} // namespace

AbsTime CurrentSystemTime() {
    timespec ts{};
    zuClockGetTime(CLOCK_REALTIME, &ts);
    // The seconds as an unsigned 32-bit count run on past 2038, to 2106.
    AbsTime now(static_cast<unsigned int>(static_cast<std::uint32_t>(ts.tv_sec)));
    now +=
        nZUSS100::tFixedPoint128<64u, true>(static_cast<double>(static_cast<std::int32_t>(ts.tv_nsec)) / 1e9);
    now += k_1970_TO_1904_BIAS;
    return now;
}

CallQPC::CallQPC() : frequency_(zuTimestampFreq()) {}

std::uint64_t CallQPC::ScaleCounts(std::uint64_t counts, std::uint32_t multiplier,
                                   std::uint64_t frequency) noexcept {
    if (frequency == 0) {
        return 0;
    }
    // counts * multiplier = high * 2^32 + low, with high and low each below 2^64.
    const std::uint64_t high = (counts >> 32) * multiplier;
    const std::uint64_t low = (counts & 0xFFFFFFFFu) * multiplier;
    const std::uint64_t mid = high + (low >> 32); // cannot wrap: high < 2^64 - 2^32
    const std::uint64_t lowWord = low & 0xFFFFFFFFu;
    // Upper 64 bits first, then the remainder joined with the low 32 bits. The frequency is
    // a 32-bit count, so the remainder fits in 32 bits and the join in 64.
    const std::uint64_t quotientHigh = mid / frequency;
    const std::uint64_t remainder = mid % frequency;
    const std::uint64_t quotientLow = ((remainder << 32) | lowWord) / frequency;
    return (quotientHigh << 32) + quotientLow;
}

std::uint64_t CallQPC::getTime(unsigned int unit) const noexcept {
    const std::uint64_t counts = zuTimestamp64();
    const std::uint32_t multiplier = unit == 0 ? 0u : static_cast<std::uint32_t>(1000000000u / unit);
    return ScaleCounts(counts, multiplier, frequency_);
}

} // namespace osdep
} // namespace vor
} // namespace zu
