/*
 * Maps between a tag's prototype value, its data type code, the stream type and the zero value.
 * dataTypeOfPrototype derives the code, which the last two functions take as input. Numeric
 * sub-kinds 1 to 7 are shifted by the same offset of 5 on the way in and back out, so both
 * directions must change together. The functions keep no state.
 */
#include "zu/monads/tag/TagDataType.h"

#include "zu/kestro/sig/StreamDataType.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/vor/FlexData.h"

namespace zu {
namespace monads {
namespace tag {

namespace {

constexpr std::int16_t k_SignedFlexCode = 0x400;
constexpr std::int16_t k_UnsignedFlexCode = 0x401;
constexpr std::uint32_t k_SubKindOffset = 5;

} // namespace

std::uint32_t dataTypeOfPrototype(const VarData& prototype) {
    switch (prototype.getTypeCode()) {
    case VarData::k_Double: {
        const std::uint32_t subKind = prototype.getSubKind();
        if (subKind == 0) {
            return k_DoubleDataType;
        }
        if (subKind == VarData::k_BitArraySubKind) {
            return k_BitArrayDataType;
        }
        // The bound is 12 - 5 = 7, so sub-kind 7 gives 12. Sub-kind 8 has already returned as the
        // bit array, and 9 or more falls through to the other code.
        if (subKind <= k_LastSubKindDataType - k_SubKindOffset) {
            return subKind + k_SubKindOffset;
        }
        return k_OtherDataType;
    }
    case VarData::k_Bool:
        return k_BoolDataType;
    case VarData::k_AnsiString:
        return k_TextDataType;
    case VarData::k_FlexData: {
        const std::int16_t code = prototype.getFlexData()->getTypeCode();
        if (code == k_SignedFlexCode) {
            return k_SignedFlexDataType;
        }
        if (code == k_UnsignedFlexCode) {
            return k_UnsignedFlexDataType;
        }
        return k_OtherDataType;
    }
    default:
        return k_OtherDataType;
    }
}

std::uint32_t dataTypeOfAttributes(const VarData& attributes, std::uint32_t version) {
    return dataTypeOfPrototype(getAttribute(attributes, attributeKey(k_PrototypeAttribute), version));
}

std::uint32_t streamTypeOfDataType(std::uint32_t dataType) {
    if (dataType == k_DoubleDataType) {
        return zu::kestro::k_StreamDouble;
    }
    if (dataType == k_BoolDataType) {
        return zu::kestro::k_StreamBool;
    }
    // Codes 0 and 1 have returned above, so the first test covers 2 to 12.
    if (dataType <= k_LastSubKindDataType || dataType == k_OtherDataType) {
        return zu::kestro::k_StreamVarData;
    }
    return zu::kestro::k_StreamDouble;
}

VarData zeroValueOfDataType(std::uint32_t dataType) {
    switch (dataType) {
    case k_DoubleDataType:
        return VarData(0.0);
    case k_BoolDataType:
        return VarData(false);
    case k_TextDataType:
        return VarData("");
    case k_BitArrayDataType:
        return VarData(0u);
    case k_SignedFlexDataType:
        return VarData(zu::vor::FlexData(static_cast<std::int64_t>(0)));
    case k_UnsignedFlexDataType:
        return VarData(zu::vor::FlexData(static_cast<std::uint64_t>(0)));
    default:
        if (dataType >= k_FirstSubKindDataType && dataType <= k_LastSubKindDataType) {
            // Undoes the shift of dataTypeOfPrototype: code 9 gives 9 - 5 = sub-kind 4. The range
            // test keeps the unsigned subtraction from wrapping.
            return VarData(dataType - k_SubKindOffset, 0.0);
        }
        return VarData();
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
