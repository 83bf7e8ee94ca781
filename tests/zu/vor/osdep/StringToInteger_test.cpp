#include "zu/vor/osdep/StringToInteger.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using zu::vor::WChar;
using zu::vor::exception::UnableToConvert;
using zu::vor::osdep::StringToInteger;

namespace {

enum class Type { I8, U8, I16, U16, I32, U32, I64, U64 };

// A result as the 64-bit pattern of its value sign-extended: -1 is all ones for every type.
template <typename Integer, typename Unit>
std::uint64_t Pattern(const Unit* text, std::uint32_t n, std::uint32_t base, bool strict) {
    const Integer r = StringToInteger<Integer>(text, n, base, strict);
    if (std::is_signed<Integer>::value) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
    }
    return static_cast<std::uint64_t>(r);
}

template <typename Unit>
std::uint64_t Parse(Type type, const Unit* text, std::uint32_t n, std::uint32_t base, bool strict) {
    switch (type) {
    case Type::I8:
        return Pattern<std::int8_t>(text, n, base, strict);
    case Type::U8:
        return Pattern<std::uint8_t>(text, n, base, strict);
    case Type::I16:
        return Pattern<std::int16_t>(text, n, base, strict);
    case Type::U16:
        return Pattern<std::uint16_t>(text, n, base, strict);
    case Type::I32:
        return Pattern<std::int32_t>(text, n, base, strict);
    case Type::U32:
        return Pattern<std::uint32_t>(text, n, base, strict);
    case Type::I64:
        return Pattern<std::int64_t>(text, n, base, strict);
    case Type::U64:
        return Pattern<std::uint64_t>(text, n, base, strict);
    }
    return 0;
}

// The outcome of one conversion: the value, or the line of the UnableToConvert thrown.
struct Outcome {
    std::uint64_t value;
    std::uint32_t line; // 0: no failure
    bool operator==(const Outcome& o) const { return value == o.value && line == o.line; }
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (o.line != 0) {
        return os << "failure at line " << o.line;
    }
    return os << "value 0x" << std::hex << o.value << std::dec;
}

template <typename Unit>
Outcome Convert(Type type, const Unit* text, std::uint32_t n, std::uint32_t base, bool strict) {
    try {
        return {Parse(type, text, n, base, strict), 0};
    } catch (const UnableToConvert& e) {
        EXPECT_STREQ("zu/vor/osdep/StringToInteger", e.file);
        return {0, e.line};
    }
}

// Each byte of the narrow text as its own wide unit.
std::u16string Widen(const std::string& narrow) {
    std::u16string wide;
    for (char c : narrow) {
        wide.push_back(static_cast<WChar>(static_cast<unsigned char>(c)));
    }
    return wide;
}

constexpr std::uint64_t V(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}
constexpr Outcome Ok(std::uint64_t v) {
    return {v, 0};
}
constexpr Outcome Line(std::uint32_t line) {
    return {0, line};
}

struct Case {
    Type type;
    std::string text; // std::string so that a case can hold a zero byte
    std::uint32_t base;
    bool strict;
    Outcome expected;
};

const bool L = false; // lenient
const bool S = true;  // strict

