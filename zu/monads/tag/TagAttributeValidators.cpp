/*
 * Checks a tag's attribute set, and its nested Scaling dictionary, against the tag's data type and
 * the version the set is read for. Each check reads through getAttribute or hasAttribute, so
 * version differences and defaults are settled before a value is judged. The outcome is a bool,
 * and the details go into the AttributeError that the caller passes along: path names the
 * offending attribute from the outside in, and message says what is wrong. Checks run in sequence
 * and stop at the first failure, so one error describes one problem. A check that passes leaves
 * path as it found it, which validateScaling relies on when it removes its own element.
 */
#include "zu/monads/tag/TagAttributeValidators.h"

#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagDataType.h"
#include "zu/vor/WendoURL.h"

#include <cmath>

using zu::kestro::monad::AttributeError;
using zu::kestro::monad::AttributeInfo;
using zu::vor::WChar;
using zu::vor::WideString;

namespace zu {
namespace monads {
namespace tag {

const WChar* const k_MissingAttributeMessage = u"You must specify this attribute.";

namespace {

const WChar* const k_NotBooleanMessage = u"This attribute must be a boolean value.";
const WChar* const k_NaNMessage = u"The attribute can not be set to NaN.";
const WChar* const k_NotNumericMessage = u"This attribute must be a numeric value.";
const WChar* const k_NotPositiveMessage = u"This attribute must be a positive numeric value.";
const WChar* const k_NotTextMessage = u"This attribute must be a text value.";
// Only the beginning of the message: validateEnumeration appends the allowed values, hence the
// trailing space.
const WChar* const k_NotAllowedMessage = u"This attribute must have one of the following values: ";
const WChar* const k_InvalidURLMessage = u"This is not a valid URL.";
const WChar* const k_NoNumericDeadbandMessage = u"Tags of this type cannot have numeric deadbanding.";
const WChar* const k_NotDictionaryMessage = u"The Scaling attribute must be a dictionary.";
const WChar* const k_NoScalingMessage = u"Tags of this type cannot have scaling.";
const WChar* const k_RawRangeMessage =
    u"The max attribute must be greater than or equal to the min attribute.";
const WChar* const k_EngineeringRangeMessage = u"The max attribute must be different than the min attribute.";
const WChar* const k_NotBitArrayMessage = u"This attribute must be a bit array value.";

// Path elements for the checks that report one fixed attribute. Checks that receive an id get
// theirs from elementOf.
const WChar* const k_InitialValueElement = u"InitialValue";
const WChar* const k_QRXSourceElement = u"QRXSource";
const WChar* const k_ScalingElement = u"Scaling";
const WChar* const k_RawMaxElement = u"RawMax";
const WChar* const k_EngineeringMaxElement = u"EngineeringMax";
const WChar* const k_InvertMaskElement = u"InvertMask";
const WChar* const k_SelectMaskElement = u"SelectMask";

// An id without an entry in the dictionary's tables, such as 400, gives "UNKNOWN" as its path
// element.
WideString elementOf(std::uint32_t id) {
    return displayName(attributeKey(id)).toUnicodeString();
}

// Failed means that error is already filled in, so a caller only has to return false. Absent comes
// up only for an attribute that is not required, and callers count it as a pass.
enum class Read { Failed, Absent, Present };

// The attribute read for the version into value. One that reads as no value is Absent, unless it
// is required: then the check has failed.
Read readAttribute(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                   std::uint32_t version, VarData& value) {
    // From version 2 on this includes the default, so a required attribute that the set lacks
    // still passes when the dictionary has a default for it. In version 0 everything reads as
    // null, so every required attribute fails.
    value = getAttribute(dictionary, attributeKey(id), version);
    if (value.getTypeCode() != VarData::k_Null) {
        return Read::Present;
    }
    if (required) {
        failAttribute(error, elementOf(id), k_MissingAttributeMessage);
        return Read::Failed;
    }
    return Read::Absent;
}

// As readAttribute; a value that is present must be a number (code 3).
Read readNumber(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                std::uint32_t version, VarData& value) {
    const Read read = readAttribute(dictionary, id, error, required, version, value);
    // The type is tested only for Present. After Failed the path already has its element, and a
    // second failAttribute call would add another.
    if (read == Read::Present && value.getTypeCode() != VarData::k_Double) {
        failAttribute(error, elementOf(id), k_NotNumericMessage);
        return Read::Failed;
    }
    return read;
}

// A number that is not NaN; number is set when one is present.
bool validateNumberOf(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                      std::uint32_t version, double& number) {
    VarData value;
    const Read read = readNumber(dictionary, id, error, required, version, value);
    if (read != Read::Present) {
        // One comparison settles both remaining outcomes: Absent passes, Failed does not. In
        // either case number is left untouched, so callers initialize it themselves.
        return read == Read::Absent;
    }
    number = value.getDoubleValue();
    // failAttribute returns false, so the right-hand side records the error and also supplies the
    // result. The checks below use the same pattern.
    return !std::isnan(number) || failAttribute(error, elementOf(id), k_NaNMessage);
}

// A value that reads as present must have one of the two type codes.
bool validateTypeCode(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                      std::uint32_t version, std::uint32_t typeCode, std::uint32_t otherTypeCode,
                      const WChar* message) {
    VarData value;
    const Read read = readAttribute(dictionary, id, error, required, version, value);
    if (read != Read::Present) {
        return read == Read::Absent;
    }
    return value.getTypeCode() == typeCode || value.getTypeCode() == otherTypeCode ||
           failAttribute(error, elementOf(id), message);
}

// A negative subKind accepts any sub-kind. The sub-kind counts only for numbers and is ignored for
// other type codes. The test for a negative value has to come before the cast, which would turn -1
// into 4294967295 and match no ordinary sub-kind.
bool hasValueOfType(const VarData& value, std::uint32_t typeCode, std::int32_t subKind) {
    if (value.getTypeCode() != typeCode) {
        return false;
    }
    return typeCode != VarData::k_Double || subKind < 0 ||
           value.getSubKind() == static_cast<std::uint32_t>(subKind);
}

// Both limits are required, so after a pass both numbers are set.
bool validateNumericScaling(const VarData& scaling, const AttributeInfo& numericScalingType,
                            AttributeError& error, std::uint32_t version) {
    if (!validateEnumeration(scaling, k_NumericScalingTypeAttribute, numericScalingType, error, true,
                             version)) {
        return false;
    }
    double rawMin = 0.0;
    double rawMax = 0.0;
    // The short circuit matters: if RawMin fails, RawMax is not read and cannot add a second path
    // element or replace the message.
    if (!validateNumberOf(scaling, k_RawMinAttribute, error, true, version, rawMin) ||
        !validateNumberOf(scaling, k_RawMaxAttribute, error, true, version, rawMax)) {
        return false;
    }
    // Equal limits fail too (an empty raw range cannot be scaled); the message keeps its wording.
    if (!(rawMax > rawMin)) {
        // Limits of 0 and 100 pass, while 10 and 10 or 100 and 0 end here. The error is put on
        // RawMax although either limit may be the wrong one.
        return failAttribute(error, WideString(k_RawMaxElement), k_RawRangeMessage);
    }
    double engineeringMin = 0.0;
    double engineeringMax = 0.0;
    if (!validateNumberOf(scaling, k_EngineeringMinAttribute, error, true, version, engineeringMin) ||
        !validateNumberOf(scaling, k_EngineeringMaxAttribute, error, true, version, engineeringMax)) {
        return false;
    }
    // A reversed engineering range inverts the scale and is allowed; an empty one is not.
    if (engineeringMax == engineeringMin) {
        // Limits of 100 and 0 pass, 50 and 50 do not. NaN cannot reach this comparison, because
        // validateNumberOf has already refused it.
        return failAttribute(error, WideString(k_EngineeringMaxElement), k_EngineeringRangeMessage);
    }
    // Coerce is the one optional member here; when it is present it must be a boolean.
    return validateBoolean(scaling, k_CoerceAttribute, error, false, version);
}

// Both masks are optional, since hasAttributeOfType is true for an absent attribute. A pass
// therefore does not show that a mask exists, only that none of another type does.
bool validateBitArrayScaling(const VarData& scaling, AttributeError& error, std::uint32_t version) {
    if (!hasAttributeOfType(scaling, k_InvertMaskAttribute, VarData::k_Double, VarData::k_BitArraySubKind,
                            version)) {
        return failAttribute(error, WideString(k_InvertMaskElement), k_NotBitArrayMessage);
    }
    if (!hasAttributeOfType(scaling, k_SelectMaskAttribute, VarData::k_Double, VarData::k_BitArraySubKind,
                            version)) {
        return failAttribute(error, WideString(k_SelectMaskElement), k_NotBitArrayMessage);
    }
    return true;
}

} // namespace

// Appends to path but replaces message. With path holding Scaling, a failure on RawMax leaves
// Scaling, RawMax. The result is always false, so that callers can return it directly.
bool failAttribute(AttributeError& error, const WideString& element, const WChar* message) {
    error.path.push_back(element);
    error.message = WideString(message);
    return false;
}

// The type code must be k_Bool, so a number such as 0 or 1 is refused.
bool validateBoolean(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                     std::uint32_t version) {
    return validateTypeCode(dictionary, id, error, required, version, VarData::k_Bool, VarData::k_Bool,
                            k_NotBooleanMessage);
}

// The value itself is dropped; only its type and NaN are tested, so negative numbers pass.
bool validateNumber(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                    std::uint32_t version) {
    double number = 0.0;
    return validateNumberOf(dictionary, id, error, required, version, number);
}

bool validateDeadband(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                      std::uint32_t version) {
    return validateNumber(dictionary, id, error, required, version);
}

// Zero passes and -0.5 fails. NaN is reported with the same message as a negative number, not with
// the NaN message.
bool validateNonNegativeNumber(const VarData& dictionary, std::uint32_t id, AttributeError& error,
                               bool required, std::uint32_t version) {
    VarData value;
    const Read read = readNumber(dictionary, id, error, required, version, value);
    if (read != Read::Present) {
        return read == Read::Absent;
    }
    // Written so that NaN fails too.
    return value.getDoubleValue() >= 0.0 || failAttribute(error, elementOf(id), k_NotPositiveMessage);
}

bool validateText(const VarData& dictionary, std::uint32_t id, AttributeError& error, bool required,
                  std::uint32_t version) {
    return validateTypeCode(dictionary, id, error, required, version, VarData::k_AnsiString,
                            VarData::k_UnicodeString, k_NotTextMessage);
}

// A version-1 text has already become its code when it is read, so the comparison sees 20016 for
// "Linear" in NumericScalingType. With an empty list of allowed values, any value that is present
// fails.
bool validateEnumeration(const VarData& dictionary, std::uint32_t id, const AttributeInfo& description,
                         AttributeError& error, bool required, std::uint32_t version) {
    VarData value;
    const Read read = readAttribute(dictionary, id, error, required, version, value);
    if (read != Read::Present) {
        return read == Read::Absent;
    }
    const std::uint32_t count = description.allowedValues.size();
    // The value comparison counts NaN as equal to every number; NaN is no code.
    const bool nan = value.getTypeCode() == VarData::k_Double && std::isnan(value.getDoubleValue());
    for (std::uint32_t i = 0; i < count && !nan; ++i) {
        if (value.compare(description.allowedValues[i]) == 0) {
            return true;
        }
    }
    WideString message(k_NotAllowedMessage);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i != 0) {
            message += u", ";
        }
        message.append(description.allowedValues[i].toUnicodeString());
    }
    // Filled in by hand because the message is assembled here, while failAttribute takes a
    // constant text.
    error.path.push_back(elementOf(id));
    error.message = message;
    return false;
}

bool validateSourceUrl(const VarData& dictionary, AttributeError& error, std::uint32_t version) {
    if (!validateText(dictionary, k_QRXSourceAttribute, error, true, version)) {
        return false;
    }
    // validateText has required the attribute, so this second read yields narrow or wide text and
    // never null; toUnicodeString brings both to the form isValid takes.
    const VarData url = getAttribute(dictionary, attributeKey(k_QRXSourceAttribute), version);
    if (!zu::vor::WendoURL::isValid(url.toUnicodeString())) {
        return failAttribute(error, WideString(k_QRXSourceElement), k_InvalidURLMessage);
    }
    return true;
}

// True also when the attribute reads as null, so callers that need it to be present must test that
// separately. A default is held to the type just like a stored value.
bool hasAttributeOfType(const VarData& dictionary, std::uint32_t id, std::uint32_t typeCode,
                        std::int32_t subKind, std::uint32_t version) {
    const VarData value = getAttribute(dictionary, attributeKey(id), version);
    return value.getTypeCode() == VarData::k_Null || hasValueOfType(value, typeCode, subKind);
}

// The range test includes both ends and depends on the sub-kind data types being numbered without
// foreign types in between. It is not the full list of types that can be scaled: validateScaling
// also admits k_SignedFlexDataType and k_UnsignedFlexDataType.
bool isNumericDataType(std::uint32_t dataType) noexcept {
    return dataType == k_DoubleDataType ||
           (dataType >= k_FirstSubKindDataType && dataType <= k_LastSubKindDataType);
}

bool validateDeadbands(const VarData& attributes, std::uint32_t dataType, AttributeError& error,
                       std::uint32_t version) {
    if (isNumericDataType(dataType)) {
        return validateBoolean(attributes, k_UpdateDeadbandEnabledAttribute, error, false, version) &&
               validateDeadband(attributes, k_HardwareUpdateDeadbandAttribute, error, false, version) &&
               validateDeadband(attributes, k_ClientUpdateDeadbandAttribute, error, false, version);
    }
    // Presence alone is the failure here, whatever the value: even UpdateDeadbandEnabled set to
    // false is refused. From version 2 on a default counts as presence too.
    if (hasAttribute(attributes, attributeKey(k_UpdateDeadbandEnabledAttribute), version) ||
        hasAttribute(attributes, attributeKey(k_HardwareUpdateDeadbandAttribute), version) ||
        hasAttribute(attributes, attributeKey(k_ClientUpdateDeadbandAttribute), version)) {
        // The set as a whole is at fault, not one attribute: the path stays as it is.
        error.message = WideString(k_NoNumericDeadbandMessage);
        return false;
    }
    return true;
}

bool validateInitialValue(const VarData& attributes, std::uint32_t dataType, AttributeError& error,
                          std::uint32_t version) {
    // InitialValue matters only when Initialize is code 20010. With any other code, or without
    // Initialize, the set passes and a wrongly typed InitialValue goes unexamined.
    if (!isEnumerationCode(getAttribute(attributes, attributeKey(k_InitializeAttribute), version),
                           k_InitialValueCode)) {
        return true;
    }
    const VarData value = getAttribute(attributes, attributeKey(k_InitialValueAttribute), version);
    const WideString element(k_InitialValueElement);
    if (value.getTypeCode() == VarData::k_Null) {
        return failAttribute(error, element, k_MissingAttributeMessage);
    }
    if (isNumericDataType(dataType)) {
        // The -1 admits a number of any sub-kind, so the value's sub-kind need not match the tag's
        // data type.
        return hasValueOfType(value, VarData::k_Double, -1) ||
               failAttribute(error, element, u"This attribute must be numeric.");
    }
    switch (dataType) {
    case k_BoolDataType:
        return hasValueOfType(value, VarData::k_Bool, -1) ||
               failAttribute(error, element, u"This attribute must be logical.");
    case k_TextDataType:
        return hasValueOfType(value, VarData::k_AnsiString, -1) ||
               failAttribute(error, element, u"This attribute must be a string.");
    case k_BitArrayDataType:
        // The sub-kind is needed because bit arrays share the type code k_Double with other
        // numbers; without it a plain number would pass.
        return hasValueOfType(value, VarData::k_Double, VarData::k_BitArraySubKind) ||
               failAttribute(error, element, u"This attribute must be a bit array.");
    default:
        // The 64-bit integers and the tags of no set type take any value.
        return true;
    }
}

bool validateScaling(const VarData& scaling, std::uint32_t dataType, const AttributeInfo& numericScalingType,
                     AttributeError& error, std::uint32_t version) {
    // Pushed before any check so that member failures are appended behind it. On failure it stays
    // in path, and only a pass removes it.
    error.path.push_back(WideString(k_ScalingElement));
    // Has to come before any member is read, because reading a set that is not a dictionary
    // throws. A null value fails here as well, so an absent Scaling is for the caller to handle.
    if (scaling.getTypeCode() != VarData::k_Dictionary) {
        error.message = WideString(k_NotDictionaryMessage);
        return false;
    }
    bool passed = false;
    if (dataType == k_BoolDataType) {
        // Invert is required for a boolean tag, unlike the optional masks of a bit array.
        passed = validateBoolean(scaling, k_InvertAttribute, error, true, version);
    } else if (dataType == k_BitArrayDataType) {
        passed = validateBitArrayScaling(scaling, error, version);
    } else if (isNumericDataType(dataType) || dataType == k_SignedFlexDataType ||
               dataType == k_UnsignedFlexDataType) {
        passed = validateNumericScaling(scaling, numericScalingType, error, version);
    } else {
        // Text tags and tags of no set type.
        error.message = WideString(k_NoScalingMessage);
        return false;
    }
    if (passed) {
        // Removes exactly the Scaling element, since checks that pass add nothing to path. A new
        // member check must keep to that, or the wrong element is removed.
        error.path.pop_back();
    }
    return passed;
}

} // namespace tag
} // namespace monads
} // namespace zu
