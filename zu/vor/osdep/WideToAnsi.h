// Wide UTF-16 text to narrow (ANSI) text. Declared apart from the OS exceptions so that the
// string class can use it; failures throw zu::vor::osdep::PosixError (OSException.h) and
// zu::vor::exception::InvalidLocale.
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Converts the units [begin, end) into [out, outEnd); on return outEnd points behind the bytes
// written, whose number is returned. The system's code-page function serves when it is present
// (the locale name is then ignored); otherwise each unit up to 255 becomes the byte of that
// value and every other unit becomes '?', and only the locale names "" and "US-ASCII" are
// accepted.
std::uint32_t WideToAnsi(const WChar* begin, const WChar* end, const char* locale, std::uint32_t codePage,
                         char* out, char*& outEnd);
std::uint32_t WideToAnsi(const WChar* begin, const WChar* end, const char* locale, char* out, char*& outEnd);

// The number of bytes that WideToAnsi of the same range writes; the locale name is not looked at.
std::uint32_t WideToAnsiLength(const WChar* begin, const WChar* end, const char* locale,
                               std::uint32_t codePage);
std::uint32_t WideToAnsiLength(const WChar* begin, const WChar* end, const char* locale);

} // namespace osdep
} // namespace vor
} // namespace zu
