/*
 * Maps raw to engineering values along a line whose two coefficients the constructor derives. The
 * double overloads do the arithmetic, and the VarData overloads reach them through scaleNumber.
 */
#include "zu/monads/tag/PolynomialScaler.h"

#include <cmath>

namespace zu {
namespace monads {
namespace tag {

// Raw 4..20 to engineering 0..100 gives factor 100 / 16 = 6.25 and constant 0 - 6.25 * 4 = -25.
// Raw 12 scales to 75 - 25 = 50, and the reverse is (50 + 25) / 6.25 = 12.
PolynomialScaler::PolynomialScaler(double rawMin, double rawMax, double engMin, double engMax) {
    const double factor = (engMax - engMin) / (rawMax - rawMin);
    m_coefficients.push_back(engMin - factor * rawMin);
    m_coefficients.push_back(factor);
}

double PolynomialScaler::scaleValue(const double& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    const std::uint32_t count = m_coefficients.size();
    if (count == 2) {
        // One rounding, the same on every build.
        return std::fma(m_coefficients[1], value, m_coefficients[0]);
    }
    double sum = 0.0;
    // The constant term needs no special case, since pow with exponent 0 is 1 for zero and NaN
    // too.
    for (std::uint32_t i = 0; i < count; ++i) {
        sum += m_coefficients[i] * std::pow(value, static_cast<double>(i));
    }
    return sum;
}

double PolynomialScaler::reverseScaleValue(const double& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return (value - m_coefficients[0]) / m_coefficients[1];
}

VarData PolynomialScaler::scaleValue(const VarData& value, Coercer::Result* result) {
    return scaleNumber(value, result, false);
}

VarData PolynomialScaler::reverseScaleValue(const VarData& value, Coercer::Result* result) {
    return scaleNumber(value, result, true);
}

} // namespace tag
} // namespace monads
} // namespace zu
