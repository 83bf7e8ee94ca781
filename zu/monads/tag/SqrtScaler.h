// Square-root scaling, for flows measured by differential pressure: the engineering value grows
// with the square root of the raw value's distance from rawMin. Values below the start of either
// range scale to 0.0, not to the range's minimum.
#pragma once

#include "zu/monads/tag/ScalerBase.h"

#include <memory>

namespace zu {
namespace monads {
namespace tag {

class SqrtScaler : public ScalerBase {
public:
    // Coercers as for LinearScaler. Equal raw limits give a factor of 0 (every value from rawMin
    // up scales to engMin), a reversed raw range a NaN factor; equal engineering limits give a
    // reverse factor of 0.
    SqrtScaler(bool coerce, double rawMin, double rawMax, double engMin, double engMax);

    using ScalerBase::reverseScaleValue;
    using ScalerBase::scaleValue;
    double scaleValue(const double& value, Coercer::Result* result) override;
    VarData scaleValue(const VarData& value, Coercer::Result* result) override;
    double reverseScaleValue(const double& value, Coercer::Result* result) override;
    VarData reverseScaleValue(const VarData& value, Coercer::Result* result) override;

private:
    double m_rawMin;
    double m_engMin;
    std::unique_ptr<Coercer> m_rawCoercer; // null without coercion
    std::unique_ptr<Coercer> m_engCoercer; // null without coercion
    double m_factor;                       // engSpan / sqrt(rawSpan)
    double m_reverseFactor;                // rawSpan / engSpan^2
};

} // namespace tag
} // namespace monads
} // namespace zu
