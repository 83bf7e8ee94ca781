// Checked conversion between integer types.
#pragma once

#include "zu/vor/ExceptionBase.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace zu {
namespace vor {

namespace numericcast {
constexpr const char* k_SourceFile = "zu/vor/NumericCast";
constexpr std::uint32_t k_TooLargeLine = 67;
constexpr std::uint32_t k_NegativeLine = 92;
constexpr std::uint32_t k_UnsignedTooLargeLine = 112;
} // namespace numericcast

// Deals with negative values first, so that the upper-bound test can compare both sides as
// unsigned without a sign changing the result.
template <typename To, typename From>
To NumericCast(From value) {
    static_assert(std::is_integral<To>::value && std::is_integral<From>::value, "integers only");
    using namespace numericcast;
    if constexpr (std::is_signed<From>::value) {
        if (value < 0) {
            // Negative into unsigned, or below a narrower signed type's least value.
            if constexpr (std::is_unsigned<To>::value) {
                throw exception::OutOfRange(k_SourceFile, k_NegativeLine);
            } else if (static_cast<std::intmax_t>(value) <
                       static_cast<std::intmax_t>(std::numeric_limits<To>::min())) {
                // For a std::int8_t target, -129 throws here while -128 passes.
                throw exception::OutOfRange(k_SourceFile, k_NegativeLine);
            }
            return static_cast<To>(value);
        }
    }
    // value >= 0 from here on.
    if (static_cast<std::uintmax_t>(value) > static_cast<std::uintmax_t>(std::numeric_limits<To>::max())) {
        // The reported line tells the kinds of overflow apart: std::uint32_t 0x80000000 into
        // std::int32_t reports 112, while 300 into std::uint8_t reports 67 from a signed or an
        // unsigned source.
        if constexpr (std::is_signed<To>::value && std::is_unsigned<From>::value) {
            throw exception::OutOfRange(k_SourceFile, k_UnsignedTooLargeLine);
        } else {
            throw exception::OutOfRange(k_SourceFile, k_TooLargeLine);
        }
    }
    // The value lies between 0 and To's maximum here, so the cast keeps it exactly.
    return static_cast<To>(value);
}

} // namespace vor
} // namespace zu
