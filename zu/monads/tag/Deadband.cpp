#include "zu/monads/tag/Deadband.h"

#include <cmath>

namespace zu {
namespace monads {
namespace tag {

bool Deadband::newValue(const double& newValue, const double& oldValue) const {
    if (std::isnan(oldValue) && !std::isnan(newValue)) {
        return true;
    }
    // Every comparison with a NaN is false: a NaN is not taken.
    return std::fabs(newValue - oldValue) >= m_width;
}

bool Deadband::newValue(const VarData& newValue, const VarData& oldValue) const {
    // toDouble of a double is its payload; other kinds convert the same on every build, where
    // their payload bytes would not.
    return this->newValue(newValue.toDouble(), oldValue.toDouble());
}

} // namespace tag
} // namespace monads
} // namespace zu
