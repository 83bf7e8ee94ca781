// When a change filter counts a new value as the one it passed on last, by value type.
#pragma once

#include "zu/vor/StringBase.h"

class VarData;

namespace zu {
namespace kestro {
namespace sig {

// By their bytes.
inline bool DeltaEqual(bool value, bool last) noexcept {
    return value == last;
}

// Numerically: a NaN equals nothing, not even a NaN; 0.0 equals -0.0.
inline bool DeltaEqual(double value, double last) noexcept {
    return value == last;
}

// Same length and the same characters without regard to the case of ASCII letters.
bool DeltaEqual(const zu::vor::NarrowString& value, const zu::vor::NarrowString& last) noexcept;

// By the variant value's comparison, except that a double which is NaN on either side always
// counts as a change, as it does in the double filter. The comparison alone takes a NaN as equal
// to every double, which would drop a change to NaN and, once NaN was the last value, every
// later number until the next break.
bool DeltaEqual(const VarData& value, const VarData& last);

} // namespace sig
} // namespace kestro
} // namespace zu