const Case k_Cases[] = {
    // Lenient: blanks first, the first non-digit ends the number, no digits give 0.
    {Type::I32, " \t\n\v\f\r42", 10, L, Ok(42)},
    {Type::I32, "42abc", 10, L, Ok(42)},
    {Type::I32, "abc", 10, L, Ok(0)},
    {Type::I32, "", 10, L, Ok(0)},
    {Type::I32, "   ", 10, L, Ok(0)},
    {Type::U32, "-", 10, L, Ok(0)},
    {Type::I32, "-", 10, L, Line(154)},
    {Type::I32, "+7", 10, L, Ok(7)},
    {Type::I32, "- 7", 10, L, Line(154)}, // no blanks between sign and digits
    {Type::I32, "4 2", 10, L, Ok(4)},
    {Type::I32,
     std::string("4\0"
                 "2",
                 3),
     10, L, Ok(4)}, // the length rules, not a terminator
    {Type::I32, std::string("42", 1), 10, S, Ok(4)},
    // Strict: the whole text is the number.
    {Type::I32, " 42", 10, S, Line(120)},
    {Type::I32, "42abc", 10, S, Line(120)},
    {Type::I32, "42 ", 10, S, Line(120)},
    {Type::I32, "", 10, S, Line(127)},
    {Type::I32, "-", 10, S, Line(127)},
    {Type::U32, "+", 10, S, Line(127)},
    {Type::I32, "-42", 10, S, Ok(V(-42))},
    // Base 16 and its prefix, which needs something behind it.
    {Type::U32, "0x1f", 16, S, Ok(31)},
    {Type::U32, "0X1F", 16, S, Ok(31)},
    {Type::U32, "1f", 16, S, Ok(31)},
    {Type::U32, "-0x1f", 16, S, Ok(31)},
    {Type::U32, "0x", 16, L, Ok(0)},
    {Type::U32, "0x", 16, S, Line(120)},
    {Type::U32, "0xg", 16, L, Ok(0)},
    {Type::U32, "0xg", 16, S, Line(120)},
    {Type::U32, "0x1f", 10, L, Ok(0)}, // the prefix belongs to base 16 only
    {Type::U32, "0x0x1", 16, L, Ok(0)},
    {Type::U32, "FFFFFFFF", 16, S, Ok(0xFFFFFFFFu)},
    {Type::U32, "100000000", 16, S, Line(110)},
    // Other bases: letters in either case, digits of the base only.
    {Type::U32, "z", 36, S, Ok(35)},
    {Type::U32, "Z", 36, S, Ok(35)},
    {Type::U16, "zz", 36, S, Ok(1295)},
    {Type::U32, "9", 8, S, Line(120)},
    {Type::U32, "17", 8, S, Ok(15)},
    {Type::U32, "19", 8, L, Ok(1)},
    {Type::U8, "11111111", 2, S, Ok(255)},
    {Type::U8, "102", 2, S, Line(120)},
    {Type::U32, "10", 1, L, Line(88)},
    {Type::U32, "10", 0, L, Line(88)},
    {Type::U32, "10", 37, L, Line(88)},
    {Type::U32, "", 37, S, Line(88)},   // the base is refused before anything else
    {Type::U32, "[", 36, S, Line(120)}, // the neighbours of the letters and digits
    {Type::U32, "@", 36, S, Line(120)},
    {Type::U32, "`", 36, S, Line(120)},
    {Type::U32, "{", 36, S, Line(120)},
    {Type::U32, "/", 36, S, Line(120)},
    {Type::U32, ":", 36, S, Line(120)},
    // Unsigned 8-bit, base 10.
    {Type::U8, "255", 10, S, Ok(255)},
    {Type::U8, "256", 10, S, Line(113)},
    {Type::U8, "300", 10, S, Line(110)},
    {Type::U8, "-1", 10, S, Ok(255)},
    {Type::U8, "-255", 10, S, Ok(1)},
    {Type::U8, "0000000255", 10, S, Ok(255)}, // leading zeros never overflow
    // Signed 8-bit, base 10.
    {Type::I8, "-128", 10, S, Ok(V(-128))},
    {Type::I8, "127", 10, S, Ok(127)},
    {Type::I8, "128", 10, S, Line(154)},
    {Type::I8, "-129", 10, S, Line(154)},
    {Type::I8, "-0", 10, S, Line(154)},
    {Type::I8, "0", 10, S, Ok(0)},
    {Type::I8, "-256", 10, S, Line(113)},
    // Signed 16-bit: base 10 checks the range, other bases give the bit pattern.
    {Type::I16, "40000", 10, S, Line(154)},
    {Type::I16, "-5", 16, S, Ok(5)},
    {Type::I16, "FFFF", 16, S, Ok(V(-1))},
    {Type::I16, "8000", 16, S, Ok(V(-32768))},
    {Type::I16, "-32768", 10, S, Ok(V(-32768))},
    {Type::U16, "-5", 16, S, Ok(5)},
    // The extremes of the wide types.
    {Type::I32, "2147483647", 10, S, Ok(2147483647)},
    {Type::I32, "-2147483648", 10, S, Ok(V(-2147483647 - 1))},
    {Type::I32, "2147483648", 10, S, Line(154)},
    {Type::U32, "4294967295", 10, S, Ok(0xFFFFFFFFu)},
    {Type::U32, "4294967296", 10, S, Line(113)},
    {Type::U32, "42949672950", 10, S, Line(110)},
    {Type::U64, "18446744073709551615", 10, S, Ok(0xFFFFFFFFFFFFFFFFull)},
    {Type::U64, "18446744073709551616", 10, S, Line(113)},
    {Type::U64, "18446744073709551620", 10, S, Line(110)},
    {Type::U64, "-1", 10, S, Ok(0xFFFFFFFFFFFFFFFFull)},
    {Type::U64, "ffffffffffffffff", 16, S, Ok(0xFFFFFFFFFFFFFFFFull)},
    {Type::I64, "9223372036854775807", 10, S, Ok(0x7FFFFFFFFFFFFFFFull)},
    {Type::I64, "-9223372036854775808", 10, S, Ok(0x8000000000000000ull)},
    {Type::I64, "9223372036854775808", 10, S, Line(154)},
    {Type::I64, "-9223372036854775809", 10, S, Line(154)},
    {Type::I64, "8000000000000000", 16, S, Ok(0x8000000000000000ull)},
    // Bytes above ASCII are neither blanks nor digits nor letters, whatever the locale says.
    {Type::I32,
     "\xA0"
     "5",
     10, L, Ok(0)},
    {Type::I32,
     "\x85"
     "5",
     10, L, Ok(0)},
    {Type::U32, "\xB2", 10, S, Line(120)},
    {Type::U32, "1\xE9", 36, S, Line(120)},
    {Type::U32, "\xC1", 36, L, Ok(0)}, // 0xC1 - 0x80 would be 'A'
};

