// Narrow (ANSI) text to wide UTF-16 text. Declared apart from the OS exceptions so that the
// string class can use it; failures throw zu::vor::osdep::PosixError (OSException.h) and
// zu::vor::exception::InvalidLocale.
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Converts the bytes [begin, end) into [out, outEnd); on return outEnd points behind the units
// written, whose number is returned. The system's code-page function serves when it is present
// (the locale name is then ignored); otherwise each byte becomes the unit of the same unsigned
// value, and only the locale names "" and "US-ASCII" are accepted.
std::uint32_t AnsiToWide(const char* begin, const char* end, const char* locale, std::uint32_t codePage,
                         WChar* out, WChar*& outEnd);
std::uint32_t AnsiToWide(const char* begin, const char* end, const char* locale, WChar* out, WChar*& outEnd);

// The number of units that AnsiToWide of the same range writes; the locale name is not looked at.
std::uint32_t AnsiToWideLength(const char* begin, const char* end, const char* locale,
                               std::uint32_t codePage);
std::uint32_t AnsiToWideLength(const char* begin, const char* end, const char* locale);

} // namespace osdep
} // namespace vor
} // namespace zu
