/*
 * Runs a table of ranges and values through Coercer::coerce and checks both the number returned
 * and the side written through the result pointer. A second test builds coercers with
 * MakeOrderedCoercer from the same two limits in either order. The constructor keeps its limits as
 * given and only the factory sorts them, which is why reversed ranges have rows of their own in
 * the table.
 */
#include "zu/monads/tag/Coercer.h"

#include "support/SameNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using testsupport::SameNumber;
using zu::monads::tag::Coercer;

namespace {

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
// Preset before each coercion, so a call that forgets to write its result cannot pass on what the
// previous case left behind.
const auto k_Untouched = static_cast<Coercer::Result>(7);

TEST(Coercer, ClampsAndTellsTheSide) {
    struct Case {
        double minimum, maximum, value;
        double expected;
        Coercer::Result result;
    };
    const std::vector<Case> cases = {
        {0.0, 10.0, 5.0, 5.0, Coercer::k_InRange},
        {0.0, 10.0, 0.0, 0.0, Coercer::k_InRange},
        {0.0, 10.0, 10.0, 10.0, Coercer::k_InRange},
        {0.0, 10.0, 10.5, 10.0, Coercer::k_ClampedHigh},
        {0.0, 10.0, -0.5, 0.0, Coercer::k_ClampedLow},
        {0.0, 10.0, k_NaN, k_NaN, Coercer::k_InRange},
        // A reversed range yields its minimum for everything: "below" under it, "above" otherwise.
        {100.0, 0.0, 50.0, 100.0, Coercer::k_ClampedLow},
        {100.0, 0.0, -5.0, 100.0, Coercer::k_ClampedLow},
        {100.0, 0.0, 100.0, 100.0, Coercer::k_ClampedHigh},
        {100.0, 0.0, 150.0, 100.0, Coercer::k_ClampedHigh},
        {100.0, 0.0, k_NaN, k_NaN, Coercer::k_InRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.minimum << ", " << c.maximum << "] " << c.value);
        const Coercer coercer(c.minimum, c.maximum);
        Coercer::Result result = k_Untouched;
        // SameNumber rather than EXPECT_EQ, because the NaN rows expect NaN back and NaN never
        // compares equal to itself.
        EXPECT_TRUE(SameNumber(c.expected, coercer.coerce(c.value, &result)));
        EXPECT_EQ(c.result, result);
        // Without a place for the result the value is the same.
        EXPECT_TRUE(SameNumber(c.expected, coercer.coerce(c.value, nullptr)));
    }
}

TEST(Coercer, OrderedCoercerTakesTheLowerLimitFirst) {
    for (const auto& limits : {std::make_pair(0.0, 10.0), std::make_pair(10.0, 0.0)}) {
        const auto coercer = zu::monads::tag::MakeOrderedCoercer(limits.first, limits.second);
        EXPECT_EQ(0.0, coercer->minimum());
        EXPECT_EQ(10.0, coercer->maximum());
    }
}

} // namespace
