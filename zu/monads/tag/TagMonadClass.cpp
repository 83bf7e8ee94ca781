/*
 * Answers questions about a tag's attributes from constant tables and makes the tags and offline
 * browsers themselves. A path of names picks a table by its depth, the matching row is copied into
 * a fresh AttributeInfo, and the row's Applies and Default codes are turned into conditions and a
 * default value on the way. The condition lists that depend on Prototype are built once in the
 * constructor and copied from then on, so lookups leave the class object unchanged. newMonad is
 * the one method here that changes shared state: it must point the message layer at the host's
 * queue before the first tag is built. Objects handed out are plain heap objects that the caller
 * owns.
 */
#include "zu/monads/tag/TagMonadClass.h"

#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/monads/tag/ItemBrowser.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagMonad.h"

#include <cstdint>
#include <iterator>

namespace zu {
namespace monads {
namespace tag {

namespace {

using zu::kestro::monad::AttributeCondition;
using zu::kestro::monad::AttributeInfo;
using zu::kestro::monad::AttributeKindChoice;
using zu::vor::Vector;
using zu::vor::WChar;
using zu::vor::WideString;
using C = TagMonadClass;

namespace kind {
// Short names for the attribute kinds, so that the tables below stay readable; the values are
// those of the monad layer and are passed on unchanged in AttributeInfo::kind.
constexpr std::uint32_t number = zu::kestro::monad::k_AttributeKindNumber;
constexpr std::uint32_t bitArray = zu::kestro::monad::k_AttributeKindBitArray;
constexpr std::uint32_t text = zu::kestro::monad::k_AttributeKindText;
constexpr std::uint32_t boolean = zu::kestro::monad::k_AttributeKindBoolean;
constexpr std::uint32_t enumeration = zu::kestro::monad::k_AttributeKindEnumeration;
constexpr std::uint32_t dictionary = zu::kestro::monad::k_AttributeKindDictionary;
constexpr std::uint32_t any = zu::kestro::monad::k_AttributeKindAnyValue;
} // namespace kind

// Which conditions an entry has: one of the class's tables, or one of its own on another
// attribute's value.
enum class Applies : std::uint8_t {
    // Adds no condition and leaves alwaysApplies as a new AttributeInfo has it; every other value
    // sets it to false.
    Always,
    NumericPrototype,
    BooleanPrototype,
    BitArrayPrototype,
    // Yields three conditions on Prototype, one each for the numeric, boolean and bit array types.
    ScalablePrototype,
    QRXSourceType,       // [SourceType] = QRX
    InitializeFromValue, // [Initialize] = Initial value
    NarrowTextPrototype, // [Prototype] = the empty narrow text
};

// Tells DefaultOf which field of the row to read. None, False, True and TimeResolution read
// neither number nor text, so rows with these leave 0 and nullptr there.
enum class Default : std::uint8_t { None, False, True, Number, Text, BitArray, TimeResolution };

// One row of the description. The struct holds only literals and pointers to static text so that
// the tables can be constexpr; VarData and WideString objects are made from it at lookup.
struct Entry {
    const WChar* name;
    std::uint32_t kind;
    const WChar* description;
    // Unused slots hold 0 and are skipped when the codes are copied out, so 0 itself cannot be
    // offered as an allowed value. A fourth choice needs a larger array.
    std::uint32_t allowed[3]; // enumeration codes, 0 ends the list
    Default defaultKind;
    // For BitArray the number is cast to a 32-bit unsigned value, so it must lie between 0 and
    // 4294967295; a double holds all of these exactly.
    double number;     // Number and BitArray
    const WChar* text; // Text
    Applies applies;
};

// Rows for paths of one element. The order here serves only the search: the order a caller sees
// comes from k_RootChildren, which places the deadbands before Initialize. A new top-level
// attribute therefore needs a row here and a name there.
constexpr Entry k_TopLevel[] = {
    {C::k_sourceTypeAttribName_,
     kind::enumeration,
     u"The type of source of this tag",
     {k_MemoryCode, k_QRXCode, k_CECode},
     Default::Text,
     0,
     u"(none)",
     Applies::Always},
    {C::k_qrxSourceAttribName_,
     kind::text,
     u"The machine relative or absolute QRX URL of the source of this tag",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::QRXSourceType},
    {C::k_accessTypeAttribName_,
     kind::enumeration,
     u"The access to the source that this tag allows",
     {k_InputOnlyCode, k_OutputOnlyCode, k_InputOutputCode},
     Default::Number,
     k_InputOnlyCode,
     nullptr,
     Applies::Always},
    {C::k_connectionTypeAttribName_,
     kind::enumeration,
     u"Determines when a tag makes connections to its source",
     {k_OnDemandCode, k_UpFrontCode, 0},
     Default::Number,
     k_OnDemandCode,
     nullptr,
     Applies::Always},
    {C::k_prototypeAttribName_,
     kind::any,
     u"A prototype value that indicates the type of the tag. No prototype means the tag's type is not "
     u"specified.",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::Always},
    {C::k_onScanAttribName_,
     kind::boolean,
     u"Controls when the tag is being updated by the system",
     {0, 0, 0},
     Default::True,
     0,
     nullptr,
     Applies::Always},
    {C::k_initializeAttribName_,
     kind::enumeration,
     u"Selects where the inital value of the tag comes from.",
     {k_StateCode, k_UninitializedCode, k_InitialValueCode},
     Default::Number,
     k_UninitializedCode,
     nullptr,
     Applies::Always},
    {C::k_initialValueAttribName_,
     kind::number,
     u"The initial value of the tag.",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::InitializeFromValue},
    {C::k_unitsAttribName_,
     kind::text,
     u"The units for the value of the tag",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::Always},
    {C::k_updateDeadbandHWAttribName_,
     kind::number,
     u"Tag value changed by a source must change by this much before it is propogated to clients (a value "
     u"0.0-1.0 of the scaling range)",
     {0, 0, 0},
     Default::Number,
     0.0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_updateDeadbandCltAttribName_,
     kind::number,
     u"Tag value cahnged by a client must change by this much before it is accepted (a value 0.0-1.0 of the "
     u"scaling range)",
     {0, 0, 0},
     Default::Number,
     0.0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingAttribName_,
     kind::dictionary,
     u"Scaling information for the tag value",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::ScalablePrototype},
    {C::k_bufferValueLimitAttribName_,
     kind::number,
     u"Sets the number of values that will be buffered when this tag is published to QRX",
     {0, 0, 0},
     Default::Number,
     1.0,
     nullptr,
     Applies::Always},
    {C::k_bufferSizeLimitAttribName_,
     kind::number,
     u"Sets the number of bytes that will be buffered when this tag is published to QRX",
     {0, 0, 0},
     Default::Number,
     4294967295.0,
     nullptr,
     Applies::Always},
    {C::k_singleWriterAttribName_,
     kind::boolean,
     u"Restrict this tag to a single QRX writer.",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::Always},
    {C::k_alarmEnabledAttribName_,
     kind::boolean,
     u"Enables or disables alarms on this tag",
     {0, 0, 0},
     Default::True,
     0,
     nullptr,
     Applies::Always},
    {C::k_alarmEventOnChangeName_,
     kind::boolean,
     u"Enables or disables setting an event when the value changes",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::Always},
};

// Rows for paths that begin with Scaling. Unlike the top-level table, this one is also the source
// of the child list, so its row order is what callers see. The mask defaults are neutral: XOR with
// 0 flips no bit, and AND with 4294967295 (0xFFFFFFFF) keeps all 32.
constexpr Entry k_ScalingMembers[] = {
    {C::k_scalingEnabledAttribName_,
     kind::boolean,
     u"Enables or disables scaling on this tag",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::Always},
    {C::k_scalingNumericScalingTypeAttribName_,
     kind::enumeration,
     u"For numeric scaling this determines what type of scaling to use.",
     {k_LinearCode, k_SquareRootCode, 0},
     Default::Text,
     0,
     u"Linear",
     Applies::Always},
    {C::k_scalingRawMinAttribName_,
     kind::number,
     u"Raw minimum value for linear scaling",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingRawMaxAttribName_,
     kind::number,
     u"Raw maximum value for linear scaling",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingEngineeringMinAttribName_,
     kind::number,
     u"Engineering minimum value for linear scaling",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingEngineeringMaxAttribName_,
     kind::number,
     u"Engineering maximum value for linear scaling",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingCoerceAttribName_,
     kind::boolean,
     u"Coerce scaled values to range",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_scalingInvertAttribName_,
     kind::boolean,
     u"Controls inverting the logical value",
     {0, 0, 0},
     Default::None,
     0,
     nullptr,
     Applies::BooleanPrototype},
    {C::k_scalingInvertMaskAttribName_,
     kind::bitArray,
     u"32-bit value that will be used as an XOR mask",
     {0, 0, 0},
     Default::BitArray,
     0,
     nullptr,
     Applies::BitArrayPrototype},
    {C::k_scalingSelectMaskAttribName_,
     kind::bitArray,
     u"32-bit value that will be used as an AND mask",
     {0, 0, 0},
     Default::BitArray,
     4294967295.0,
     nullptr,
     Applies::BitArrayPrototype},
};

// Rows for paths that begin with Logging. They are kept apart from the scaling rows because both
// groups have a member named "Enabled", and only the first path element tells the two apart.
constexpr Entry k_LoggingMembers[] = {
    {C::k_loggingEnabledAttribName_,
     kind::boolean,
     u"Enables or disables logging on this tag",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::Always},
    {C::k_loggingLogDataAttribName_,
     kind::boolean,
     u"Controls when the tag logs data",
     {0, 0, 0},
     Default::True,
     0,
     nullptr,
     Applies::Always},
    {C::k_loggingLogEventsAttribName_,
     kind::boolean,
     u"Controls when the tag logs events",
     {0, 0, 0},
     Default::False,
     0,
     nullptr,
     Applies::Always},
    {C::k_loggingDeadbandAttribName_,
     kind::number,
     u"Tag value must change by this much before it is logged  (a value 0.0-1.0 of the scaling range)",
     {0, 0, 0},
     Default::Number,
     0.0,
     nullptr,
     Applies::NumericPrototype},
    {C::k_loggingNumericResolutionAttribName_,
     kind::number,
     u"Accuracy used for logging a numeric value",
     {0, 0, 0},
     Default::Number,
     0.01,
     nullptr,
     Applies::NumericPrototype},
    {C::k_loggingTimeResolutionAttribName_,
     kind::number,
     u"Accuracy used for time values, in seconds",
     {0, 0, 0},
     Default::TimeResolution,
     0,
     nullptr,
     Applies::Always},
    {C::k_loggingStringTypeAttribName_,
     kind::enumeration,
     u"For string tags this selects the data type to use when logging.",
     {k_ANSICode, k_UnicodeCode, k_BLOBCode},
     Default::Number,
     k_ANSICode,
     nullptr,
     Applies::NarrowTextPrototype},
};

// The children of the root, in order; Logging among them, though it has no entry of its own.
constexpr const WChar* k_RootChildren[] = {
    C::k_sourceTypeAttribName_,
    C::k_qrxSourceAttribName_,
    C::k_accessTypeAttribName_,
    C::k_connectionTypeAttribName_,
    C::k_prototypeAttribName_,
    C::k_onScanAttribName_,
    C::k_updateDeadbandHWAttribName_,
    C::k_updateDeadbandCltAttribName_,
    C::k_initializeAttribName_,
    C::k_initialValueAttribName_,
    C::k_unitsAttribName_,
    C::k_scalingAttribName_,
    C::k_loggingAttribName_,
    C::k_bufferValueLimitAttribName_,
    C::k_bufferSizeLimitAttribName_,
    C::k_singleWriterAttribName_,
    C::k_alarmEnabledAttribName_,
    C::k_alarmEventOnChangeName_,
};

// Linear search that returns the first match, or null when no name fits. The array size is
// deduced, so a row can be added without touching the callers, and the result points into static
// storage and stays valid.
template <std::size_t N>
const Entry* FindEntry(const Entry (&table)[N], const WideString& name) {
    for (const Entry& entry : table) {
        if (name.equalsNoCase(entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

// Takes the half-open range from first to last and copies the names in table order; an empty range
// gives an empty list.
Vector<WideString> NamesOf(const Entry* first, const Entry* last) {
    Vector<WideString> names;
    names.reserve(static_cast<std::uint32_t>(last - first));
    for (; first != last; ++first) {
        names.push_back(WideString(first->name));
    }
    return names;
}

// Builds a condition on a top-level attribute, since the path gets exactly one element. For
// Prototype the type of value is what matters: 0.0, 0u and false stand for three different tag
// types.
AttributeCondition Condition(const WChar* attribute, const VarData& value) {
    AttributeCondition condition;
    condition.path.push_back(WideString(attribute));
    condition.value = value;
    condition.flag = true;
    return condition;
}

// Pairs one sample value of Prototype with the kind that InitialValue takes for it. The path is
// fixed to Prototype, so this helper does not serve choices that depend on another attribute.
AttributeKindChoice KindChoice(const VarData& value, std::uint32_t valueKind) {
    AttributeKindChoice choice;
    choice.path.push_back(WideString(C::k_prototypeAttribName_));
    choice.value = value;
    choice.kind = valueKind;
    return choice;
}

// Codes are published as doubles, the same type that DefaultOf gives for Default::Number, so an
// enumeration's allowed values and its numeric default have one type.
VarData Code(std::uint32_t code) {
    return VarData(static_cast<double>(code));
}

// Turns a row's default into a typed value. The type is part of the answer: a mask must come out
// as an unsigned integer and not as a double, to agree with the 0u that marks a bit array
// prototype.
VarData DefaultOf(const Entry& entry) {
    switch (entry.defaultKind) {
    case Default::False:
        return VarData(false);
    case Default::True:
        return VarData(true);
    case Default::Number:
        return VarData(entry.number);
    case Default::Text:
        return VarData(entry.text);
    case Default::BitArray:
        return VarData(static_cast<std::uint32_t>(entry.number));
    // Converted at each call because the constant is a RelTime object, not a literal that the row
    // could hold. The result is in seconds, 0.00001.
    case Default::TimeResolution:
        return VarData(TagMonadClass::k_timeResolutionDefault_.toDouble());
    // Leaves the switch and returns an empty VarData, which means that the attribute has no
    // default to offer.
    case Default::None:
        break;
    }
    return VarData();
}

} // namespace

const zu::vor::RelTime TagMonadClass::k_timeResolutionDefault_(1e-05);

// The definition is not used, so every library entry gets the same kind of object. The caller owns
// the result and must end it with release(), as the destructor is protected.
zu::kestro::monad::IMonadClass* TagMonadClass::instance(const zu::kestro::mdf::MonadClassDef&) {
    return new TagMonadClass();
}

// Builds the lists that getAttributeInfo copies into its answers; nothing changes them afterwards.
TagMonadClass::TagMonadClass() {
    m_numericPrototypes.push_back(Condition(k_prototypeAttribName_, VarData(0.0)));
    m_booleanPrototypes.push_back(Condition(k_prototypeAttribName_, VarData(false)));
    m_bitArrayPrototypes.push_back(Condition(k_prototypeAttribName_, VarData(0u)));
    // Copies the first element of each list above, so those three must be filled before this
    // point.
    m_scalablePrototypes.push_back(m_numericPrototypes[0]);
    m_scalablePrototypes.push_back(m_booleanPrototypes[0]);
    m_scalablePrototypes.push_back(m_bitArrayPrototypes[0]);
    m_valueKindChoices.push_back(KindChoice(VarData(0.0), kind::number));
    m_valueKindChoices.push_back(KindChoice(VarData(0u), kind::bitArray));
    m_valueKindChoices.push_back(KindChoice(VarData(false), kind::boolean));
    m_valueKindChoices.push_back(KindChoice(VarData(""), kind::text));
    // An empty Prototype leaves the tag's type open, so InitialValue may then be of any kind.
    m_valueKindChoices.push_back(KindChoice(VarData(), kind::any));
}

TagMonadClass::~TagMonadClass() = default;

// Works in two steps: find the row by path depth, then translate it. For example, {"scaling",
// "rawmin"} finds RawMin in the scaling table and returns kind number, an empty default, the
// numeric prototype condition and alwaysApplies false.
AttributeInfo TagMonadClass::getAttributeInfo(const Vector<WideString>& path) {
    AttributeInfo info;
    const Entry* entry = nullptr;
    switch (path.size()) {
    case 0:
        info.description = WideString(u"Attributes for the tag monad");
        for (const WChar* child : k_RootChildren) {
            info.children.push_back(WideString(child));
        }
        // The root's default is its number of children as a double, here 18.0; it follows the
        // array, so a new child needs no change here.
        info.defaultValue = VarData(static_cast<double>(std::size(k_RootChildren)));
        return info;
    case 1:
        entry = FindEntry(k_TopLevel, path[0]);
        break;
    // The first element chooses the table and the second the row. Any other first element, such as
    // Units, leaves entry null even though it is a valid attribute by itself.
    case 2:
        if (path[0].equalsNoCase(k_scalingAttribName_)) {
            entry = FindEntry(k_ScalingMembers, path[1]);
        } else if (path[0].equalsNoCase(k_loggingAttribName_)) {
            entry = FindEntry(k_LoggingMembers, path[1]);
        }
        break;
    default:
        break;
    }
    // An unknown path is no error: the caller gets the record as constructed. This also covers the
    // path {"Logging"}, which has members but no row.
    if (entry == nullptr) {
        return info;
    }
    info.kind = entry->kind;
    info.description = WideString(entry->description);
    for (std::uint32_t code : entry->allowed) {
        if (code != 0) {
            info.allowedValues.push_back(Code(code));
        }
    }
    info.defaultValue = DefaultOf(*entry);
    // Both names come from the one constant, so the addresses tell the entries apart.
    if (entry->name == k_initialValueAttribName_) {
        // info.kind stays number from the row; the choices refine it by Prototype, so a boolean
        // prototype, for instance, calls for a boolean initial value.
        info.kindChoices = m_valueKindChoices;
    }
    if (entry->name == k_scalingAttribName_) {
        // Scaling is the one row with children. A nested group added later needs its own branch
        // here as well as one in the two-element case above.
        info.children = NamesOf(std::begin(k_ScalingMembers), std::end(k_ScalingMembers));
    }
    // Has no default branch, so a new Applies value needs a case here; without one the attribute
    // would be marked as conditional below but carry no conditions.
    switch (entry->applies) {
    case Applies::Always:
        break;
    case Applies::NumericPrototype:
        info.conditions = m_numericPrototypes;
        break;
    case Applies::BooleanPrototype:
        info.conditions = m_booleanPrototypes;
        break;
    case Applies::BitArrayPrototype:
        info.conditions = m_bitArrayPrototypes;
        break;
    case Applies::ScalablePrototype:
        info.conditions = m_scalablePrototypes;
        break;
    case Applies::QRXSourceType:
        // Built on the spot because it depends on SourceType and serves a single row; the code
        // goes through Code() so that it has the same type as the allowed values of SourceType.
        info.conditions.push_back(Condition(k_sourceTypeAttribName_, Code(k_QRXCode)));
        break;
    case Applies::InitializeFromValue:
        info.conditions.push_back(Condition(k_initializeAttribName_, Code(k_InitialValueCode)));
        break;
    case Applies::NarrowTextPrototype:
        info.conditions.push_back(Condition(k_prototypeAttribName_, VarData("")));
        break;
    }
    // Keeps the flag in step with the switch above: every case but Always has added at least one
    // condition.
    if (entry->applies != Applies::Always) {
        info.alwaysApplies = false;
    }
    return info;
}

// Makes a tag whose caller owns it and ends it with release(). The attributes go to the
// constructor as they are; validateAttributes is not called from here. Only the first host seen by
// this class object supplies the queue, and later hosts do not change it.
zu::kestro::monad::IMonad* TagMonadClass::newMonad(zu::kestro::monad::IMonadRx* host,
                                                   const VarData& attributes, const VarData& state) {
    if (!m_queueStaticsSet) {
        // Every self-posting part of a tag registers on the engine's queue named here.
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(host->getQueueFactory());
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(host->getQueueID());
        // Set only after both setters have returned, so if one throws, the next call tries again.
        // It stays set if the tag's constructor then throws, as the queue is already in place.
        m_queueStaticsSet = true;
    }
    return new TagMonad(this, attributes, host, state);
}

// Starts from the base's record so that fields not touched here keep the base's values; the loop
// includes both ends and appends 4, 5 and 6.
zu::kestro::monad::ClassInfo TagMonadClass::getClassInfo() {
    zu::kestro::monad::ClassInfo info = MonadClassBase::getClassInfo();
    info.name = WideString(u"tag");
    for (std::uint32_t code = 4; code <= 6; ++code) {
        info.codeList1.push_back(code);
    }
    return info;
}

// Needs only the attributes: no tag is built, no host is involved, and the queue statics need not
// have been set.
zu::kestro::IOfflineItemBrowser* TagMonadClass::getOfflineBrowser(const VarData& attributes) {
    return new ItemBrowser(attributes);
}

// There is no reference count, so a single call ends the object, which must have come from new.
// Each tag keeps the plain pointer that newMonad gave it and nothing here looks for living tags,
// so the tags must be released first.
void TagMonadClass::release() {
    delete this;
}

} // namespace tag
} // namespace monads
} // namespace zu
