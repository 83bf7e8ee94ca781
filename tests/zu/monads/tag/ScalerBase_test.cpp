/*
 * Pins down how scaling treats a value by its kind: doubles, booleans, texts, numbers with a
 * sub-kind and integers held in a FlexData. The tests begin with the base class, whose scaling
 * changes nothing, then take the conversion from double to a 64-bit integer alone, and then run
 * both directions through derived scalers from one table. AnswerOf flattens a VarData answer so
 * that a row can state it as plain numbers and text. The coercion result is preset to a marker
 * before the calls, which tells a call that wrote nothing from one that reported an in-range
 * value.
 */
#include "zu/monads/tag/ScalerBase.h"

#include "zu/monads/tag/BitArrayScaler.h"
#include "zu/monads/tag/LinearScaler.h"
#include "zu/monads/tag/LogicalScaler.h"
#include "zu/monads/tag/SqrtScaler.h"

#include "support/NoLiveValues.h"
#include "support/SameNumber.h"
#include "support/TextOf.h"
#include "zu/vor/FlexData.h"
#include "zu/vor/FlexDataTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using testsupport::SameNumber;
using testsupport::Text;
using zu::monads::tag::Coercer;
using zu::monads::tag::LinearScaler;
using zu::monads::tag::ScalerBase;
using zu::monads::tag::SqrtScaler;
using zu::vor::FlexData;

namespace {

class ScalerBaseTest : public testsupport::NoLiveValues {};

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
const auto k_Untouched = static_cast<Coercer::Result>(7);
// Both powers of two are exact as doubles, while the largest signed and unsigned 64-bit integers
// are not: converted to double they round up to these values. The limit tests are therefore
// written against 2^63 and 2^64.
const double k_TwoTo63 = 9223372036854775808.0;
const double k_TwoTo64 = 18446744073709551616.0;
constexpr std::int64_t k_Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t k_Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t k_UInt64Max = std::numeric_limits<std::uint64_t>::max();

// The 64-bit integer stored in a FlexData of type 0x400 or 0x401, from its little-endian bytes.
std::uint64_t StoredWord(const FlexData& f) {
    // The loop takes byte 7 first and shifts it up as the lower bytes follow, so the answer does
    // not depend on the byte order of the host. Bytes 07 01 00 00 00 00 00 00 give 0x0107.
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = (word << 8) | f.valuePos()[i];
    }
    return word;
}

// A FlexData of type 0x300 (signed 32-bit) holding 7.
VarData Int32Flex() {
    // The value's offset is worked out from the two public pointers and then applied to the
    // writable buffer of the test access. Only the lowest byte is written, so the value is 7
    // because setType leaves the other bytes zero.
    FlexData f;
    std::uint32_t size = 0;
    zu::vor::FlexDataTestAccess::setType(f, 0x300, size);
    zu::vor::FlexDataTestAccess::begin(f)[f.valuePos() - f.bufferBegin()] = 7;
    return VarData(f);
}

// A scale writes k_InRange even though nothing is coerced, and a reverse writes nothing at all.
// Callers that read the result after a reverse on the base class get whatever they put there
// before.
TEST_F(ScalerBaseTest, IdentityScalesReportInRangeAndReversesLeaveTheResult) {
    ScalerBase base;
    Coercer::Result result = k_Untouched;
    EXPECT_TRUE(SameNumber(2.5, base.scaleValue(2.5, &result)));
    EXPECT_EQ(Coercer::k_InRange, result);
    result = k_Untouched;
    EXPECT_TRUE(base.scaleValue(true, &result));
    EXPECT_EQ(Coercer::k_InRange, result);
    result = k_Untouched;
    EXPECT_EQ("x", Text(base.scaleValue(VarData("x"), &result).getAnsiString()));
    EXPECT_EQ(Coercer::k_InRange, result);

    // The marker is set once for all three reverse calls, so the single check after them fails if
    // any one of them writes a result.
    result = k_Untouched;
    EXPECT_TRUE(SameNumber(2.5, base.reverseScaleValue(2.5, &result)));
    EXPECT_FALSE(base.reverseScaleValue(false, &result));
    EXPECT_EQ("x", Text(base.reverseScaleValue(VarData("x"), &result).getAnsiString()));
    EXPECT_EQ(k_Untouched, result);
    // No place for the result is fine everywhere.
    EXPECT_TRUE(SameNumber(1.0, base.scaleValue(1.0, nullptr)));
}

