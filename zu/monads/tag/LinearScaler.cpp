/*
 * Computes with the inherited line in either direction and then limits the outcome, not the input;
 * without coercion the computed number is returned as it is.
 */
#include "zu/monads/tag/LinearScaler.h"

namespace zu {
namespace monads {
namespace tag {

LinearScaler::LinearScaler(bool coerce, double rawMin, double rawMax, double engMin, double engMax)
    : PolynomialScaler(rawMin, rawMax, engMin, engMax) {
    if (coerce) {
        m_rawCoercer = std::make_unique<Coercer>(rawMin, rawMax);
        // With raw 0 to 10 and engineering 100 to 0, raw 12 scales to -20; ordered limits of 0 and
        // 100 coerce that to 0.
        m_engCoercer = MakeOrderedCoercer(engMin, engMax);
    }
}

double LinearScaler::scaleValue(const double& value, Coercer::Result* result) {
    const double scaled = PolynomialScaler::scaleValue(value, result);
    return m_engCoercer ? m_engCoercer->coerce(scaled, result) : scaled;
}

double LinearScaler::reverseScaleValue(const double& value, Coercer::Result* result) {
    const double raw = PolynomialScaler::reverseScaleValue(value, result);
    return m_rawCoercer ? m_rawCoercer->coerce(raw, result) : raw;
}

} // namespace tag
} // namespace monads
} // namespace zu
