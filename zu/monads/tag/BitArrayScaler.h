// Scaling of a bit-array tag: the 32-bit word XOR the invert mask, AND the select mask. The same
// operation serves both directions (it is not inverted on the way back).
#pragma once

#include "zu/monads/tag/ScalerBase.h"

namespace zu {
namespace monads {
namespace tag {

class BitArrayScaler : public ScalerBase {
public:
    // The masks are read as bit arrays whatever their kind.
    BitArrayScaler(const VarData& invertMask, const VarData& selectMask) noexcept
        : m_invertMask(invertMask), m_selectMask(selectMask) {}

    using ScalerBase::reverseScaleValue;
    using ScalerBase::scaleValue;
    // Any value is taken as a number and read as a bit array; the answer is a bit array.
    VarData scaleValue(const VarData& value, Coercer::Result* result) override;
    VarData reverseScaleValue(const VarData& value, Coercer::Result* result) override;

private:
    VarData m_invertMask;
    VarData m_selectMask;
};

} // namespace tag
} // namespace monads
} // namespace zu
