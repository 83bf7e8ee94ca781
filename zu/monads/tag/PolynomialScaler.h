// A polynomial in the raw value, built as the straight line through two points. Its reverse
// inverts only the linear part, whatever the number of coefficients.
#pragma once

#include "zu/monads/tag/ScalerBase.h"

#include "zu/vor/Vector.h"

namespace zu {
namespace monads {
namespace tag {

class PolynomialScaler : public ScalerBase {
public:
    // The line through (rawMin, engMin) and (rawMax, engMax): [engMin - k * rawMin, k] with
    // k = (engMax - engMin) / (rawMax - rawMin). Equal raw limits give an infinite or NaN slope.
    PolynomialScaler(double rawMin, double rawMax, double engMin, double engMax);

    using ScalerBase::reverseScaleValue;
    using ScalerBase::scaleValue;
    double scaleValue(const double& value, Coercer::Result* result) override;
    VarData scaleValue(const VarData& value, Coercer::Result* result) override;
    double reverseScaleValue(const double& value, Coercer::Result* result) override;
    VarData reverseScaleValue(const VarData& value, Coercer::Result* result) override;

protected:
    // c0, c1, ...: the value is the sum of c_i * x^i. Always at least two.
    zu::vor::Vector<double> m_coefficients;
};

} // namespace tag
} // namespace monads
} // namespace zu