// Converting a double outside the target's range to an integer is undefined in C++, so the limits
// and NaN have to be dealt with before the cast. The rows sit on and right beside those limits.
TEST_F(ScalerBaseTest, ConvertToFlexIntegerTestsTheBoundsFirst) {
    struct Case {
        double value;
        std::uint32_t type;
        bool answer;
        std::uint64_t stored; // the 8 value bytes as a word
        Coercer::Result result;
    };
    const auto s = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    // Just below 2^63 doubles are 1024 apart, so the largest one that fits is 0x7FFFFFFFFFFFFC00;
    // 2^63 itself is already clamped. The lower limit -2^63 is exact and is stored without a
    // report, and only the next double below it is clamped. Unsigned is not symmetric: 2^64
    // reports k_ClampedHigh, but a negative value becomes 0 and leaves the result alone, as NaN
    // does for both types. 1e19 shows the difference in range, being too large for 0x400 and exact
    // in 0x401. Fractions are cut toward zero, so -2.9 gives -2.
    const std::vector<Case> cases = {
        {1e19, 0x400, true, s(k_Int64Max), Coercer::k_ClampedHigh},
        {k_TwoTo63, 0x400, true, s(k_Int64Max), Coercer::k_ClampedHigh},
        {std::nextafter(k_TwoTo63, 0.0), 0x400, true, s(0x7FFFFFFFFFFFFC00), k_Untouched},
        {-k_TwoTo63, 0x400, true, s(k_Int64Min), k_Untouched},
        {-1e19, 0x400, true, s(k_Int64Min), Coercer::k_ClampedLow},
        {std::nextafter(-k_TwoTo63, -1e30), 0x400, true, s(k_Int64Min), Coercer::k_ClampedLow},
        {k_NaN, 0x400, true, 0, k_Untouched},
        {2.9, 0x400, true, 2, k_Untouched},
        {-2.9, 0x400, true, s(-2), k_Untouched},
        {k_TwoTo64, 0x401, true, k_UInt64Max, Coercer::k_ClampedHigh},
        {1e20, 0x401, true, k_UInt64Max, Coercer::k_ClampedHigh},
        {1e19, 0x401, true, 10000000000000000000u, k_Untouched},
        {std::nextafter(k_TwoTo64, 0.0), 0x401, true, 0xFFFFFFFFFFFFF800u, k_Untouched},
        {-5.0, 0x401, true, 0, k_Untouched},
        {-0.5, 0x401, true, 0, k_Untouched},
        {-1e30, 0x401, true, 0, k_Untouched},
        {k_NaN, 0x401, true, 0, k_Untouched},
        {7.9, 0x401, true, 7, k_Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " as 0x" << std::hex << c.type);
        FlexData out;
        Coercer::Result result = k_Untouched;
        // A wrong answer ends the test here, because the checks below read eight value bytes that
        // mean something only after a successful conversion.
        ASSERT_EQ(c.answer, ScalerBase::convertToFlexInteger(c.value, c.type, &result, out));
        EXPECT_EQ(static_cast<std::int16_t>(c.type), out.getTypeCode());
        EXPECT_EQ(c.stored, StoredWord(out));
        EXPECT_EQ(c.result, result);
    }
    // Another type: false, and the FlexData is left as it was.
    for (std::uint32_t type : {0x300u, 0u, 0x402u}) {
        // Starting from a stored 42 of type 0x401 makes an unwanted write visible, whether it
        // touches the type or the value.
        FlexData out(std::uint64_t(42));
        Coercer::Result result = k_Untouched;
        EXPECT_FALSE(ScalerBase::convertToFlexInteger(1.0, type, &result, out));
        EXPECT_EQ(0x401, out.getTypeCode());
        EXPECT_EQ(42u, StoredWord(out));
        EXPECT_EQ(k_Untouched, result);
    }
    // The type changes to the one asked for.
    FlexData out(std::uint64_t(42));
    // The null result pointer is accepted here too, and -3 is stored as the two's complement word
    // 0xFFFFFFFFFFFFFFFD.
    EXPECT_TRUE(ScalerBase::convertToFlexInteger(-3.0, 0x400, nullptr, out));
    EXPECT_EQ(0x400, out.getTypeCode());
    EXPECT_EQ(static_cast<std::uint64_t>(-3), StoredWord(out));
}

