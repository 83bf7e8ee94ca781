// The host patterns of host entries:
//     "*"                 every caller;
//     address pattern     one to three dotted decimal parts (each 0 to 255, one to three digits)
//                         and a final "*", as 10.1.*: the caller's dotted address begins with
//                         the text before the "*";
//     name pattern        "*." and dot-separated labels of machine-name characters, as *.b.c:
//                         the caller's host name ends with the text behind the "*";
//     exact               any text without "*": an address or a host name.
// A text that fits none of these never matches. Host names compare without regard to ASCII case.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace security {

bool containsWildcard(const vor::WideString& host) noexcept;
// "*" is an address pattern.
bool isAddressPattern(const vor::WideString& host) noexcept;
// "*" is a name pattern too.
bool isNamePattern(const vor::WideString& host) noexcept;
// pattern is an address pattern: "*", or the address text begins with the pattern's text before
// its final "*".
bool matchesAddressPattern(const vor::WideString& pattern, const vor::WideString& address) noexcept;
// pattern is a name pattern: "*", or the name ends with the pattern's text behind the "*",
// without regard to ASCII case.
bool matchesNamePattern(const vor::WideString& pattern, const vor::WideString& name) noexcept;
// The number of dots in the pattern: "*" is 0, 10.1.* and *.b.c are 2.
std::uint32_t patternSpecificity(const vor::WideString& pattern) noexcept;

} // namespace security
} // namespace zu
