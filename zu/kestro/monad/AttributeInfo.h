// The description of one attribute, or of a dictionary of attributes, of a monad's attribute set
// (IAttributeBrowser::getAttributeInfo), with the records it holds.
//
// Attributes are named by paths: the member names from the root of the attribute set down to the
// attribute; the empty path is the whole set.
//
// These records cross from monad libraries built apart: their fields and order stay as they are.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace monad {

// The value kinds of AttributeInfo::kind. 4 and 5 are further leaf kinds that no class here makes.
constexpr std::uint32_t k_AttributeKindNumber = 0;
constexpr std::uint32_t k_AttributeKindBitArray = 1; // 32 bits
constexpr std::uint32_t k_AttributeKindText = 2;
constexpr std::uint32_t k_AttributeKindBoolean = 3;
constexpr std::uint32_t k_AttributeKindEnumeration = 6;
constexpr std::uint32_t k_AttributeKindDictionary = 7;
constexpr std::uint32_t k_AttributeKindOptionalDictionary = 8; // present only with a default value
constexpr std::uint32_t k_AttributeKindAnyValue = 9;

// The described attribute applies while the attribute at path holds value.
struct AttributeCondition {
    zu::vor::Vector<zu::vor::WideString> path;
    VarData value;
    bool flag = true; // carried along, read by nobody here
};

// While the attribute at path holds a value like value, the described attribute has kind kind.
struct AttributeKindChoice {
    zu::vor::Vector<zu::vor::WideString> path;
    VarData value;
    std::uint32_t kind = k_AttributeKindNumber;
};

// A default record describes a dictionary that always applies, with nothing else known.
struct AttributeInfo {
    // For a dictionary: its members' names, in order.
    zu::vor::Vector<zu::vor::WideString> children;
    // The values of other attributes under which this one applies.
    zu::vor::Vector<AttributeCondition> conditions;
    bool alwaysApplies = true; // false for an attribute with conditions
    zu::vor::Vector<AttributeKindChoice> kindChoices;
    std::uint32_t kind = k_AttributeKindDictionary;
    zu::vor::WideString description; // one line
    // For an enumeration: the allowed values, in order.
    zu::vor::Vector<VarData> allowedValues;
    // What an absent attribute takes when a default attribute set is built; null: nothing.
    VarData defaultValue;
    VarData spare; // set by nobody here
};

} // namespace monad
} // namespace kestro
} // namespace zu
