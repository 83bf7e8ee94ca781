// Integers as digit text in any base from 2 to 36, upper-case letters, as wide strings.
// Every failure throws UnableToConvert with the file "zu/vor/osdep/IntegerToString" and a line
// that tells the cause: 33 a base outside 2..36 or a digit not below the base, 53 base 0,
// 64 more digits than the width has bits.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// The character of digit d: "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[d].
WChar ConvertDigitToCharacter(std::uint32_t digit, std::uint32_t base);

// The digits of value, most significant first; 0 gives "0". The signed form formats values of
// 0 and above like the unsigned ones and refuses negative values (line 33).
WideString ConvertIntegerToString(std::uint8_t value, std::uint32_t base);
WideString ConvertIntegerToString(std::uint16_t value, std::uint32_t base);
WideString ConvertIntegerToString(std::uint32_t value, std::uint32_t base);
WideString ConvertIntegerToString(std::uint64_t value, std::uint32_t base);
WideString ConvertIntegerToString(std::int64_t value, std::uint32_t base);

WideString IntegerToString(std::uint32_t value, std::uint32_t base);
WideString IntegerToString(std::uint64_t value, std::uint32_t base);

} // namespace osdep
} // namespace vor
} // namespace zu
