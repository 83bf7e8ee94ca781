#include "zu/monads/tag/BitArrayScaler.h"

namespace zu {
namespace monads {
namespace tag {

VarData BitArrayScaler::scaleValue(const VarData& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    // The bit-array operators convert a copy of each side to a double and read it as a bit array.
    return (value ^ m_invertMask) & m_selectMask;
}

VarData BitArrayScaler::reverseScaleValue(const VarData& value, Coercer::Result* result) {
    return BitArrayScaler::scaleValue(value, result);
}

} // namespace tag
} // namespace monads
} // namespace zu
