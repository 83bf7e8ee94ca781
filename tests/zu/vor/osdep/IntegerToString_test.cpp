#include "zu/vor/osdep/IntegerToString.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/IntegerToHexString.h"
#include "zu/vor/osdep/StringToInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using zu::vor::IntegerToHexString;
using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::UnableToConvert;
using zu::vor::osdep::ConvertDigitToCharacter;
using zu::vor::osdep::ConvertIntegerToString;
using zu::vor::osdep::IntegerToString;
using zu::vor::osdep::StringToInteger;

namespace {

// The wide text as ASCII for messages and comparisons; other units as '?'.
std::string Ascii(const WideString& s) {
    std::string out;
    for (WChar u : s) {
        out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    }
    EXPECT_EQ(0, s.c_str()[s.size()]);
    return out;
}

// The text, or "line N" for the UnableToConvert thrown.
std::string Outcome(const std::function<WideString()>& f) {
    try {
        return Ascii(f());
    } catch (const UnableToConvert& e) {
        EXPECT_STREQ("zu/vor/osdep/IntegerToString", e.file);
        return "line " + std::to_string(e.line);
    }
}

TEST(IntegerToString, DigitsOfEachWidthAndBase) {
    struct Case {
        const char* what;
        std::function<WideString()> f;
        const char* expected;
    } cases[] = {
        {"0 base 10", [] { return IntegerToString(0u, 10); }, "0"},
        {"255 base 16", [] { return IntegerToString(255u, 16); }, "FF"},
        {"35 base 36", [] { return IntegerToString(35u, 36); }, "Z"},
        {"36 base 36", [] { return IntegerToString(36u, 36); }, "10"},
        {"uint32 max base 2", [] { return IntegerToString(0xFFFFFFFFu, 2); },
         "11111111111111111111111111111111"},
        {"uint32 max base 10", [] { return IntegerToString(0xFFFFFFFFu, 10); }, "4294967295"},
        {"uint64 max base 2", [] { return IntegerToString(std::uint64_t(~0ull), 2); },
         "1111111111111111111111111111111111111111111111111111111111111111"},
        {"uint64 max base 10", [] { return IntegerToString(std::uint64_t(~0ull), 10); },
         "18446744073709551615"},
        {"uint64 max base 36", [] { return IntegerToString(std::uint64_t(~0ull), 36); }, "3W5E11264SGSF"},
        {"uint8 max base 2", [] { return ConvertIntegerToString(std::uint8_t(255), 2); }, "11111111"},
        {"uint16 max base 2", [] { return ConvertIntegerToString(std::uint16_t(0xFFFF), 2); },
         "1111111111111111"},
        {"uint16 base 7", [] { return ConvertIntegerToString(std::uint16_t(342), 7); }, "666"},
        {"base 1", [] { return IntegerToString(5u, 1); }, "line 33"},
        {"base 1 of zero", [] { return IntegerToString(0u, 1); }, "line 33"},
        {"base 37", [] { return IntegerToString(5u, 37); }, "line 33"},
        {"base 0", [] { return IntegerToString(5u, 0); }, "line 53"},
        {"uint8 base 0", [] { return ConvertIntegerToString(std::uint8_t(0), 0); }, "line 53"},
        // The signed form: like the unsigned one from 0 on, negative values refused.
        {"int64 max base 16", [] { return ConvertIntegerToString(std::int64_t(0x7FFFFFFFFFFFFFFF), 16); },
         "7FFFFFFFFFFFFFFF"},
        {"int64 0", [] { return ConvertIntegerToString(std::int64_t(0), 10); }, "0"},
        {"int64 -1", [] { return ConvertIntegerToString(std::int64_t(-1), 10); }, "line 33"},
        {"int64 min", [] { return ConvertIntegerToString(std::int64_t(-0x7FFFFFFFFFFFFFFF - 1), 2); },
         "line 33"},
        {"int64 base 0", [] { return ConvertIntegerToString(std::int64_t(-1), 0); }, "line 53"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Outcome(c.f)) << c.what;
    }
}

TEST(IntegerToString, DigitCharacters) {
    EXPECT_EQ(u'0', ConvertDigitToCharacter(0, 2));
    EXPECT_EQ(u'9', ConvertDigitToCharacter(9, 10));
    EXPECT_EQ(u'A', ConvertDigitToCharacter(10, 11));
    EXPECT_EQ(u'Z', ConvertDigitToCharacter(35, 36));
    for (auto bad : {std::pair<std::uint32_t, std::uint32_t>{10, 10}, {0, 1}, {0, 37}, {36, 36}, {0, 0}}) {
        try {
            ConvertDigitToCharacter(bad.first, bad.second);
            ADD_FAILURE() << "digit " << bad.first << " base " << bad.second;
        } catch (const UnableToConvert& e) {
            EXPECT_EQ(33u, e.line);
        }
    }
}

TEST(IntegerToString, ReadsBackInEveryBase) {
    const std::uint64_t values[] = {0,    1, 35, 36, 255, 256, 0x7FFFFFFF, 0xFFFFFFFF, 0x123456789ABCDEFull,
                                    ~0ull};
    for (std::uint32_t base = 2; base <= 36; ++base) {
        for (std::uint64_t v : values) {
            const WideString text = IntegerToString(v, base);
            EXPECT_EQ(v, StringToInteger<std::uint64_t>(text.c_str(), text.size(), base, true))
                << v << " base " << base;
        }
    }
}

TEST(IntegerToHexString, FixedWidthInBothInstances) {
    struct Case {
        std::function<NarrowString()> narrow;
        std::function<WideString()> wide;
        const char* expected;
    } cases[] = {
        {[] { return IntegerToHexString<NarrowString>(std::uint32_t(255)); },
         [] { return IntegerToHexString<WideString>(std::uint32_t(255)); }, "0x000000FF"},
        {[] { return IntegerToHexString<NarrowString>(std::uint32_t(0)); },
         [] { return IntegerToHexString<WideString>(std::uint32_t(0)); }, "0x00000000"},
        {[] { return IntegerToHexString<NarrowString>(std::uint32_t(0xFFFFFFFF)); },
         [] { return IntegerToHexString<WideString>(std::uint32_t(0xFFFFFFFF)); }, "0xFFFFFFFF"},
        {[] { return IntegerToHexString<NarrowString>(std::uint64_t(1)); },
         [] { return IntegerToHexString<WideString>(std::uint64_t(1)); }, "0x0000000000000001"},
        {[] { return IntegerToHexString<NarrowString>(std::uint64_t(0xABCDEF0123456789ull)); },
         [] { return IntegerToHexString<WideString>(std::uint64_t(0xABCDEF0123456789ull)); },
         "0xABCDEF0123456789"},
    };
    for (const Case& c : cases) {
        const NarrowString n = c.narrow();
        EXPECT_EQ(std::string(c.expected), std::string(n.c_str(), n.size()));
        EXPECT_EQ(c.expected, Ascii(c.wide()));
    }
}

} // namespace
