// The tag class's check of an attribute set, built from the validators of
// TagAttributeValidators.h; the allowed values of the enumerations come from the class's own
// attribute description.
#include "zu/monads/tag/TagMonadClass.h"

#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagAttributeValidators.h"
#include "zu/monads/tag/TagDataType.h"

#include <cstdint>

using zu::kestro::monad::AttributeError;
using zu::kestro::monad::AttributeInfo;
using zu::vor::Vector;
using zu::vor::WChar;
using zu::vor::WideString;

namespace zu {
namespace monads {
namespace tag {

namespace {

// The one-element path asks the class for the description of a top-level attribute.
AttributeInfo describe(TagMonadClass& tagClass, const WChar* name) {
    Vector<WideString> path;
    path.push_back(WideString(name));
    return tagClass.getAttributeInfo(path);
}

// The parent goes into the path first, then the member, so the answer describes an attribute
// inside a nested dictionary. The check of NumericScalingType within Scaling needs this form.
AttributeInfo describe(TagMonadClass& tagClass, const WChar* parent, const WChar* name) {
    Vector<WideString> path;
    path.push_back(WideString(parent));
    path.push_back(WideString(name));
    return tagClass.getAttributeInfo(path);
}

// Checks SourceType and then the attributes that go with the chosen type. A set without SourceType
// passes at once, and its URL, connection type and access type are not looked at.
bool validateSource(TagMonadClass& tagClass, const VarData& attributes, AttributeError& error,
                    std::uint32_t version) {
    const VarData sourceType = getAttribute(attributes, attributeKey(k_SourceTypeAttribute), version);
    if (sourceType.getTypeCode() == VarData::k_Null) {
        return true;
    }
    // This comes before the codes are compared because the end of the function accepts whatever
    // code is neither k_QRXCode nor k_CECode. A value outside the class's enumeration has to be
    // turned away here.
    if (!validateEnumeration(attributes, k_SourceTypeAttribute,
                             describe(tagClass, TagMonadClass::k_sourceTypeAttribName_), error, false,
                             version)) {
        return false;
    }
    // The URL, the connection type and the access type are checked in this order and the first
    // failure ends the chain, so error tells of that one alone.
    if (isEnumerationCode(sourceType, k_QRXCode)) {
        return validateSourceUrl(attributes, error, version) &&
               validateEnumeration(attributes, k_ConnectionTypeAttribute,
                                   describe(tagClass, TagMonadClass::k_connectionTypeAttribName_), error,
                                   true, version) &&
               validateEnumeration(attributes, k_AccessTypeAttribute,
                                   describe(tagClass, TagMonadClass::k_accessTypeAttribName_), error, true,
                                   version);
    }
    if (isEnumerationCode(sourceType, k_CECode)) {
        // A CE source is named by its URL alone.
        return validateSourceUrl(attributes, error, version);
    }
    // Source attributes that are present beside this type are accepted unchecked.
    return true; // Memory
}

} // namespace

// Runs the checks in a fixed order and stops at the first that fails, leaving error as that check
// filled it. The version is worked out once from the whole set and handed on, so the nested
// Scaling and Logging dictionaries are read by the version of the set that holds them.
bool TagMonadClass::validateAttributes(const VarData& attributes, AttributeError& error) {
    const std::uint32_t version = attributeSetVersion(attributes);
    if (!validateSource(*this, attributes, error, version)) {
        return false;
    }
    // Derived once, so that the deadband, initial value and scaling checks all judge by the same
    // data type.
    const std::uint32_t dataType = dataTypeOfAttributes(attributes, version);
    // The order decides which error is reported when several attributes are bad: with both OnScan
    // and Initialize invalid, the caller hears of OnScan only. A new check that relies on an
    // earlier one has to stand after it.
    if (!validateBoolean(attributes, k_OnScanAttribute, error, false, version) ||
        !validateDeadbands(attributes, dataType, error, version) ||
        !validateEnumeration(attributes, k_InitializeAttribute, describe(*this, k_initializeAttribName_),
                             error, false, version) ||
        !validateInitialValue(attributes, dataType, error, version) ||
        !validateBoolean(attributes, k_AlarmsEnabledAttribute, error, false, version) ||
        !validateBoolean(attributes, k_EventOnDataChangeAttribute, error, false, version)) {
        return false;
    }
    // The alarms (10000) of a set with alarms enabled pass whatever they hold.

    const VarData scaling = getAttribute(attributes, attributeKey(k_ScalingAttribute), version);
    // A null here means the set has no Scaling for its version, which is valid and skips the whole
    // block.
    if (scaling.getTypeCode() != VarData::k_Null) {
        // Reading the switch of a Scaling that is no dictionary throws the value library's error.
        if (!validateBoolean(scaling, k_ScalingEnabledAttribute, error, false, version)) {
            return false;
        }
        // The type code is tested before getBoolValue, so the bool is read only from a value that
        // holds one. When the switch is false, validateScaling is not called and the other members
        // of Scaling may hold anything.
        const VarData enabled = getAttribute(scaling, attributeKey(k_ScalingEnabledAttribute), version);
        if (enabled.getTypeCode() == VarData::k_Bool && enabled.getBoolValue() &&
            !validateScaling(scaling, dataType,
                             describe(*this, k_scalingAttribName_, k_scalingNumericScalingTypeAttribName_),
                             error, version)) {
            return false;
        }
    }
    const VarData logging = getAttribute(attributes, attributeKey(k_LoggingAttribute), version);
    if (logging.getTypeCode() != VarData::k_Null) {
        // An enabled Logging passes whatever its members hold; only the switch is checked.
        if (!validateBoolean(logging, k_LoggingEnabledAttribute, error, false, version)) {
            return false;
        }
    }
    // Reached only when every check above has passed, so the result of this chain is the answer
    // for the whole set.
    return validateBoolean(attributes, k_UseBufferingAttribute, error, false, version) &&
           validateNonNegativeNumber(attributes, k_BufferValueLimitAttribute, error, false, version) &&
           validateNonNegativeNumber(attributes, k_BufferSizeLimitAttribute, error, false, version) &&
           validateBoolean(attributes, k_SingleWriterAttribute, error, false, version);
}

} // namespace tag
} // namespace monads
} // namespace zu
