/*
 * These tests pin down how a VarData of each kind converts to truth, number, 32-bit word, text and
 * other kinds, mostly by tables of a value and its exact expected result. Small helpers build two
 * of the kinds from serialized bytes, and the tables mix them with values made by constructors and
 * setters. Since changeType works in place, the table loops copy a case before converting it.
 * Later tests cover single conversions step by step, then the formatting helpers that write into a
 * caller's buffer.
 */
#include "wendo/qystatic/VarData.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "zu/vor/FlexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using testsupport::Text;
using zu::vor::NarrowString;
using zu::vor::WideString;

namespace {

// Locals of a test body are destroyed before TearDown runs, so the base's check sees only value
// objects that a conversion failed to let go. Keep values local to the test: one held in a static
// would still be alive at that point.
class VarDataConversionTest : public testsupport::NoLiveValues {};

const double k_NaN = std::numeric_limits<double>::quiet_NaN();
const double k_Inf = std::numeric_limits<double>::infinity();

// The count of bytes consumed is dropped, so input with surplus bytes at its end would go
// unnoticed here.
VarData Read(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t used = 0;
    return VarData::deserialize(bytes.data(), static_cast<std::uint32_t>(bytes.size()), used, true);
}

// Four bytes of type code, then the value, both low byte first: 7 becomes 0D 00 00 00 07 00 00 00.
// The value goes through unsigned so that the shifts are well defined for negative numbers too.
VarData Int13(std::int32_t value) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    return Read({0x0D, 0, 0, 0, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                 static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
}

// Type code 4, then the 64-bit count in eight bytes, lowest first.
VarData Nanoseconds(std::uint64_t count) {
    std::vector<std::uint8_t> bytes = {4, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    }
    return Read(bytes);
}

// Truth and number are separate conversions, and neither follows from the other: code 13 with
// value 7 is true yet gives 0.0, and the text "ON" is true with no number to read. Nanoseconds
// come out in days.
TEST_F(VarDataConversionTest, TruthAndNumberByCode) {
    struct Case {
        const char* name;
        VarData value;
        bool truth;
        double number;
    };
    const std::vector<Case> cases = {
        {"null", VarData(), false, 0.0},
        {"code 13 value 7", Int13(7), true, 0.0},
        {"code 13 value 0", Int13(0), false, 0.0},
        {"bool true", VarData(true), true, 1.0},
        {"bool false", VarData(false), false, 0.0},
        {"double", VarData(-2.5), true, -2.5},
        {"double 0", VarData(0.0), false, 0.0},
        {"one day of nanoseconds", Nanoseconds(86400000000000ull), true, 1.0},
        {"no nanoseconds", Nanoseconds(0), false, 0.0},
        {"64-bit word", VarData().setUInt64(~0ull), true, 18446744073709551616.0},
        {"empty text", VarData(""), false, 0.0},
        {"text number", VarData(" 12.5 "), true, 12.5},
        {"text on", VarData("ON"), true, 0.0},
        {"wide text true", VarData(u"True"), true, 0.0},
        {"text zero", VarData("0"), false, 0.0},
        {"text words", VarData("abc"), false, 0.0},
        {"relative time", VarData(zu::vor::RelTime(90)), true, 90.0},
        {"FlexData", VarData(zu::vor::FlexData(std::int64_t(-3))), true, -3.0},
        {"dictionary", VarData::makeDictionary(), false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.truth, c.value.toBool());
        EXPECT_EQ(c.number, c.value.toDouble());
    }
    // NaN stands outside the table because it compares unequal to itself, so the number check
    // could never pass for it.
    EXPECT_TRUE(VarData(k_NaN).toBool());
}

// The expected side divides by 8.64e13, the nanoseconds in a day, and the match is exact, with no
// tolerance.
TEST_F(VarDataConversionTest, NanosecondsAboveTwoTo53KeepTheirTopBitsOnly) {
    // 2^53 + 1 rounds to 2^53 either way; 2^54 + 3 rounds up to 2^54 + 4 but is cut to 2^54 + 0.
    EXPECT_EQ(9007199254740992.0 / 8.64e13, inline_NanosecsToDays(9007199254740993ull));
    // This is the case that tells cutting from rounding; the one before gives the same double both
    // ways.
    EXPECT_EQ(18014398509481984.0 / 8.64e13, inline_NanosecsToDays(18014398509481987ull));
    EXPECT_EQ(0.5, inline_NanosecsToDays(43200000000000ull));
}

TEST_F(VarDataConversionTest, ToUInt32IsWrittenOutForEveryRange) {
    struct Case {
        double value;
        std::uint32_t result;
    };
    // The fraction is dropped first, then negatives wrap: -1.9 becomes -1 and so 4294967295. Out
    // of range the result clamps instead: -3e9 gives 2147483648, the word of the lowest 32-bit
    // integer, where wrapping would give 1294967296. NaN shares that low result.
    const Case cases[] = {
        {3.99, 3},
        {4294967296.0, 4294967295u},
        {-1.0, 4294967295u},
        {-1.9, 4294967295u},
        {2147483648.5, 2147483648u},
        {4294967295.99, 4294967295u},
        {2147483647.0, 2147483647u},
        {-2147483648.0, 2147483648u},
        {-3e9, 2147483648u},
        {k_NaN, 2147483648u},
        {k_Inf, 4294967295u},
        {-k_Inf, 2147483648u},
        {0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.result, VarData(c.value).toUInt32());
    }
}

TEST_F(VarDataConversionTest, TextOfEveryKind) {
    const std::uint8_t bytes[] = {'r', 'a', 'w'};
    VarData cell(1, 2, VarData(3.0));
    VarData sequence;
    sequence.setElement(0, VarData(1.0));
    struct Case {
        const char* name;
        VarData value;
        const char* text;
    };
    // Numbers keep up to six significant digits, so 100000 stays plain while 1e6 turns to an
    // exponent. Bit arrays show eight hex digits and 64-bit values sixteen. A bit array holding
    // NaN shows all ones, unlike the 2147483648 that toUInt32 gives for a NaN double. Kinds
    // without a text form give an empty string, not a failure.
    const std::vector<Case> cases = {
        {"true", VarData(true), "on"},
        {"false", VarData(false), "off"},
        {"0.5", VarData(0.5), "0.5"},
        {"1e6", VarData(1e6), "1E+06"},
        {"100000", VarData(100000.0), "100000"},
        {"a sub-kind formats as a number", VarData(3u, 2.25), "2.25"},
        {"-1.5e-7", VarData(-1.5e-7), "-1.5E-07"},
        {"infinity", VarData(k_Inf), "INF"},
        {"bit array", VarData(0xABu), "0x000000AB"},
        {"bit array of NaN", VarData(8u, k_NaN), "0xFFFFFFFF"},
        {"bit array of -3", VarData(8u, -3.0), "0x00000000"},
        {"64-bit word", VarData().setUInt64(1), "0x0000000000000001"},
        {"narrow text", VarData("text"), "text"},
        {"wide text", VarData(u"wide"), "wide"},
        {"raw bytes", VarData(static_cast<const void*>(bytes), 3), "raw"},
        {"relative time", VarData(zu::vor::RelTime(1.5)), "1.5"},
        {"null", VarData(), ""},
        {"nanoseconds", Nanoseconds(5), ""},
        {"code 13", Int13(5), ""},
        {"cell", cell, ""},
        {"sequence", sequence, ""},
        {"empty FlexData", VarData(zu::vor::FlexData()), ""},
        {"FlexData", VarData(zu::vor::FlexData(std::uint64_t(171))), "0x00000000000000AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, Text(c.value.toUnicodeString()));
        // The second route to text, through the narrow string type, must agree with the first, and
        // even a kind with no text must end up as type 0x1005.
        VarData narrow(c.value);
        if (narrow.getTypeCode() != 0x1005) {
            narrow.changeType(0x1005);
        }
        EXPECT_EQ(0x1005u, narrow.getTypeWord());
        EXPECT_EQ(c.text, Text(narrow.getAnsiString()));
    }
}

TEST_F(VarDataConversionTest, DictionaryTextComesFromItsValueObject) {
    VarData d = VarData::makeDictionary();
    EXPECT_EQ("{}", Text(d.toUnicodeString()));
    d.set(VarData("b"), VarData(true));
    d.set(VarData("a"), VarData(0.5));
    d.set(VarData(2.0), VarData(u"two"));
    // Entries come out in key order, not in the order they were set: the number key first, then
    // "a" before "b". Values use the same texts as on their own, so true shows as "on".
    EXPECT_EQ("{2=two, a=0.5, b=on}", Text(d.toUnicodeString()));
    VarData narrow(d);
    narrow.changeType(0x1005);
    EXPECT_EQ("{2=two, a=0.5, b=on}", Text(narrow.getAnsiString()));
}

TEST_F(VarDataConversionTest, AbsoluteTimesShowTheirLocalTextOrTheFallback) {
    // 1904-01-01 plus 2082844800 s is 1970-01-01 00:00:00 UTC; TZ is UTC0 and the locale C. The
    // locale's time format is "%X", which has no seconds field for the fraction to follow.
    const VarData epoch(zu::vor::AbsTime(2082844800.25));
    EXPECT_EQ("01/01/70 00:00:00", Text(epoch.toUnicodeString()));
    const VarData never(zu::vor::AbsTime::max);
    EXPECT_EQ("Unable to display time value", Text(never.toUnicodeString()));
    VarData narrow(never);
    narrow.changeType(0x1005);
    EXPECT_EQ("Unable to display time value", Text(narrow.getAnsiString()));
}

// A change of type always takes the target's type word, but the value survives only for some
// pairs, so each block checks what is kept.
TEST_F(VarDataConversionTest, ChangeTypeByTarget) {
    VarData text("abc");
    text.changeType(0x1009);
    const void* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(text.getRaw(data, size));
    ASSERT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(data, "abc", 3));
    text.changeType(0x1005);
    EXPECT_EQ("abc", Text(text.getAnsiString()));

    // The raw size is 2, one byte per character, though the UTF-16 text itself takes four.
    VarData wide(u"xy");
    wide.changeType(0x1009);
    EXPECT_EQ(2u, wide.getSize());
    // A number has no bytes to hand over: the result is typed as raw data but holds no object.
    VarData number(5.0);
    number.changeType(0x1009);
    EXPECT_EQ(0x1009u, number.getTypeWord());
    EXPECT_EQ(nullptr, number.getGuts());

    VarData flag("true");
    flag.changeType(2);
    EXPECT_EQ(2u, flag.getTypeWord());
    EXPECT_TRUE(flag.getBoolValue());
    // The bits are not carried into the 64-bit word; 0xFF becomes 0.
    VarData bit(0xFFu);
    bit.changeType(17);
    EXPECT_EQ(17u, bit.getTypeWord());
    EXPECT_EQ(0u, bit.getStoredWord());
    VarData bool3(true);
    bool3.changeType(3);
    EXPECT_EQ(3u, bool3.getTypeWord());
    EXPECT_EQ(1.0, bool3.getDoubleValue());

    // Asking for the dictionary type empties even a value that is already a dictionary, so this
    // call is not a harmless repeat.
    VarData dictionary = VarData::makeDictionary();
    dictionary.set(VarData("k"), VarData(1.0));
    dictionary.changeType(0x100C);
    EXPECT_EQ(0u, dictionary.getSize());
    VarData toDictionary(1.0);
    toDictionary.changeType(0x100C);
    EXPECT_EQ(0x100Cu, toDictionary.getTypeWord());
    EXPECT_NE(nullptr, toDictionary.getGuts());

    VarData seconds(90.5);
    seconds.changeType(0x1010);
    EXPECT_EQ(0x1010u, seconds.getTypeWord());
    EXPECT_EQ(90.5, seconds.toDouble());
    VarData when(3600.0);
    when.changeType(0x100F);
    EXPECT_EQ(0x100Fu, when.getTypeWord());
    EXPECT_EQ(3600.0, when.toDouble());

    // The text does not become the first element; the sequence starts empty.
    VarData sequence("x");
    sequence.changeType(0x3007);
    EXPECT_EQ(0x3007u, sequence.getTypeWord());
    EXPECT_EQ(0u, sequence.getSize());
}

TEST_F(VarDataConversionTest, ToFlexDataAndBack) {
    struct Case {
        const char* name;
        VarData value;
        std::int16_t code;
        double number;
    };
    // Only unsigned 64-bit sources get code 0x401; doubles and text become signed, 0x400. Doubles
    // are cut toward zero, so -2.7 gives -2, and clamp at the signed limits: 1e30 gives
    // 9223372036854775807, which reads back as 2^63 once it is a double. NaN becomes 0.
    const std::vector<Case> cases = {
        {"64-bit word", VarData().setUInt64(1000), 0x401, 1000.0},
        {"double truncated", VarData(-2.7), 0x400, -2.0},
        {"double saturated", VarData(1e30), 0x400, 9223372036854775807.0},
        {"double saturated below", VarData(-1e30), 0x400, -9223372036854775808.0},
        {"NaN", VarData(k_NaN), 0x400, 0.0},
        {"text", VarData("12"), 0x400, 12.0},
        {"FlexData copied", VarData(zu::vor::FlexData(std::uint64_t(5))), 0x401, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarData v(c.value);
        v.changeType(0x1013);
        ASSERT_EQ(0x1013u, v.getTypeWord());
        ASSERT_NE(nullptr, v.getFlexData());
        EXPECT_EQ(c.code, v.getFlexData()->getTypeCode());
        EXPECT_EQ(c.number, v.getFlexData()->toDouble());
    }
    // A FlexData value stops at its native value when that is the target.
    VarData unsignedValue{zu::vor::FlexData(std::uint64_t(7))};
    unsignedValue.changeType(17);
    EXPECT_EQ(17u, unsignedValue.getTypeWord());
    EXPECT_EQ(7u, unsignedValue.getUInt64Value());
    VarData signedValue{zu::vor::FlexData(std::int64_t(7))};
    signedValue.changeType(2);
    EXPECT_EQ(2u, signedValue.getTypeWord());
}

TEST_F(VarDataConversionTest, FormatNumberAndTheOverflowText) {
    char buffer[32];
    // The result counts the characters written without the terminator: five for "1E+06". A null
    // buffer or a size of 0 gives 0.
    EXPECT_EQ(5, FormatNumber(0, buffer, sizeof buffer, 1e6));
    EXPECT_STREQ("1E+06", buffer);
    EXPECT_EQ(0, FormatNumber(0, nullptr, 32, 1.0));
    buffer[0] = 'x';
    EXPECT_EQ(0, FormatNumber(0, buffer, 0, 1.0));
    EXPECT_EQ('x', buffer[0]);
    // A buffer too small keeps what fits.
    EXPECT_EQ(3, FormatNumber(0, buffer, 4, 123456.0));
    EXPECT_STREQ("123", buffer);

    // The stars stop at a fixed length even when the buffer has room for more; a smaller buffer
    // gets its size less one, so size 1 holds just the terminator and size 0 is left untouched.
    SetOverflow(buffer, 32);
    EXPECT_STREQ("***************", buffer);
    SetOverflow(buffer, 4);
    EXPECT_STREQ("***", buffer);
    SetOverflow(buffer, 1);
    EXPECT_STREQ("", buffer);
    buffer[0] = 'y';
    SetOverflow(buffer, 0);
    EXPECT_EQ('y', buffer[0]);
}

} // namespace
