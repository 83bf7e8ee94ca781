// The four words of a fixed-point time value, most significant first, for comparing exact bit patterns.
#pragma once

#include "zu/vor/FixedPoint128.h"

#include <array>
#include <cstdint>

namespace testsupport {

using Words = std::array<std::uint32_t, 4>;

inline Words WordsOf(const nZUSS100::tFixedPoint128<>& value) {
    Words w;
    value.getWords(w[0], w[1], w[2], w[3]);
    return w;
}

} // namespace testsupport
