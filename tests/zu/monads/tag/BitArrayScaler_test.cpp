/*
 * Checks that a scaler built from two masks first flips the bits of the first and then keeps only
 * those of the second, and that the reverse direction does the same instead of undoing it. Bit
 * arrays, numbers and bools all come out as bit arrays when passed as VarData.
 */
#include "zu/monads/tag/BitArrayScaler.h"

#include "support/NoLiveValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using zu::monads::tag::BitArrayScaler;
using zu::monads::tag::Coercer;

namespace {

class BitArrayScalerTest : public testsupport::NoLiveValues {};

// A starting value that differs from the expected result, so the check proves that the scaler
// wrote one.
const auto k_Untouched = static_cast<Coercer::Result>(7);

TEST_F(BitArrayScalerTest, InvertsThenSelectsTheSameWayInBothDirections) {
    struct Case {
        const char* name;
        VarData value;
        std::uint32_t bits;
    };
    const std::vector<Case> cases = {
        {"bit array", VarData(0x35u), 0x38},
        {"plain double", VarData(53.0), 0x38},
        {"double of another sub-kind", VarData(2u, 53.0), 0x38},
        {"bool", VarData(true), 0x0C},
        {"all ones", VarData(0xFFFFFFFFu), 0x30},
    };
    // For 0x35, flipping with 0x0F gives 0x3A, and keeping 0x3C leaves 0x38. True counts as 1: it
    // becomes 0x0E, then 0x0C.
    BitArrayScaler scaler(VarData(0x0Fu), VarData(0x3Cu));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool reverse : {false, true}) {
            Coercer::Result result = k_Untouched;
            const VarData got =
                reverse ? scaler.reverseScaleValue(c.value, &result) : scaler.scaleValue(c.value, &result);
            EXPECT_EQ(0x80003u, got.getTypeWord());
            std::uint32_t bits = 0;
            EXPECT_TRUE(got.getBitArray(bits));
            EXPECT_EQ(c.bits, bits);
            EXPECT_EQ(Coercer::k_InRange, result);
        }
    }
    // Masks of plain numbers are read as bit arrays too; doubles and bools pass unchanged.
    BitArrayScaler plainMasks(VarData(15.0), VarData(60.0));
    std::uint32_t bits = 0;
    EXPECT_TRUE(plainMasks.scaleValue(VarData(0x35u), nullptr).getBitArray(bits));
    EXPECT_EQ(0x38u, bits);
    EXPECT_EQ(53.0, scaler.scaleValue(53.0, nullptr));
    EXPECT_TRUE(scaler.reverseScaleValue(true, nullptr));
}

} // namespace
