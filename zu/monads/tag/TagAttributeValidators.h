// The small checks a tag attribute set is validated with. Each reads one attribute of a
// dictionary (the set itself, or its Scaling dictionary) through getAttribute for the set's
// version, so the version's key format and defaults apply. An attribute that reads as no value
// passes unless required; when it is required, or holds a value of the wrong kind, the check
// appends the attribute's display name to error.path, sets error.message and answers false.
// A passing check leaves error as it was.
//
// The messages reach the users of configuration tools as they stand.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/monad/AttributeError.h"
#include "zu/kestro/monad/AttributeInfo.h"

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

// "You must specify this attribute.": what a required attribute that reads as no value gets.
extern const zu::vor::WChar* const k_MissingAttributeMessage;

// Appends element to error.path and sets error.message. Answers false, for the failing check to
// return.
bool failAttribute(zu::kestro::monad::AttributeError& error, const zu::vor::WideString& element,
                   const zu::vor::WChar* message);

// A boolean (code 2).
bool validateBoolean(const VarData& dictionary, std::uint32_t id, zu::kestro::monad::AttributeError& error,
                     bool required, std::uint32_t version);
// A number (code 3) that is not NaN.
bool validateNumber(const VarData& dictionary, std::uint32_t id, zu::kestro::monad::AttributeError& error,
                    bool required, std::uint32_t version);
// A deadband: as validateNumber.
bool validateDeadband(const VarData& dictionary, std::uint32_t id, zu::kestro::monad::AttributeError& error,
                      bool required, std::uint32_t version);
// A number (code 3) of 0.0 or more; NaN fails as a negative number does.
bool validateNonNegativeNumber(const VarData& dictionary, std::uint32_t id,
                               zu::kestro::monad::AttributeError& error, bool required,
                               std::uint32_t version);
// A narrow (0x1005) or wide (0x1006) text.
bool validateText(const VarData& dictionary, std::uint32_t id, zu::kestro::monad::AttributeError& error,
                  bool required, std::uint32_t version);
// A value equal (VarData::compare) to one of description's allowed values. The message lists
// them, each as its text, separated by ", ".
bool validateEnumeration(const VarData& dictionary, std::uint32_t id,
                         const zu::kestro::monad::AttributeInfo& description,
                         zu::kestro::monad::AttributeError& error, bool required, std::uint32_t version);
// QRXSource (101): a text, always required, whose wide form is a valid WendoURL.
bool validateSourceUrl(const VarData& dictionary, zu::kestro::monad::AttributeError& error,
                       std::uint32_t version);
// A test that appends nothing: true when the attribute reads as no value, or as a value of
// typeCode (for code 3 also of subKind, unless subKind is negative).
bool hasAttributeOfType(const VarData& dictionary, std::uint32_t id, std::uint32_t typeCode,
                        std::int32_t subKind, std::uint32_t version);

// The numeric data types: 0 and 6 to 12.
bool isNumericDataType(std::uint32_t dataType) noexcept;

// The deadband attributes (117, 106, 107) by the set's data type: checked for a numeric data type;
// for any other, held at all fails with the path unchanged.
bool validateDeadbands(const VarData& attributes, std::uint32_t dataType,
                       zu::kestro::monad::AttributeError& error, std::uint32_t version);

// When Initialize (108) reads as Initial value (20010): InitialValue (109) must be there and of
// the kind the data type takes (path element "InitialValue").
bool validateInitialValue(const VarData& attributes, std::uint32_t dataType,
                          zu::kestro::monad::AttributeError& error, std::uint32_t version);

// The members of an enabled Scaling dictionary for the set's data type; numericScalingType is
// the description of NumericScalingType, whose allowed values apply. "Scaling" stays on the
// path only when a check fails.
bool validateScaling(const VarData& scaling, std::uint32_t dataType,
                     const zu::kestro::monad::AttributeInfo& numericScalingType,
                     zu::kestro::monad::AttributeError& error, std::uint32_t version);

} // namespace tag
} // namespace monads
} // namespace zu
