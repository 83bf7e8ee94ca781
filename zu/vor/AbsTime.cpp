#include "zu/vor/AbsTime.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zu {
namespace vor {

// Constant-initialised: usable from other files' static initialisers.
const AbsTime AbsTime::min(INT32_MIN, 0u, 0u, 0u);
const AbsTime AbsTime::max(INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

double AbsTime::getFractionalSeconds(const AbsTime& time) noexcept {
    const double f = (time & AbsTime(0, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu)).toDouble();
    // Keeps the result below 1: a fraction that is a whole second in double precision counts as none.
    const double epsilon = std::numeric_limits<double>::epsilon();
    if (f >= 1.0 || std::fabs(1.0 - f) <= epsilon * std::fmax(1.0, std::fabs(f))) {
        return 0.0;
    }
    return f;
}

} // namespace vor
} // namespace zu
