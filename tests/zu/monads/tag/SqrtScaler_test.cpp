#include "zu/monads/tag/SqrtScaler.h"

#include "RangeScalerCases.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using zu::monads::tag::Coercer;
using zu::monads::tag::SqrtScaler;

namespace {

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
using rangescaler::Limits;

TEST(SqrtScaler, ScalesCoercesAndDegenerates) {
    const Limits plain = {false, 0.0, 100.0, 0.0, 10.0};
    const Limits shifted = {false, 10.0, 110.0, 2.0, 12.0};
    const Limits coerced = {true, 0.0, 100.0, 2.0, 12.0};
    rangescaler::RunCases<SqrtScaler>({
        {"plain", plain, false, 25.0, 5.0, Coercer::k_InRange},
        {"plain", plain, true, 5.0, 25.0, Coercer::k_InRange},
        {"plain", plain, false, -1.0, 0.0, Coercer::k_InRange},
        {"plain", plain, true, -1.0, 0.0, Coercer::k_InRange},
        {"plain", plain, false, 0.0, 0.0, Coercer::k_InRange},
        // Below the start of a range the answer is 0.0, not the range's minimum.
        {"shifted", shifted, false, 35.0, 7.0, Coercer::k_InRange},
        {"shifted", shifted, true, 7.0, 35.0, Coercer::k_InRange},
        {"shifted", shifted, false, 9.0, 0.0, Coercer::k_InRange},
        {"shifted", shifted, true, 1.0, 0.0, Coercer::k_InRange},
        // The 0.0 below the raw start is coerced like any other value.
        {"coerced", coerced, false, -1.0, 2.0, Coercer::k_ClampedLow},
        {"coerced", coerced, false, 400.0, 12.0, Coercer::k_ClampedHigh},
        {"coerced", coerced, false, 25.0, 7.0, Coercer::k_InRange},
        {"coerced", coerced, true, 22.0, 100.0, Coercer::k_ClampedHigh},
        {"coerced", coerced, true, 7.0, 25.0, Coercer::k_InRange},
        // Scale: factor * sqrt(d) + engMin in one rounding (0.1 * 7 + 1 twice rounded is
        // 1.7000000000000002). Reverse: rawMin + d * d * reverseFactor rounded at each step
        // (in one rounding 1 + 9 * 0.1 would be 1.9000000000000001).
        {"fused", {false, 0.0, 100.0, 1.0, 2.0}, false, 49.0, 1.7, Coercer::k_InRange},
        {"unfused", {false, 1.0, 11.0, 0.0, 10.0}, true, 3.0, 1.9, Coercer::k_InRange},
        // Equal raw limits: factor 0, so everything from RawMin up is EngineeringMin.
        {"equal raw", {false, 5.0, 5.0, 2.0, 12.0}, false, 5.0, 2.0, Coercer::k_InRange},
        {"equal raw", {false, 5.0, 5.0, 2.0, 12.0}, false, 1000.0, 2.0, Coercer::k_InRange},
        {"equal raw", {false, 5.0, 5.0, 2.0, 12.0}, false, 4.0, 0.0, Coercer::k_InRange},
        {"equal raw", {false, 5.0, 5.0, 2.0, 12.0}, true, 7.0, 5.0, Coercer::k_InRange},
        // RawMax below RawMin: the square root of a negative span.
        {"reversed raw", {false, 100.0, 0.0, 0.0, 10.0}, false, 150.0, k_NaN, Coercer::k_InRange},
        {"reversed raw", {false, 100.0, 0.0, 0.0, 10.0}, false, 50.0, 0.0, Coercer::k_InRange},
        {"reversed raw", {false, 100.0, 0.0, 0.0, 10.0}, true, 5.0, 75.0, Coercer::k_InRange},
        // Equal engineering limits: both factors 0.
        {"equal eng", {false, 0.0, 100.0, 3.0, 3.0}, false, 50.0, 3.0, Coercer::k_InRange},
        {"equal eng", {false, 0.0, 100.0, 3.0, 3.0}, true, 4.0, 0.0, Coercer::k_InRange},
    });
}

} // namespace
