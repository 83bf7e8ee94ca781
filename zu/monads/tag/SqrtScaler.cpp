/*
 * Scales by a square root in one direction and a square in the other, with both factors worked out
 * once in the constructor. When coercion is on, each direction limits its own output and the
 * coercer reports the result; otherwise the report is k_InRange.
 */
#include "zu/monads/tag/SqrtScaler.h"

#include <cmath>

namespace zu {
namespace monads {
namespace tag {

// Raw 4..20 to engineering 0..100 gives factor 100 / 4 = 25 and reverse factor 16 / 10000 =
// 0.0016. Raw 8 scales to 25 * 2 = 50, and back to 4 + 2500 * 0.0016 = 8.
SqrtScaler::SqrtScaler(bool coerce, double rawMin, double rawMax, double engMin, double engMax)
    : m_rawMin(rawMin), m_engMin(engMin) {
    const double rawSpan = rawMax - rawMin;
    const double engSpan = engMax - engMin;
    m_factor = rawSpan != 0.0 ? engSpan / std::sqrt(rawSpan) : 0.0;
    m_reverseFactor = engSpan != 0.0 ? rawSpan / (engSpan * engSpan) : 0.0;
    if (coerce) {
        m_rawCoercer = std::make_unique<Coercer>(rawMin, rawMax);
        m_engCoercer = MakeOrderedCoercer(engMin, engMax);
    }
}

double SqrtScaler::scaleValue(const double& value, Coercer::Result* result) {
    const double d = value - m_rawMin;
    // One rounding for the product and the sum, the same on every build.
    const double scaled = d < 0.0 ? 0.0 : std::fma(m_factor, std::sqrt(d), m_engMin);
    if (m_engCoercer) {
        return m_engCoercer->coerce(scaled, result);
    }
    SetResult(result, Coercer::k_InRange);
    return scaled;
}

double SqrtScaler::reverseScaleValue(const double& value, Coercer::Result* result) {
    const double d = value - m_engMin;
    const double raw = d < 0.0 ? 0.0 : m_rawMin + d * d * m_reverseFactor;
    if (m_rawCoercer) {
        return m_rawCoercer->coerce(raw, result);
    }
    SetResult(result, Coercer::k_InRange);
    return raw;
}

VarData SqrtScaler::scaleValue(const VarData& value, Coercer::Result* result) {
    return scaleNumber(value, result, false);
}

VarData SqrtScaler::reverseScaleValue(const VarData& value, Coercer::Result* result) {
    return scaleNumber(value, result, true);
}

} // namespace tag
} // namespace monads
} // namespace zu
