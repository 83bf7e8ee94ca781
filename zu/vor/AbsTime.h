// A point in time: 64.64 fixed-point seconds since 1904-01-01 00:00:00 UTC.
#pragma once

#include "zu/vor/FixedPoint128.h"

namespace zu {
namespace vor {

class AbsTime : public nZUSS100::tFixedPoint128<64u, true> {
public:
    AbsTime() = default;
    using tFixedPoint128::tFixedPoint128;
    // Results of the fixed-point operators (sums with a RelTime among them) are copied in.
    constexpr AbsTime(const nZUSS100::tFixedPoint128<64u, true>& value) noexcept : tFixedPoint128(value) {}

    // The most negative value, taken to mean no time; and the most positive, taken to mean never.
    static const AbsTime min;
    static const AbsTime max;

    // The fraction of the second in [0, 1): for a negative time the part above the next lower whole second
    // (-0.25 s gives 0.75). A fraction that converts to 1.0, or lies within double's epsilon of it, gives
    // 0.0.
    static double getFractionalSeconds(const AbsTime& time) noexcept;
};

} // namespace vor
} // namespace zu