// What a VarData overload answered, in a form a table can state.
struct Answer {
    // The low 16 bits hold the type code and the high 16 bits the sub-kind of a number: 0x30003 is
    // a double of sub-kind 3, and 0x80003 is a bit array.
    std::uint32_t typeWord;
    std::int16_t flexType; // 0 unless a FlexData
    double number;         // the double, the FlexData's value, or 0
    std::string text;      // a narrow text, else empty
};

// A kind without a branch here, such as a boolean, is described by its type word alone, so a row
// for it checks that the kind was kept but not the value.
Answer AnswerOf(const VarData& v) {
    Answer a{v.getTypeWord(), 0, 0.0, ""};
    if (v.getTypeCode() == VarData::k_Double) {
        a.number = v.getDoubleValue();
    } else if (v.getTypeCode() == VarData::k_FlexData) {
        a.flexType = v.getFlexData()->getTypeCode();
        // Reading the integer back as a double rounds it: the largest signed value comes out as
        // 2^63 and the largest unsigned one as 2^64. Those are the numbers the clamped rows
        // expect.
        a.number = v.getFlexData()->toDouble();
    } else if (v.getTypeCode() == VarData::k_AnsiString) {
        a.text = Text(v.getAnsiString());
    }
    return a;
}

// A number keeps its sub-kind and a 64-bit integer keeps its type, while the value itself takes
// the path of the double overload. Two places can therefore report a coercion: the scaler's own
// limits and the conversion back to an integer.
TEST_F(ScalerBaseTest, VarDataOverloadsKeepTheKindAndGoThroughTheDoubleOverloads) {
    using Make = std::function<std::unique_ptr<ScalerBase>()>;
    const Make linear = [] { return std::make_unique<LinearScaler>(false, 0.0, 100.0, 0.0, 10.0); };
    const Make coerced = [] { return std::make_unique<LinearScaler>(true, 0.0, 100.0, 0.0, 10.0); };
    const Make sqrt = [] { return std::make_unique<SqrtScaler>(true, 0.0, 100.0, 0.0, 10.0); };
    // The scalers with a raw range of 0 to 1 turn the stored integer 1 into their engineering
    // maximum, here 1e19. That puts a chosen double in front of the integer conversion without any
    // coercion by the scaler.
    const Make huge = [] { return std::make_unique<LinearScaler>(false, 0.0, 1.0, 0.0, 1e19); };
    const Make twoTo63 = [] { return std::make_unique<LinearScaler>(false, 0.0, 1.0, 0.0, k_TwoTo63); };
    const Make negative = [] { return std::make_unique<LinearScaler>(false, 0.0, 1.0, 0.0, -1e19); };
    const Make nan = [] { return std::make_unique<LinearScaler>(false, 0.0, 0.0, 0.0, 0.0); };
    const Make twoTo64 = [] { return std::make_unique<LinearScaler>(false, 0.0, 1.0, 0.0, k_TwoTo64); };
    const Make minus5 = [] { return std::make_unique<LinearScaler>(false, 0.0, 1.0, 0.0, -5.0); };
    // Coerces to 0 to 1, so the 7 of Int32Flex is above its limit. The reverse row then shows the
    // unscaled 7 together with k_ClampedHigh.
    const Make unit = [] { return std::make_unique<LinearScaler>(true, 0.0, 1.0, 0.0, 1.0); };
    const auto i64 = [](std::int64_t v) { return VarData(FlexData(v)); };
    const auto u64 = [](std::uint64_t v) { return VarData(FlexData(v)); };

    struct Case {
        const char* name;
        Make make;
        bool reverse;
        VarData value;
        Answer expected;
        Coercer::Result result;
    };
    // 1005 scales to 100.5 and is stored as 100. With the square root, 400 gives 20, which the
    // scaler coerces to 10; the conversion then has nothing to report, so k_ClampedHigh survives.
    // In the 1e19 row it is the other way round: the scaler does not coerce, and the conversion
    // replaces the in-range result with k_ClampedHigh. For unsigned -5 the stored 0 goes with
    // k_InRange, since that conversion reports nothing.
    const std::vector<Case> cases = {
        {"sub-kind 3 kept", linear, false, VarData(3u, 50.0), {0x30003, 0, 5.0, ""}, Coercer::k_InRange},
        {"sub-kind 3 kept", linear, true, VarData(3u, 5.0), {0x30003, 0, 50.0, ""}, Coercer::k_InRange},
        {"bit array kept", linear, false, VarData(0x20u), {0x80003, 0, 3.2, ""}, Coercer::k_InRange},
        {"coercion applies", coerced, false, VarData(200.0), {3, 0, 10.0, ""}, Coercer::k_ClampedHigh},
        {"coercion applies", coerced, true, VarData(-1.0), {3, 0, 0.0, ""}, Coercer::k_ClampedLow},
        {"sqrt", sqrt, false, VarData(7u, 25.0), {0x70003, 0, 5.0, ""}, Coercer::k_InRange},
        {"sqrt", sqrt, true, VarData(20.0), {3, 0, 100.0, ""}, Coercer::k_ClampedHigh},
        {"signed 64-bit", linear, false, i64(500), {0x1013, 0x400, 50.0, ""}, Coercer::k_InRange},
        {"signed 64-bit", linear, true, i64(-5), {0x1013, 0x400, -50.0, ""}, Coercer::k_InRange},
        {"signed 64-bit", linear, false, i64(1005), {0x1013, 0x400, 100.0, ""}, Coercer::k_InRange},
        {"signed 64-bit", sqrt, false, i64(400), {0x1013, 0x400, 10.0, ""}, Coercer::k_ClampedHigh},
        {"signed 1e19", huge, false, i64(1), {0x1013, 0x400, k_TwoTo63, ""}, Coercer::k_ClampedHigh},
        {"signed 2^63", twoTo63, false, i64(1), {0x1013, 0x400, k_TwoTo63, ""}, Coercer::k_ClampedHigh},
        {"signed below", negative, false, i64(1), {0x1013, 0x400, -k_TwoTo63, ""}, Coercer::k_ClampedLow},
        {"signed NaN", nan, false, i64(1), {0x1013, 0x400, 0.0, ""}, Coercer::k_InRange},
        {"unsigned 64-bit", linear, false, u64(500), {0x1013, 0x401, 50.0, ""}, Coercer::k_InRange},
        {"unsigned 2^64", twoTo64, false, u64(1), {0x1013, 0x401, k_TwoTo64, ""}, Coercer::k_ClampedHigh},
        {"unsigned -5", minus5, false, u64(1), {0x1013, 0x401, 0.0, ""}, Coercer::k_InRange},
        {"unsigned NaN", nan, false, u64(1), {0x1013, 0x401, 0.0, ""}, Coercer::k_InRange},
        // Other FlexData types pass unscaled; a reverse keeps what the double call reported.
        {"FlexData 0x300", linear, false, Int32Flex(), {0x1013, 0x300, 7.0, ""}, Coercer::k_InRange},
        {"FlexData 0x300", unit, true, Int32Flex(), {0x1013, 0x300, 7.0, ""}, Coercer::k_ClampedHigh},
        {"FlexData 0x300", unit, false, Int32Flex(), {0x1013, 0x300, 7.0, ""}, Coercer::k_InRange},
        {"text", linear, false, VarData("50"), {0x1005, 0, 0.0, "50"}, Coercer::k_InRange},
        {"text", linear, true, VarData("50"), {0x1005, 0, 0.0, "50"}, k_Untouched},
        {"text", sqrt, true, VarData("50"), {0x1005, 0, 0.0, "50"}, k_Untouched},
        {"bool", coerced, false, VarData(true), {2, 0, 0.0, ""}, Coercer::k_InRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.reverse ? ", reverse" : ", scale"));
        const auto scaler = c.make();
        Coercer::Result result = k_Untouched;
        const VarData got =
            c.reverse ? scaler->reverseScaleValue(c.value, &result) : scaler->scaleValue(c.value, &result);
        const Answer a = AnswerOf(got);
        EXPECT_EQ(c.expected.typeWord, a.typeWord);
        EXPECT_EQ(c.expected.flexType, a.flexType);
        EXPECT_TRUE(SameNumber(c.expected.number, a.number));
        EXPECT_EQ(c.expected.text, a.text);
        EXPECT_EQ(c.result, result);
    }
}

