/*
 * Passes a bool through or negates it; negation undoes itself, so both directions share one
 * expression, and with no range to leave each reports k_InRange.
 */
#include "zu/monads/tag/LogicalScaler.h"

namespace zu {
namespace monads {
namespace tag {

bool LogicalScaler::scaleValue(const bool& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return m_invert ? !value : value;
}

bool LogicalScaler::reverseScaleValue(const bool& value, Coercer::Result* result) {
    SetResult(result, Coercer::k_InRange);
    return m_invert ? !value : value;
}

} // namespace tag
} // namespace monads
} // namespace zu
