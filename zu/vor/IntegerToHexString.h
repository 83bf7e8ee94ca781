// An unsigned integer as "0x" and a fixed number of upper-case hexadecimal digits: 8 for a
// 32-bit value, 16 for a 64-bit value. String is NarrowString or WideString:
//     IntegerToHexString<WideString>(std::uint32_t(255)) is u"0x000000FF".
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {

template <typename String>
String IntegerToHexString(std::uint32_t value);
template <typename String>
String IntegerToHexString(std::uint64_t value);

extern template NarrowString IntegerToHexString<NarrowString>(std::uint32_t);
extern template NarrowString IntegerToHexString<NarrowString>(std::uint64_t);
extern template WideString IntegerToHexString<WideString>(std::uint32_t);
extern template WideString IntegerToHexString<WideString>(std::uint64_t);

} // namespace vor
} // namespace zu
