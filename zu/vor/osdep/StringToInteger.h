// Signed and unsigned integers of 8, 16, 32 and 64 bits read from narrow or wide digit text in
// any base from 2 to 36. The text needs no terminator: length units are read.
//
// Lenient (strict = false): leading blanks are skipped and the first character that is not a
// digit of the base ends the number; no digits at all give 0. Strict: the whole text must be
// the number. In both, one '-' or '+' may come first, and in base 16 a "0x" or "0X" in front
// of at least one more character is skipped. Character classes are those of ASCII in the C
// locale (blanks 0x09..0x0D and 0x20), whatever the environment's locale.
//
// Base 10 is checked against the type's range; a '-' on an unsigned type gives the two's
// complement ("-1" is the maximum). In every other base the digits give the type's bit
// pattern and a sign has no effect ("FFFF" in base 16 as std::int16_t is -1).
//
// Every failure throws UnableToConvert with the file "zu/vor/osdep/StringToInteger" and a line
// that tells the cause: 88 base outside 2..36, 110 value x base exceeds the width, 113 adding
// a digit exceeds the width, 120 strict and a character that is no digit, 127 strict and no
// digits, 154 base 10 and outside the signed type's range (also "-0").
//
//     StringToInteger<std::uint8_t>("255", 3, 10, true) == 255
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Integer is one of std::int8_t, std::uint8_t, ... std::int64_t, std::uint64_t.
template <typename Integer>
Integer StringToInteger(const char* text, std::uint32_t length, std::uint32_t base, bool strict);
template <typename Integer>
Integer StringToInteger(const WChar* text, std::uint32_t length, std::uint32_t base, bool strict);

#define ZU_STRING_TO_INTEGER_EXTERN(Integer)                                                                 \
    extern template Integer StringToInteger<Integer>(const char*, std::uint32_t, std::uint32_t, bool);       \
    extern template Integer StringToInteger<Integer>(const WChar*, std::uint32_t, std::uint32_t, bool)
ZU_STRING_TO_INTEGER_EXTERN(std::int8_t);
ZU_STRING_TO_INTEGER_EXTERN(std::uint8_t);
ZU_STRING_TO_INTEGER_EXTERN(std::int16_t);
ZU_STRING_TO_INTEGER_EXTERN(std::uint16_t);
ZU_STRING_TO_INTEGER_EXTERN(std::int32_t);
ZU_STRING_TO_INTEGER_EXTERN(std::uint32_t);
ZU_STRING_TO_INTEGER_EXTERN(std::int64_t);
ZU_STRING_TO_INTEGER_EXTERN(std::uint64_t);
#undef ZU_STRING_TO_INTEGER_EXTERN

} // namespace osdep
} // namespace vor
} // namespace zu
