// The tag attributes that the scaler and the deadbands are built from: their numeric ids (the
// keys of attribute sets of version 2 and later), their display names (the keys of version-1
// sets) and the enumeration codes with the texts a version-1 set holds for them. The Scaling
// members live in the nested Scaling dictionary, keyed the same way as the set.
#pragma once

#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

struct TagAttribute {
    std::uint32_t id;
    const zu::vor::WChar* name;
};

constexpr TagAttribute k_HardwareUpdateDeadbandAttrib = {106, u"HardwareUpdateDeadband"};
constexpr TagAttribute k_ClientUpdateDeadbandAttrib = {107, u"ClientUpdateDeadband"};
constexpr TagAttribute k_ScalingAttrib = {111, u"Scaling"};
constexpr TagAttribute k_UpdateDeadbandEnabledAttrib = {117, u"UpdateDeadbandEnabled"};

// Members of Scaling.
constexpr TagAttribute k_ScalingEnabledAttrib = {300, u"ScalingEnabled"};
constexpr TagAttribute k_NumericScalingTypeAttrib = {301, u"NumericScalingType"};
constexpr TagAttribute k_RawMinAttrib = {302, u"RawMin"};
constexpr TagAttribute k_RawMaxAttrib = {303, u"RawMax"};
constexpr TagAttribute k_EngineeringMinAttrib = {304, u"EngineeringMin"};
constexpr TagAttribute k_EngineeringMaxAttrib = {305, u"EngineeringMax"};
constexpr TagAttribute k_CoerceAttrib = {306, u"Coerce"};
constexpr TagAttribute k_InvertAttrib = {307, u"Invert"};
constexpr TagAttribute k_InvertMaskAttrib = {308, u"InvertMask"};
constexpr TagAttribute k_SelectMaskAttrib = {309, u"SelectMask"};

// Codes of NumericScalingType, and the texts a version-1 set holds for them.
struct TagEnumeration {
    std::uint32_t code;
    const zu::vor::WChar* text;
};

constexpr TagEnumeration k_LinearScaling = {20016, u"Linear"};
constexpr TagEnumeration k_SquareRootScaling = {20017, u"Square Root"};

} // namespace tag
} // namespace monads
} // namespace zu
