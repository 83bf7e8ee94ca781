/*
 * Compares strings and variant values for the change filter.
 */
#include "zu/kestro/sig/DeltaEquality.h"

#include "wendo/qystatic/VarData.h"

#include <cmath>

namespace zu {
namespace kestro {
namespace sig {

bool DeltaEqual(const zu::vor::NarrowString& value, const zu::vor::NarrowString& last) noexcept {
    return value.equalsNoCase(last);
}

bool DeltaEqual(const VarData& value, const VarData& last) {
    // Both type codes are checked first, so getDoubleValue is called only on doubles; mixed types
    // go straight to compare.
    if (value.getTypeCode() == VarData::k_Double && last.getTypeCode() == VarData::k_Double &&
        (std::isnan(value.getDoubleValue()) || std::isnan(last.getDoubleValue()))) {
        return false;
    }
    return value.compare(last) == 0;
}

} // namespace sig
} // namespace kestro
} // namespace zu
