// A duration: 64.64 fixed-point seconds. Timer periods and time-outs are given in it.
#pragma once

#include "zu/vor/FixedPoint128.h"

namespace zu {
namespace vor {

class RelTime : public nZUSS100::tFixedPoint128<64u, true> {
public:
    RelTime() = default;
    using tFixedPoint128::tFixedPoint128;
    // Results of the fixed-point operators (differences of two AbsTime values among them) are copied in.
    constexpr RelTime(const nZUSS100::tFixedPoint128<64u, true>& value) noexcept : tFixedPoint128(value) {}
};

} // namespace vor
} // namespace zu
