// The data type code of a tag (TagDataType), taken from the value of its Prototype attribute. It
// selects the tag's typed data items and value cache (double, bool, or VarData for every other
// code), the stream type it offers connections, and its zero value.
//
//   0      a double (numeric sub-kind 0)        6 to 12  a double of numeric sub-kind 1 to 7
//   1      a bool                               4, 5     a signed, unsigned 64-bit FlexData
//   2      a narrow text                        10000    anything else, no prototype included
//   3      a bit array (numeric sub-kind 8)
#pragma once

#include "wendo/qystatic/VarData.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

constexpr std::uint32_t k_DoubleDataType = 0;
constexpr std::uint32_t k_BoolDataType = 1;
constexpr std::uint32_t k_TextDataType = 2;
constexpr std::uint32_t k_BitArrayDataType = 3;
constexpr std::uint32_t k_SignedFlexDataType = 4;
constexpr std::uint32_t k_UnsignedFlexDataType = 5;
constexpr std::uint32_t k_FirstSubKindDataType = 6; // sub-kind 1; the code is the sub-kind + 5
constexpr std::uint32_t k_LastSubKindDataType = 12; // sub-kind 7
constexpr std::uint32_t k_OtherDataType = 10000;

std::uint32_t dataTypeOfPrototype(const VarData& prototype);
// The data type of the set's Prototype (104), read for the version; 10000 without one.
std::uint32_t dataTypeOfAttributes(const VarData& attributes, std::uint32_t version);
// The StreamDataType: 0 gives 1 (double), 1 gives 2 (bool), 2 to 12 and 10000 give 0 (VarData),
// any other code 1.
std::uint32_t streamTypeOfDataType(std::uint32_t dataType);
// 0.0, false, the empty narrow text, the bit array 0, the FlexData 0 of either sign, 0.0 of the
// sub-kind; null for any other code.
VarData zeroValueOfDataType(std::uint32_t dataType);

} // namespace tag
} // namespace monads
} // namespace zu
