/*
 * Checks the conversion between raw and engineering values in both directions, with and without
 * coercion, for LinearScaler and for PolynomialScaler. The LinearScaler tables go through the
 * shared rangescaler runner, while the polynomial tests call scaleValue and reverseScaleValue
 * directly. The way there evaluates the polynomial and the way back inverts only its linear part;
 * where coercion is on, the result is then clamped on the side it was scaled to.
 */
#include "zu/monads/tag/LinearScaler.h"

#include "RangeScalerCases.h"
#include "support/SameNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using testsupport::SameNumber;
using zu::monads::tag::Coercer;
using zu::monads::tag::LinearScaler;
using zu::monads::tag::PolynomialScaler;

namespace {

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
const double k_Inf = std::numeric_limits<double>::infinity();
using rangescaler::k_Untouched;
using rangescaler::Limits;

// Fixes the scaler type of the shared runner, so the tests can pass plain brace lists.
void RunCases(const std::vector<rangescaler::Case>& cases) {
    rangescaler::RunCases<LinearScaler>(cases);
}

TEST(LinearScaler, ScalesAndCoerces) {
    // A Limits holds the coercion flag, the two raw limits, then the two engineering limits. In
    // the rows, the flag after the limits is true for the way back: 50 raw gives 50 * 10 / 100 =
    // 5, and 5 gives 50 again.
    const Limits plain = {false, 0.0, 100.0, 0.0, 10.0};
    const Limits coerced = {true, 0.0, 100.0, 0.0, 10.0};
    // The line is 10 - 0.1 * raw, so raw 30 gives 7. Raw -10 gives 11, which is clamped to 10 and
    // reported as high although the raw value was too low: the side refers to the scaled number.
    // The engineering limits are ordered before clamping, unlike the raw ones in the next test.
    const Limits falling = {true, 0.0, 100.0, 10.0, 0.0}; // engineering limits the other way round
    RunCases({
        {"plain", plain, false, 50.0, 5.0, Coercer::k_InRange},
        {"plain", plain, true, 5.0, 50.0, Coercer::k_InRange},
        {"plain", plain, false, 200.0, 20.0, Coercer::k_InRange},
        {"plain", plain, true, -1.0, -10.0, Coercer::k_InRange},
        {"coerced", coerced, false, 50.0, 5.0, Coercer::k_InRange},
        {"coerced", coerced, false, 200.0, 10.0, Coercer::k_ClampedHigh},
        {"coerced", coerced, false, -10.0, 0.0, Coercer::k_ClampedLow},
        {"coerced", coerced, true, 20.0, 100.0, Coercer::k_ClampedHigh},
        {"coerced", coerced, true, -1.0, 0.0, Coercer::k_ClampedLow},
        {"falling", falling, false, 30.0, 7.0, Coercer::k_InRange},
        {"falling", falling, false, -10.0, 10.0, Coercer::k_ClampedHigh},
        {"falling", falling, false, 200.0, 0.0, Coercer::k_ClampedLow},
        // c0 + c1 * x in one rounding: 0.1 * 7 + 1 rounded twice would be 1.7000000000000002.
        {"fused", {false, 0.0, 10.0, 1.0, 2.0}, false, 7.0, 1.7, Coercer::k_InRange},
        {"fused", {false, 0.0, 10.0, 1.0, 2.0}, false, 33.0, 4.3, Coercer::k_InRange},
    });
}

TEST(LinearScaler, ReversedRawRangeGivesRawMinOnTheWayBack) {
    // The raw coercer keeps RawMin as its minimum above its maximum.
    const Limits reversed = {true, 100.0, 0.0, 0.0, 10.0};
    // The line is again 10 - 0.1 * raw, so 5 goes back to raw 50. That lies below the minimum of
    // 100 and is reported as low, while raw 100 and 150 are above the maximum of 0 and reported as
    // high.
    RunCases({
        {"reversed", reversed, true, 5.0, 100.0, Coercer::k_ClampedLow},   // raw 50
        {"reversed", reversed, true, 10.0, 100.0, Coercer::k_ClampedLow},  // raw 0
        {"reversed", reversed, true, 0.0, 100.0, Coercer::k_ClampedHigh},  // raw 100
        {"reversed", reversed, true, -5.0, 100.0, Coercer::k_ClampedHigh}, // raw 150
        {"reversed", reversed, false, 50.0, 5.0, Coercer::k_InRange},
    });
}

TEST(LinearScaler, DegenerateLimitsFollowFloatingPoint) {
    // With raw limits 5 and 5 the slope is 10 / 0 = inf and the offset -inf. Raw -1 then gives
    // -inf - inf = -inf, but raw 6 gives -inf + inf = NaN. With both raw limits 0 the offset
    // itself is NaN, from inf * 0. In the coerced row the way back gives 1 / 0 = inf, which the
    // clamp turns into 100.
    RunCases({
        // Equal raw limits: an infinite slope.
        {"equal raw", {false, 5.0, 5.0, 0.0, 10.0}, false, -1.0, -k_Inf, Coercer::k_InRange},
        {"equal raw", {false, 5.0, 5.0, 0.0, 10.0}, false, 6.0, k_NaN, Coercer::k_InRange},
        {"equal raw", {false, 5.0, 5.0, 0.0, 10.0}, true, 3.0, k_NaN, Coercer::k_InRange},
        {"equal raw at 0", {false, 0.0, 0.0, 0.0, 10.0}, false, 1.0, k_NaN, Coercer::k_InRange},
        // Equal raw and engineering limits: 0 / 0.
        {"equal both", {false, 5.0, 5.0, 3.0, 3.0}, false, 5.0, k_NaN, Coercer::k_InRange},
        // Equal engineering limits: a slope of 0, so the way back divides by 0.
        {"equal eng", {false, 0.0, 100.0, 7.0, 7.0}, false, 42.0, 7.0, Coercer::k_InRange},
        {"equal eng", {false, 0.0, 100.0, 7.0, 7.0}, true, 8.0, k_Inf, Coercer::k_InRange},
        {"equal eng", {false, 0.0, 100.0, 7.0, 7.0}, true, 6.0, -k_Inf, Coercer::k_InRange},
        {"equal eng", {false, 0.0, 100.0, 7.0, 7.0}, true, 7.0, k_NaN, Coercer::k_InRange},
        {"equal eng coerced", {true, 0.0, 100.0, 7.0, 7.0}, true, 8.0, 100.0, Coercer::k_ClampedHigh},
    });
}

// A polynomial of more than two terms, which no constructor makes: the sum of powers on the way
// there, still the linear part on the way back.
class ThreeTermScaler : public PolynomialScaler {
public:
    // The base constructor needs some limits and makes two coefficients from them; these are
    // dropped and replaced by the given ones, constant term first.
    explicit ThreeTermScaler(std::initializer_list<double> coefficients)
        : PolynomialScaler(0.0, 1.0, 0.0, 1.0) {
        m_coefficients.clear();
        for (double c : coefficients) {
            m_coefficients.push_back(c);
        }
    }
};

TEST(PolynomialScaler, MoreTermsSumTheirPowersAndReverseTheLine) {
    ThreeTermScaler scaler({1.0, 2.0, 3.0});
    Coercer::Result result = k_Untouched;
    EXPECT_TRUE(SameNumber(17.0, scaler.scaleValue(2.0, &result))); // 1 + 2 * 2 + 3 * 4
    EXPECT_EQ(Coercer::k_InRange, result);
    result = k_Untouched;
    // Only the first two coefficients are used, so with a third term this is no true inverse: 17
    // came from 2 but goes back to 8.
    EXPECT_TRUE(SameNumber(8.0, scaler.reverseScaleValue(17.0, &result))); // (17 - 1) / 2
    EXPECT_EQ(Coercer::k_InRange, result);
}

TEST(PolynomialScaler, TwoPointsMakeTheLine) {
    // The raw pair comes first, then the engineering pair: (300 - 100) / (20 - 10) = 20 and 100 -
    // 20 * 10 = -100. The line also holds outside the two points, as raw 0 shows, and a null
    // result pointer is accepted both ways.
    PolynomialScaler scaler(10.0, 20.0, 100.0, 300.0); // slope 20, offset -100
    EXPECT_TRUE(SameNumber(200.0, scaler.scaleValue(15.0, nullptr)));
    EXPECT_TRUE(SameNumber(15.0, scaler.reverseScaleValue(200.0, nullptr)));
    EXPECT_TRUE(SameNumber(-100.0, scaler.scaleValue(0.0, nullptr)));
}

} // namespace
