/*
 * Accepts every new value, even an equal or NaN one; Deadband keeps this answer for bools alone.
 */
#include "zu/monads/tag/IDeadband.h"

namespace zu {
namespace monads {
namespace tag {

bool IDeadband::newValue(const double&, const double&) const {
    return true;
}

bool IDeadband::newValue(const bool&, const bool&) const {
    return true;
}

bool IDeadband::newValue(const VarData&, const VarData&) const {
    return true;
}

} // namespace tag
} // namespace monads
} // namespace zu
