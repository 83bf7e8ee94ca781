/*
 * Checks when a new value differs enough from the old one to be taken, calling Deadband through
 * IDeadband with plain doubles, with VarData and with bools. The plain IDeadband is then tried by
 * itself and takes even an unchanged value or NaN after NaN, so the filtering comes from the
 * override in Deadband.
 */
#include "zu/monads/tag/Deadband.h"

#include "support/NoLiveValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using zu::monads::tag::Deadband;
using zu::monads::tag::IDeadband;

namespace {

class DeadbandTest : public testsupport::NoLiveValues {};

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
const double k_Inf = std::numeric_limits<double>::infinity();

TEST_F(DeadbandTest, TakesValuesAtLeastTheWidthAwayAndTheFirstNumberAfterNaN) {
    struct Case {
        double width, oldValue, newValue;
        bool taken;
    };
    // The distance is compared with "at least": at width 0.5 from 1.0, 1.5 is taken and 1.4 is
    // not. A width of 0 therefore takes an unchanged number too, since 0 >= 0, but still not a new
    // NaN.
    const std::vector<Case> cases = {
        {0.5, 1.0, 1.4, false},     {0.5, 1.0, 1.5, true},      {0.5, 1.0, 0.6, false},
        {0.5, 1.0, 0.5, true},      {0.5, 1.0, 1.0, false},     {0.5, k_NaN, 3.0, true},
        {0.5, 3.0, k_NaN, false},   {0.5, k_NaN, k_NaN, false}, {0.5, 1.0, k_Inf, true},
        {0.5, k_Inf, k_Inf, false}, // inf - inf is NaN
        {0.0, 1.0, 1.0, true},      {0.0, -0.0, 0.0, true},     {0.0, k_NaN, 1.0, true},
        {0.0, 1.0, k_NaN, false},   {0.0, k_NaN, k_NaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << ", old " << c.oldValue << ", new " << c.newValue);
        const Deadband deadband(c.width);
        const IDeadband& asInterface = deadband;
        // The new value is the first argument and the old one the second, the reverse of the order
        // in the table.
        EXPECT_EQ(c.taken, asInterface.newValue(c.newValue, c.oldValue));
        EXPECT_EQ(c.taken, asInterface.newValue(VarData(c.newValue), VarData(c.oldValue)));
        // Another numeric sub-kind is the same number.
        EXPECT_EQ(c.taken, asInterface.newValue(VarData(7u, c.newValue), VarData(c.oldValue)));
    }
}

TEST_F(DeadbandTest, BoolsAreAlwaysTakenAndTheInterfaceTakesEverything) {
    const Deadband deadband(0.5);
    const IDeadband& asInterface = deadband;
    EXPECT_TRUE(asInterface.newValue(true, true));
    EXPECT_TRUE(asInterface.newValue(false, true));

    const IDeadband base;
    EXPECT_TRUE(base.newValue(1.0, 1.0));
    EXPECT_TRUE(base.newValue(k_NaN, k_NaN));
    EXPECT_TRUE(base.newValue(false, false));
    EXPECT_TRUE(base.newValue(VarData(1.0), VarData(1.0)));
}

} // namespace
