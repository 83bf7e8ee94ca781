/*
 * Runs a logical scaler in both directions over both booleans: built with invert it negates them,
 * built without it hands them through, and either way it reports k_InRange.
 */
#include "zu/monads/tag/LogicalScaler.h"

#include "support/NoLiveValues.h"

#include <gtest/gtest.h>

using zu::monads::tag::Coercer;
using zu::monads::tag::LogicalScaler;

namespace {

class LogicalScalerTest : public testsupport::NoLiveValues {};

// Put into result before a call, so an answer left by scaleValue cannot pass for one from
// reverseScaleValue.
const auto k_Untouched = static_cast<Coercer::Result>(7);

TEST_F(LogicalScalerTest, InvertsBothWaysOrPassesAndReportsInRange) {
    for (bool invert : {true, false}) {
        LogicalScaler scaler(invert);
        for (bool value : {true, false}) {
            SCOPED_TRACE(testing::Message() << "invert " << invert << ", value " << value);
            Coercer::Result result = k_Untouched;
            EXPECT_EQ(invert ? !value : value, scaler.scaleValue(value, &result));
            EXPECT_EQ(Coercer::k_InRange, result);
            result = k_Untouched;
            EXPECT_EQ(invert ? !value : value, scaler.reverseScaleValue(value, &result));
            EXPECT_EQ(Coercer::k_InRange, result);
        }
        // Numbers and variant values pass unchanged.
        EXPECT_EQ(2.5, scaler.scaleValue(2.5, nullptr));
        // A bool inside a variant stays true even with invert set, and the result pointer may be
        // null.
        const VarData v = scaler.reverseScaleValue(VarData(true), nullptr);
        EXPECT_EQ(2u, v.getTypeWord());
        EXPECT_TRUE(v.getBoolValue());
    }
}

} // namespace