TEST(StringToInteger, NarrowAndWideTextGiveTheTableResults) {
    for (const Case& c : k_Cases) {
        const auto n = static_cast<std::uint32_t>(c.text.size());
        const std::u16string wide = Widen(c.text);
        const std::string what = "\"" + c.text + "\" base " + std::to_string(c.base) +
                                 (c.strict ? " strict" : " lenient") + " type " +
                                 std::to_string(static_cast<int>(c.type));
        EXPECT_EQ(c.expected, Convert(c.type, c.text.data(), n, c.base, c.strict)) << "narrow " << what;
        EXPECT_EQ(c.expected, Convert(c.type, wide.data(), n, c.base, c.strict)) << "wide " << what;
    }
}

TEST(StringToInteger, WideUnitsOutsideAsciiAreNeverDigitsOrBlanks) {
    struct WideCase {
        std::u16string text;
        bool strict;
        Outcome expected;
    } cases[] = {
        // Units whose low byte is a digit, a letter, a blank or a sign.
        {u"\u0131", true, Line(120)},
        {u"4\u0132", false, Ok(4)},
        {u"\u0141", true, Line(120)},
        {u"\u0120"
         u"7",
         false, Ok(0)},
        {u"\u012D"
         u"7",
         true, Line(120)},
        {u"\u00A0"
         u"7",
         false, Ok(0)},
        {u"\u3000"
         u"7",
         false, Ok(0)},               // ideographic space
        {u"\u0661", true, Line(120)}, // a digit of another script
        {u"\uFF11", true, Line(120)}, // full-width digit one
    };
    for (const WideCase& c : cases) {
        EXPECT_EQ(c.expected,
                  Convert(Type::I32, c.text.data(), static_cast<std::uint32_t>(c.text.size()), 36, c.strict))
            << "unit 0x" << std::hex << static_cast<unsigned>(c.text[0]);
    }
}

TEST(StringToInteger, OnlyTheGivenLengthIsRead) {
    // The unit behind the length would make the number too large or not a number.
    const char narrow[] = "2559";
    EXPECT_EQ(255, StringToInteger<std::uint8_t>(narrow, 3, 10, true));
    const WChar wide[] = u"12x";
    EXPECT_EQ(12, StringToInteger<std::int16_t>(wide, 2, 10, true));
    EXPECT_EQ(0u, StringToInteger<std::uint32_t>(static_cast<const char*>(nullptr), 0, 10, false));
}

} // namespace