// NaN must come out as NaN, and as in range, even from the coercing scalers, which must not
// replace it with one of their limits.
TEST_F(ScalerBaseTest, NaNPassesEveryNumericScalerInRange) {
    std::vector<std::unique_ptr<ScalerBase>> scalers;
    scalers.push_back(std::make_unique<ScalerBase>());
    scalers.push_back(std::make_unique<zu::monads::tag::PolynomialScaler>(0.0, 100.0, 0.0, 10.0));
    scalers.push_back(std::make_unique<LinearScaler>(false, 0.0, 100.0, 0.0, 10.0));
    scalers.push_back(std::make_unique<LinearScaler>(true, 0.0, 100.0, 0.0, 10.0));
    scalers.push_back(std::make_unique<SqrtScaler>(false, 0.0, 100.0, 0.0, 10.0));
    scalers.push_back(std::make_unique<SqrtScaler>(true, 0.0, 100.0, 0.0, 10.0));
    scalers.push_back(std::make_unique<zu::monads::tag::LogicalScaler>(true));
    for (std::size_t i = 0; i < scalers.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "scaler " << i);
        ScalerBase& s = *scalers[i];
        Coercer::Result result = k_Untouched;
        EXPECT_TRUE(std::isnan(s.scaleValue(k_NaN, &result)));
        EXPECT_EQ(Coercer::k_InRange, result);
        result = k_Untouched;
        const VarData scaled = s.scaleValue(VarData(k_NaN), &result);
        // Type word 3 is a double of sub-kind 0, so the VarData overload returns a plain number
        // here as well.
        EXPECT_EQ(3u, scaled.getTypeWord());
        EXPECT_TRUE(std::isnan(scaled.getDoubleValue()));
        EXPECT_EQ(Coercer::k_InRange, result);
        // The positions refer to the order of the push_back calls above: 0 is ScalerBase and 6 is
        // LogicalScaler. Inserting a scaler before the last one means changing the 6.
        if (i == 0 || i == 6) {
            continue; // the identity's reverse leaves the result alone
        }
        result = k_Untouched;
        EXPECT_TRUE(std::isnan(s.reverseScaleValue(k_NaN, &result)));
        EXPECT_EQ(Coercer::k_InRange, result);
        result = k_Untouched;
        EXPECT_TRUE(std::isnan(s.reverseScaleValue(VarData(k_NaN), &result).getDoubleValue()));
        EXPECT_EQ(Coercer::k_InRange, result);
    }
}

} // namespace
