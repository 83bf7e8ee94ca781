#include "zu/vor/osdep/StringToInteger.h"

#include "zu/vor/ExceptionBase.h"

#include <limits>
#include <type_traits>

namespace zu {
namespace vor {
namespace osdep {

namespace {

const char* const k_SourceFile = "zu/vor/osdep/StringToInteger";
constexpr std::uint32_t k_LineBadBase = 88;
constexpr std::uint32_t k_LineProductTooLarge = 110;
constexpr std::uint32_t k_LineSumTooLarge = 113;
constexpr std::uint32_t k_LineStrictNotADigit = 120;
constexpr std::uint32_t k_LineStrictNoDigits = 127;
constexpr std::uint32_t k_LineSignedRange = 154;

[[noreturn]] void Fail(std::uint32_t line) {
    throw exception::UnableToConvert(k_SourceFile, line);
}

// The classes of the C locale over ASCII; every unit from 0x80 on is in none of them. Both
// builds and every environment classify alike.
enum : unsigned char { k_Blank = 1, k_Digit = 2, k_Letter = 4 };

struct AsciiTable {
    unsigned char classes[128];
    constexpr AsciiTable() : classes() {
        for (std::uint32_t c = 0x09; c <= 0x0D; ++c) {
            classes[c] = k_Blank;
        }
        classes[0x20] = k_Blank;
        for (std::uint32_t c = '0'; c <= '9'; ++c) {
            classes[c] = k_Digit;
        }
        for (std::uint32_t c = 'A'; c <= 'Z'; ++c) {
            classes[c] = k_Letter;
            classes[c + ('a' - 'A')] = k_Letter;
        }
    }
};
constexpr AsciiTable k_Ascii;

// A unit as its unsigned value: a byte 0x80..0xFF stays above 0x7F whatever the signedness of
// char, and a wide unit is never cut to its low byte.
constexpr std::uint32_t UnitValue(char c) {
    return static_cast<unsigned char>(c);
}
constexpr std::uint32_t UnitValue(WChar c) {
    return static_cast<std::uint16_t>(c);
}

constexpr unsigned char ClassOf(std::uint32_t value) {
    return value < 128 ? k_Ascii.classes[value] : 0;
}

// The digit value of an ASCII letter or digit: 0..9, then 10..35 for a..z and A..Z alike.
// Anything else has no digit value (k_NoDigit is above every base).
constexpr std::uint32_t k_NoDigit = 0xFFFFFFFFu;
constexpr std::uint32_t ConvertCharacterToDigit(std::uint32_t value) {
    const unsigned char cls = ClassOf(value);
    if (cls == k_Digit) {
        return value - '0';
    }
    if (cls == k_Letter) {
        const std::uint32_t upper = value >= 'a' ? value - ('a' - 'A') : value;
        return upper - 55;
    }
    return k_NoDigit;
}

struct Prefix {
    std::uint32_t index; // of the first digit
    bool negative;
};

// Blanks (lenient only), one sign, and in base 16 a "0x" that is followed by something.
template <typename Unit>
Prefix SkipNumberPrefix(const Unit* text, std::uint32_t length, std::uint32_t base, bool strict) {
    Prefix p{0, false};
    if (!strict) {
        while (p.index < length && ClassOf(UnitValue(text[p.index])) == k_Blank) {
            ++p.index;
        }
    }
    if (p.index == length) {
        return p;
    }
    const std::uint32_t first = UnitValue(text[p.index]);
    if (first == '-') {
        p.negative = true;
        ++p.index;
    } else if (first == '+') {
        ++p.index;
    }
    if (base == 16 && length - p.index > 2 && UnitValue(text[p.index]) == '0') {
        const std::uint32_t x = UnitValue(text[p.index + 1]);
        if (x == 'x' || x == 'X') {
            p.index += 2;
        }
    }
    return p;
}

template <typename Unsigned>
struct Accumulated {
    Unsigned value;
    bool negative;
};

// The digits as an unsigned number of the width, every step checked against its maximum.
template <typename Unsigned, typename Unit>
Accumulated<Unsigned> ConvertStringToInteger(const Unit* text, std::uint32_t length, std::uint32_t base,
                                             bool strict) {
    // base - 2 wraps for 0 and 1, so one comparison refuses everything outside 2..36.
    if (base - 2 > 34) {
        Fail(k_LineBadBase);
    }
    const Prefix prefix = SkipNumberPrefix(text, length, base, strict);
    std::uint32_t i = prefix.index;
    if (i == length) {
        if (strict) {
            Fail(k_LineStrictNoDigits);
        }
        return {0, prefix.negative};
    }
    constexpr Unsigned k_Max = std::numeric_limits<Unsigned>::max();
    const Unsigned radix = static_cast<Unsigned>(base);
    Unsigned value = 0;
    while (i < length) {
        const std::uint32_t digit = ConvertCharacterToDigit(UnitValue(text[i]));
        if (digit >= base) {
            break;
        }
        if (value > k_Max / radix) {
            Fail(k_LineProductTooLarge);
        }
        value = static_cast<Unsigned>(value * radix);
        if (value > k_Max - digit) {
            Fail(k_LineSumTooLarge);
        }
        value = static_cast<Unsigned>(value + digit);
        ++i;
    }
    if (i < length && strict) {
        Fail(k_LineStrictNotADigit);
    }
    return {value, prefix.negative};
}

// The signed number of a W-bit pattern, without relying on the conversion of out-of-range
// values (two's complement written out).
template <typename Signed, typename Unsigned>
Signed ToSigned(Unsigned pattern) {
    constexpr Unsigned k_SignedMax = static_cast<Unsigned>(std::numeric_limits<Signed>::max());
    if (pattern <= k_SignedMax) {
        return static_cast<Signed>(pattern);
    }
    // pattern - 2^W, as -(2^W - 1 - pattern) - 1.
    return static_cast<Signed>(-static_cast<Signed>(static_cast<Unsigned>(~pattern)) - 1);
}

template <typename Integer, typename Unit>
Integer Read(const Unit* text, std::uint32_t length, std::uint32_t base, bool strict) {
    static_assert(
        std::is_integral<Integer>::value && !std::is_same<Integer, bool>::value &&
            (sizeof(Integer) == 1 || sizeof(Integer) == 2 || sizeof(Integer) == 4 || sizeof(Integer) == 8),
        "integers of 8, 16, 32 and 64 bits");
    using Unsigned = std::make_unsigned_t<Integer>;
    const Accumulated<Unsigned> a = ConvertStringToInteger<Unsigned>(text, length, base, strict);
    if (base != 10) {
        if constexpr (std::is_signed<Integer>::value) {
            return ToSigned<Integer>(a.value);
        } else {
            return a.value;
        }
    }
    // Unsigned arithmetic wraps: this is the W-bit two's-complement negation.
    const Unsigned pattern = a.negative ? static_cast<Unsigned>(Unsigned(0) - a.value) : a.value;
    if constexpr (std::is_signed<Integer>::value) {
        const Integer result = ToSigned<Integer>(pattern);
        if ((result < 0) != a.negative) {
            Fail(k_LineSignedRange);
        }
        return result;
    } else {
        return pattern;
    }
}

} // namespace

template <typename Integer>
Integer StringToInteger(const char* text, std::uint32_t length, std::uint32_t base, bool strict) {
    return Read<Integer>(text, length, base, strict);
}
template <typename Integer>
Integer StringToInteger(const WChar* text, std::uint32_t length, std::uint32_t base, bool strict) {
    return Read<Integer>(text, length, base, strict);
}

#define ZU_STRING_TO_INTEGER_INSTANCE(Integer)                                                               \
    template Integer StringToInteger<Integer>(const char*, std::uint32_t, std::uint32_t, bool);              \
    template Integer StringToInteger<Integer>(const WChar*, std::uint32_t, std::uint32_t, bool)
ZU_STRING_TO_INTEGER_INSTANCE(std::int8_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::uint8_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::int16_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::uint16_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::int32_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::uint32_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::int64_t);
ZU_STRING_TO_INTEGER_INSTANCE(std::uint64_t);
#undef ZU_STRING_TO_INTEGER_INSTANCE

} // namespace osdep
} // namespace vor
} // namespace zu
