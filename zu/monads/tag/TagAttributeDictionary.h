// The vocabulary of a tag's attribute set, and the only way to read it. An attribute set is a
// VarData dictionary in one of two formats:
//  - version 2 and later: keyed by the attributes' numeric ids (doubles); enumerated attributes
//    hold their codes as numbers; an absent attribute takes the dictionary's default, when it
//    has one;
//  - version 1: keyed by the attributes' display names as text; enumerated attributes may hold
//    one of their enumeration's version-1 texts instead of the code, which reading turns into
//    the code; nothing takes a default.
// Version 0 holds nothing. The version of a set is the number under key 10; a set without it is
// version 1. The Scaling (111) and Logging (112) attributes are dictionaries of their own, keyed
// the same way.
//
// Every function takes the set or key as a VarData; an absent attribute, or one without default,
// is answered with a null value (code 1). Reading a set that is not a dictionary throws the value
// library's TypeErrorException.
//
// A version-1 name is found exactly, else without regard to ASCII case (narrow or wide keys);
// the version-1 texts of an enumeration must match exactly.
#pragma once

#include "wendo/qystatic/VarData.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

// Attribute ids the engine reads. The dictionary knows every id of the attribute set; these are
// the ones code names.
constexpr std::uint32_t k_VersionAttribute = 10;
constexpr std::uint32_t k_SourceTypeAttribute = 100;
constexpr std::uint32_t k_QRXSourceAttribute = 101;
constexpr std::uint32_t k_AccessTypeAttribute = 102;
constexpr std::uint32_t k_ConnectionTypeAttribute = 103;
constexpr std::uint32_t k_PrototypeAttribute = 104;
constexpr std::uint32_t k_OnScanAttribute = 105;
constexpr std::uint32_t k_HardwareUpdateDeadbandAttribute = 106;
constexpr std::uint32_t k_ClientUpdateDeadbandAttribute = 107;
constexpr std::uint32_t k_InitializeAttribute = 108;
constexpr std::uint32_t k_InitialValueAttribute = 109;
constexpr std::uint32_t k_ScalingAttribute = 111;
constexpr std::uint32_t k_LoggingAttribute = 112;
constexpr std::uint32_t k_BufferValueLimitAttribute = 113;
constexpr std::uint32_t k_BufferSizeLimitAttribute = 114;
constexpr std::uint32_t k_SingleWriterAttribute = 115;
constexpr std::uint32_t k_UseBufferingAttribute = 116;
constexpr std::uint32_t k_UpdateDeadbandEnabledAttribute = 117;
// Members of Scaling.
constexpr std::uint32_t k_ScalingEnabledAttribute = 300;
constexpr std::uint32_t k_NumericScalingTypeAttribute = 301;
constexpr std::uint32_t k_RawMinAttribute = 302;
constexpr std::uint32_t k_RawMaxAttribute = 303;
constexpr std::uint32_t k_EngineeringMinAttribute = 304;
constexpr std::uint32_t k_EngineeringMaxAttribute = 305;
constexpr std::uint32_t k_CoerceAttribute = 306;
constexpr std::uint32_t k_InvertAttribute = 307;
constexpr std::uint32_t k_InvertMaskAttribute = 308;
constexpr std::uint32_t k_SelectMaskAttribute = 309;
// Ids with no entry in the dictionary's tables, which only the validation reads.
constexpr std::uint32_t k_AlarmsEnabledAttribute = 200;
constexpr std::uint32_t k_EventOnDataChangeAttribute = 212;
constexpr std::uint32_t k_LoggingEnabledAttribute = 400; // in Logging

// Enumeration codes the engine reads.
constexpr std::uint32_t k_InitialValueCode = 20010;
constexpr std::uint32_t k_StateCode = 20011;
constexpr std::uint32_t k_UninitializedCode = 20012;
constexpr std::uint32_t k_LinearCode = 20016;
constexpr std::uint32_t k_SquareRootCode = 20017;
constexpr std::uint32_t k_MemoryCode = 20021;
constexpr std::uint32_t k_QRXCode = 20022;
constexpr std::uint32_t k_InputOnlyCode = 20023;
constexpr std::uint32_t k_OutputOnlyCode = 20024;
constexpr std::uint32_t k_InputOutputCode = 20025;
constexpr std::uint32_t k_OnDemandCode = 20026;
constexpr std::uint32_t k_UpFrontCode = 20027;
constexpr std::uint32_t k_ANSICode = 20028;
constexpr std::uint32_t k_UnicodeCode = 20029;
constexpr std::uint32_t k_BLOBCode = 20030;
constexpr std::uint32_t k_CECode = 20031;

// The key of an attribute in a set of version 2 and later.
inline VarData attributeKey(std::uint32_t id) noexcept {
    return VarData(static_cast<double>(id));
}

// Whether an enumerated attribute's value is the code: a number equal to it.
inline bool isEnumerationCode(const VarData& value, std::uint32_t code) noexcept {
    return value.getTypeCode() == VarData::k_Double && value.getDoubleValue() == static_cast<double>(code);
}

// The number under key 10 as an unsigned 32-bit integer; 1 without it.
std::uint32_t attributeSetVersion(const VarData& attributes);

// The attribute with the id key, read for the version: by key from version 2 on (its default
// when absent), by displayName(key) in version 1, nothing in version 0.
VarData getAttribute(const VarData& attributes, const VarData& key, std::uint32_t version);

// Whether the attribute counts as present: from version 2 on held or with a default, in version
// 1 held under its display name, in version 0 never.
bool hasAttribute(const VarData& attributes, const VarData& key, std::uint32_t version);

// True with value set to the default of the id key, a number truncated toward zero; false, value
// unchanged, for an id without default or a key that is not a number (code 3).
bool getDefaultAttribute(const VarData& key, VarData& value);
bool hasDefaultAttribute(const VarData& key);

// The display name of an attribute id or enumeration code, as wide text; "UNKNOWN" for any other
// number, a negative, NaN or one of 2^32 or more among them. A text key is answered unchanged; a
// key of another kind is taken as its number.
VarData displayName(const VarData& key);

// The version-1 read of the entry under name: null when there is none; a number unchanged; the
// code, as a number, of a text the enumeration of the attribute name accepts; else the entry
// unchanged.
VarData getAttributeByName(const VarData& attributes, const VarData& name);

} // namespace tag
} // namespace monads
} // namespace zu
