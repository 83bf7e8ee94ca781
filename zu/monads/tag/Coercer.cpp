#include "zu/monads/tag/Coercer.h"

namespace zu {
namespace monads {
namespace tag {

double Coercer::coerce(double value, Result* result) const noexcept {
    // The side is decided before clamping and from the value alone, so a reversed range reports
    // "below" for values under the minimum and "above" for all others.
    if (value < m_minimum) {
        SetResult(result, k_ClampedLow);
    } else if (value > m_maximum) {
        SetResult(result, k_ClampedHigh);
    } else {
        SetResult(result, k_InRange);
    }
    double clamped = m_maximum < value ? m_maximum : value;
    if (clamped < m_minimum) {
        clamped = m_minimum;
    }
    return clamped;
}

std::unique_ptr<Coercer> MakeOrderedCoercer(double a, double b) {
    return a < b ? std::make_unique<Coercer>(a, b) : std::make_unique<Coercer>(b, a);
}

} // namespace tag
} // namespace monads
} // namespace zu
