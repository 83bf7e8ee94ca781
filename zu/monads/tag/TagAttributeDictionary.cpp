/*
 * Looks up tag attributes in a configuration set of either layout: version 2 has its own keys and
 * built-in defaults, version 1 is searched by display name and holds enumerated values as text. A
 * caller takes the number from attributeSetVersion and passes it to getAttribute or hasAttribute,
 * which choose the path. Three constant tables drive the lookups: ids to names and defaults, codes
 * to names, and attribute texts to codes. All three are binary searched, and their order is
 * checked at compile time.
 */
#include "zu/monads/tag/TagAttributeDictionary.h"

#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <algorithm>
#include <iterator>

namespace zu {
namespace monads {
namespace tag {

namespace {

using zu::vor::WChar;

// What an absent attribute of a version-2 set takes. Built on demand, so that the tables are
// constant data and no static value outlives a test's count of live value objects.
enum class DefaultKind : std::uint8_t { None, False, True, Number, EmptyText, BitArray };

// One row serves two questions: displayName reads the name, and DefaultOf reads kind and number.
// The number has no effect for the other kinds, whose rows hold 0.
struct AttributeEntry {
    std::uint32_t id;
    const WChar* name;
    DefaultKind kind;
    double number; // Number (enumeration codes too) and BitArray
};

// Rows must ascend by id without repeats. Names may repeat: Deadband is both 203 and 403,
// InvertMask both 207 and 308. In a version-1 set such ids therefore lead to the same text key,
// and the set passed in decides which one is meant.
constexpr AttributeEntry k_Attributes[] = {
    {10, u"Version", DefaultKind::None, 0},
    {30, u"Enabled", DefaultKind::True, 0},
    {50, u"__hidden__bufSize", DefaultKind::None, 0},
    {51, u"__hidden__elemSize", DefaultKind::None, 0},
    {52, u"__hidden__ptsPerWaveform", DefaultKind::None, 0},
    {53, u"__hidden__RT", DefaultKind::None, 0},
    {54, u"__hidden__UseBuffering", DefaultKind::None, 0},
    {55, u"__hidden__BufferLength", DefaultKind::None, 0},
    {56, u"__hidden__ArrayLength", DefaultKind::None, 0},
    {57, u"__hidden__DatapointsInWaveform", DefaultKind::None, 0},
    {58, u"__hidden__alarmType", DefaultKind::Number, 20001},
    {59, u"__hidden__Security", DefaultKind::None, 0},
    {60, u"__hidden__projectPath", DefaultKind::None, 0},
    {61, u"__hidden__typeDesc", DefaultKind::None, 0},
    {62, u"__hidden__description", DefaultKind::None, 0},
    {100, u"SourceType", DefaultKind::None, 0},
    {101, u"QRXSource", DefaultKind::EmptyText, 0},
    {102, u"AccessType", DefaultKind::Number, k_InputOutputCode},
    {103, u"ConnectionType", DefaultKind::Number, k_OnDemandCode},
    {104, u"Prototype", DefaultKind::None, 0},
    {105, u"OnScan", DefaultKind::True, 0},
    {106, u"HardwareUpdateDeadband", DefaultKind::None, 0},
    {107, u"ClientUpdateDeadband", DefaultKind::None, 0},
    {108, u"Initialize", DefaultKind::Number, k_StateCode},
    {109, u"InitialValue", DefaultKind::None, 0},
    {110, u"Units", DefaultKind::EmptyText, 0},
    {111, u"Scaling", DefaultKind::None, 0},
    {112, u"Logging", DefaultKind::None, 0},
    {113, u"BufferValueLimit", DefaultKind::None, 0},
    {114, u"BufferSizeLimit", DefaultKind::None, 0},
    {115, u"SingleWriter", DefaultKind::False, 0},
    {116, u"UseBuffering", DefaultKind::None, 0},
    {117, u"UpdateDeadbandEnabled", DefaultKind::None, 0},
    {200, u"AlarmsEnabled", DefaultKind::None, 0},
    {201, u"AlarmType", DefaultKind::None, 0},
    {202, u"Level", DefaultKind::Number, 90.0},
    {203, u"Deadband", DefaultKind::Number, 0.01},
    {204, u"NumericAlarmType", DefaultKind::Number, 20014},
    {205, u"AlarmState", DefaultKind::None, 0},
    {206, u"AlarmOnAll", DefaultKind::False, 0},
    {207, u"InvertMask", DefaultKind::BitArray, 0},
    {208, u"SelectMask", DefaultKind::BitArray, 4294967295.0},
    {209, u"ROCChange", DefaultKind::Number, 1.0},
    {210, u"ROCTime", DefaultKind::Number, 0.001},
    {211, u"CustomVI", DefaultKind::None, 0},
    {212, u"EventOnDataChange", DefaultKind::False, 0},
    {213, u"EventOnUserInputOnly", DefaultKind::True, 0},
    {300, u"ScalingEnabled", DefaultKind::True, 0},
    {301, u"NumericScalingType", DefaultKind::Number, k_LinearCode},
    {302, u"RawMin", DefaultKind::Number, 0.0},
    {303, u"RawMax", DefaultKind::Number, 100.0},
    {304, u"EngineeringMin", DefaultKind::Number, 0.0},
    {305, u"EngineeringMax", DefaultKind::Number, 100.0},
    {306, u"Coerce", DefaultKind::False, 0},
    {307, u"Invert", DefaultKind::False, 0},
    {308, u"InvertMask", DefaultKind::BitArray, 0},
    {309, u"SelectMask", DefaultKind::BitArray, 4294967295.0},
    {400, u"LoggingEnabled", DefaultKind::True, 0},
    {401, u"LogData", DefaultKind::True, 0},
    {402, u"LogEvents", DefaultKind::True, 0},
    {403, u"Deadband", DefaultKind::Number, 0.01},
    {404, u"NumericResolution", DefaultKind::Number, 0.01},
    {405, u"TimeResolution", DefaultKind::Number, 0.001},
    {406, u"StringType", DefaultKind::Number, k_ANSICode},
    {10000, u"Alarms", DefaultKind::None, 0},
    {10001, u"DisplayName", DefaultKind::None, 0},
    {10002, u"Priority", DefaultKind::Number, 1.0},
    {10003, u"Log", DefaultKind::True, 0},
    {10004, u"Description", DefaultKind::EmptyText, 0},
    {10005, u"Area", DefaultKind::EmptyText, 0},
    {10006, u"AckType", DefaultKind::Number, 20018},
};

// Enumeration codes and their display names; null: none ("UNKNOWN").
struct CodeEntry {
    std::uint32_t code;
    const WChar* name;
};

// Ascending by code, with the named constants in their numeric place among the literals. Names are
// not unique without regard to case: 20002 is "Hi" and 20014 is "HI".
constexpr CodeEntry k_Codes[] = {
    {20001, u"HiHi"},
    {20002, u"Hi"},
    {20003, u"Lo"},
    {20004, u"LoLo"},
    {20005, u"BitArray"},
    {20006, u"Boolean"},
    {20007, u"Status"},
    {20008, u"ROC"},
    {20009, u"Custom"},
    {k_InitialValueCode, u"Initial value"},
    {k_StateCode, u"State"},
    {k_UninitializedCode, nullptr},
    {20013, u"BuiltIn"},
    {20014, u"HI"},
    {20015, u"LO"},
    {k_LinearCode, u"Linear"},
    {k_SquareRootCode, u"Square Root"},
    {20018, u"Auto"},
    {20019, u"User"},
    {20020, u"Each Occurrence"},
    {k_MemoryCode, u"Memory"},
    {k_QRXCode, u"QRX"},
    {k_InputOnlyCode, u"Input Only"},
    {k_OutputOnlyCode, u"Output Only"},
    {k_InputOutputCode, u"Input/Output"},
    {k_OnDemandCode, u"OnDemand"},
    {k_UpFrontCode, u"UpFront"},
    {k_ANSICode, u"ANSI"},
    {k_UnicodeCode, u"Unicode"},
    {k_BLOBCode, u"BLOB"},
    {k_CECode, nullptr},
};

// The texts a version-1 set may hold for an enumerated attribute, each accepted only for the
// attribute it is listed with. Ordered by attribute name without regard to ASCII case, then by
// text, for the binary search.
struct TextEntry {
    const WChar* attribute;
    const WChar* text;
    std::uint32_t code;
};

// Two texts may share a code, as "None" and "Each Occurrence" do for AckType, so a code does not
// lead back to a single text. The __hidden__ rows stand last because names are compared in upper
// case, where the underscore (0x5F) follows Z (0x5A).
constexpr TextEntry k_Texts[] = {
    {u"AccessType", u"Input Only", k_InputOnlyCode},
    {u"AccessType", u"Input/Output", k_InputOutputCode},
    {u"AccessType", u"Output Only", k_OutputOnlyCode},
    {u"AckType", u"Auto", 20018},
    {u"AckType", u"Each Occurrence", 20020},
    {u"AckType", u"None", 20020},
    {u"AckType", u"User", 20019},
    {u"AlarmType", u"BuiltIn", 20013},
    {u"AlarmType", u"Custom", 20009},
    {u"AlarmType", u"Status", 20007},
    {u"ConnectionType", u"OnDemand", k_OnDemandCode},
    {u"ConnectionType", u"UpFront", k_UpFrontCode},
    {u"Initialize", u"Initial value", k_InitialValueCode},
    {u"Initialize", u"State", k_StateCode},
    {u"Initialize", u"Uninitialized", k_UninitializedCode},
    {u"NumericAlarmType", u"HI", 20014},
    {u"NumericAlarmType", u"LO", 20015},
    {u"NumericAlarmType", u"ROC", 20008},
    {u"NumericScalingType", u"Linear", k_LinearCode},
    {u"NumericScalingType", u"Square Root", k_SquareRootCode},
    {u"SourceType", u"Memory", k_MemoryCode},
    {u"SourceType", u"QRX", k_QRXCode},
    {u"StringType", u"ANSI", k_ANSICode},
    {u"StringType", u"BLOB", k_BLOBCode},
    {u"StringType", u"Unicode", k_UnicodeCode},
    {u"__hidden__alarmType", u"BitArray", 20005},
    {u"__hidden__alarmType", u"Boolean", 20006},
    {u"__hidden__alarmType", u"Custom", 20009},
    {u"__hidden__alarmType", u"Hi", 20002},
    {u"__hidden__alarmType", u"HiHi", 20001},
    {u"__hidden__alarmType", u"Lo", 20003},
    {u"__hidden__alarmType", u"LoLo", 20004},
    {u"__hidden__alarmType", u"ROC", 20008},
    {u"__hidden__alarmType", u"Status", 20007},
};

// Folding goes to upper case, and the order of k_Texts depends on that: folded to lower case, an
// underscore would sort before the letters and the __hidden__ rows would be out of place.
constexpr WChar UpperAscii(WChar c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<WChar>(c - u'a' + u'A') : c;
}

// <0, 0, >0 as a is before, equal to or after b; foldCase: without regard to ASCII case.
constexpr int CompareTexts(const WChar* a, const WChar* b, bool foldCase) noexcept {
    for (;; ++a, ++b) {
        const WChar x = foldCase ? UpperAscii(*a) : *a;
        const WChar y = foldCase ? UpperAscii(*b) : *b;
        // The terminating zero takes part in the comparison and is lower than any other unit, so a
        // prefix comes first: "Hi" before "HiHi". Both texts must be non-null and end with a zero.
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

// The name decides first and ignores case; the text is compared exactly. The searches and the
// order check share this function, so they cannot disagree about the order.
constexpr int CompareTextEntries(const TextEntry& a, const TextEntry& b) noexcept {
    const int byName = CompareTexts(a.attribute, b.attribute, true);
    return byName != 0 ? byName : CompareTexts(a.text, b.text, false);
}

// Neighbours must be strictly ascending, which rules out duplicates as well as disorder; a
// duplicate would leave one of its rows unreachable by the searches.
constexpr bool TablesAreOrdered() noexcept {
    for (std::size_t i = 1; i < std::size(k_Attributes); ++i) {
        if (k_Attributes[i - 1].id >= k_Attributes[i].id) {
            return false;
        }
    }
    for (std::size_t i = 1; i < std::size(k_Codes); ++i) {
        if (k_Codes[i - 1].code >= k_Codes[i].code) {
            return false;
        }
    }
    for (std::size_t i = 1; i < std::size(k_Texts); ++i) {
        if (CompareTextEntries(k_Texts[i - 1], k_Texts[i]) >= 0) {
            return false;
        }
    }
    return true;
}

// A row added in the wrong place stops the build here; at run time lower_bound could silently miss
// entries.
static_assert(TablesAreOrdered(), "the dictionary's tables are searched by halves");

// The id a key's number names, by written-out steps: a NaN, a negative number or one of 2^32 or
// more names none.
bool IdOfNumber(double number, std::uint32_t& id) noexcept {
    // The tests are negated because a comparison with NaN is false: written as number < 0.0, the
    // check would let a NaN through to the cast.
    if (!(number >= 0.0) || !(number < 4294967296.0)) {
        return false;
    }
    // The upper half is converted as an offset and the top bit is put back: 3000000000 -
    // 2147483648 = 852516352, and with 0x80000000 it is 3000000000 again. A fraction is cut off in
    // both branches, so 105.7 names id 105.
    if (number >= 2147483648.0) {
        id = static_cast<std::uint32_t>(number - 2147483648.0) | 0x80000000u;
    } else {
        id = static_cast<std::uint32_t>(number);
    }
    return true;
}

const AttributeEntry* FindAttribute(std::uint32_t id) noexcept {
    const AttributeEntry* end = std::end(k_Attributes);
    const AttributeEntry* it = std::lower_bound(
        std::begin(k_Attributes), end, id, [](const AttributeEntry& e, std::uint32_t v) { return e.id < v; });
    // lower_bound stops at the first id not below the wanted one, so a gap has to be told from a
    // hit: 31 stops at the row of 50 and answers null.
    return it != end && it->id == id ? it : nullptr;
}

// Null means that the code is unknown. A row whose name is null is still found, so the caller must
// test the name separately.
const CodeEntry* FindCode(std::uint32_t code) noexcept {
    const CodeEntry* end = std::end(k_Codes);
    const CodeEntry* it = std::lower_bound(std::begin(k_Codes), end, code,
                                           [](const CodeEntry& e, std::uint32_t v) { return e.code < v; });
    return it != end && it->code == code ? it : nullptr;
}

// The entry of a key that is a number, or null.
const AttributeEntry* FindDefaultEntry(const VarData& key) noexcept {
    std::uint32_t id = 0;
    // The type is tested first, so getDoubleValue is called on a double only. A key of another
    // type has no default, even when it would convert to a known id.
    if (key.getTypeCode() != VarData::k_Double || !IdOfNumber(key.getDoubleValue(), id)) {
        return nullptr;
    }
    const AttributeEntry* entry = FindAttribute(id);
    // An attribute known by name but without a default answers null, just like an unknown id.
    return entry != nullptr && entry->kind != DefaultKind::None ? entry : nullptr;
}

// Number yields a double, also for enumeration codes, while BitArray yields an unsigned 32-bit
// integer: 4294967295.0 becomes 0xFFFFFFFF, a mask with all 32 bits set.
VarData DefaultOf(const AttributeEntry& entry) {
    switch (entry.kind) {
    case DefaultKind::False:
        return VarData(false);
    case DefaultKind::True:
        return VarData(true);
    case DefaultKind::Number:
        return VarData(entry.number);
    case DefaultKind::EmptyText:
        return VarData(u"");
    case DefaultKind::BitArray:
        return VarData(static_cast<std::uint32_t>(entry.number));
    case DefaultKind::None:
        break;
    }
    return VarData();
}

bool IsText(const VarData& value) noexcept {
    const std::uint32_t code = value.getTypeCode();
    return code == VarData::k_UnicodeString || code == VarData::k_AnsiString;
}

// The entry of a version-1 set under name: the exact key first, then any text key equal to it
// without regard to ASCII case. Null when there is none.
const VarData* FindByName(const VarData& attributes, const VarData& name) {
    // The exact key saves the scan below and takes precedence over a key that differs only in
    // case. The pointer leads into the set itself, so it must not outlive the set or a change to
    // it.
    if (attributes.contains(name)) {
        return &attributes.lookup(name);
    }
    if (!IsText(name)) {
        return nullptr;
    }
    const zu::vor::WideString wanted = name.toUnicodeString();
    const VarData::DictionaryIterator end = attributes.end();
    // Keys may be Unicode or ANSI text, so each is converted before the comparison; keys of other
    // types are skipped. If several keys differ only in case, the first one the iteration meets is
    // taken.
    for (VarData::DictionaryIterator it = attributes.begin(); it != end; it.next()) {
        if (IsText(*it.key()) && it.key()->toUnicodeString().equalsNoCase(wanted)) {
            return it.value();
        }
    }
    return nullptr;
}

// The code of text for the enumerated attribute named name; false when the attribute has no
// enumeration or does not accept the text.
bool CodeOfText(const zu::vor::WideString& name, const zu::vor::WideString& text, std::uint32_t& code) {
    // The probe borrows the pointers of both strings, which outlive the search; its code of 0
    // takes no part in the comparison.
    const TextEntry wanted = {name.c_str(), text.c_str(), 0};
    const TextEntry* end = std::end(k_Texts);
    const TextEntry* it =
        std::lower_bound(std::begin(k_Texts), end, wanted,
                         [](const TextEntry& a, const TextEntry& b) { return CompareTextEntries(a, b) < 0; });
    // The attribute's case does not matter but the text's does: "sourcetype" with "Memory" is
    // found, "SourceType" with "memory" is not. On false, code keeps the value it had.
    if (it == end || CompareTextEntries(*it, wanted) != 0) {
        return false;
    }
    code = it->code;
    return true;
}

// Whether name is an attribute with an enumeration, without regard to ASCII case.
bool IsEnumerated(const zu::vor::WideString& name) {
    const WChar* wanted = name.c_str();
    const TextEntry* end = std::end(k_Texts);
    const TextEntry* it =
        std::lower_bound(std::begin(k_Texts), end, wanted, [](const TextEntry& e, const WChar* v) {
            return CompareTexts(e.attribute, v, true) < 0;
        });
    return it != end && CompareTexts(it->attribute, wanted, true) == 0;
}

} // namespace

std::uint32_t attributeSetVersion(const VarData& attributes) {
    const VarData key = attributeKey(k_VersionAttribute);
    // A set without the version key is taken as version 1, so the key's absence is meaningful and
    // not an error.
    if (!attributes.contains(key)) {
        return 1;
    }
    return attributes.lookup(key).toUInt32();
}

VarData getAttribute(const VarData& attributes, const VarData& key, std::uint32_t version) {
    if (version >= 2) {
        // A stored entry wins over the default, even when its value is empty, because the test is
        // for the key and not for the value.
        if (attributes.contains(key)) {
            return attributes.lookup(key);
        }
        VarData value;
        // The answer is ignored on purpose: without a default, value stays an empty VarData, which
        // is what an absent attribute answers.
        getDefaultAttribute(key, value);
        return value;
    }
    if (version == 1) {
        // Version 1 gets no defaults: an absent attribute comes back empty here, though version 2
        // would supply, say, 100.0 for RawMax.
        return getAttributeByName(attributes, displayName(key));
    }
    // What remains is version 0, for which hasAttribute answers false as well.
    return VarData();
}

// Follows the same branches as getAttribute, so the two must change together. In version 2 a
// default alone is enough for true, so true does not prove that the set stores the attribute.
bool hasAttribute(const VarData& attributes, const VarData& key, std::uint32_t version) {
    if (version >= 2) {
        return attributes.contains(key) || hasDefaultAttribute(key);
    }
    if (version == 1) {
        return FindByName(attributes, displayName(key)) != nullptr;
    }
    return false;
}

// On false, value is left as the caller had it, so it should be initialised before the call.
bool getDefaultAttribute(const VarData& key, VarData& value) {
    const AttributeEntry* entry = FindDefaultEntry(key);
    if (entry == nullptr) {
        return false;
    }
    value = DefaultOf(*entry);
    return true;
}

bool hasDefaultAttribute(const VarData& key) {
    return FindDefaultEntry(key) != nullptr;
}

VarData displayName(const VarData& key) {
    // A text key is taken to be a name already and is returned without a check against the tables.
    if (IsText(key)) {
        return key;
    }
    std::uint32_t id = 0;
    if (IdOfNumber(key.toDouble(), id)) {
        // The order of the two searches does not matter, since attribute ids end at 10006 and
        // codes start at 20001: 302 gives "RawMin", 20018 gives "Auto".
        if (const AttributeEntry* attribute = FindAttribute(id)) {
            return VarData(attribute->name);
        }
        if (const CodeEntry* code = FindCode(id)) {
            // A known code without a name falls through to the same answer as an unknown number.
            if (code->name != nullptr) {
                return VarData(code->name);
            }
        }
    }
    return VarData(u"UNKNOWN");
}

VarData getAttributeByName(const VarData& attributes, const VarData& name) {
    const VarData* entry = FindByName(attributes, name);
    if (entry == nullptr) {
        return VarData();
    }
    // A double is returned as it is, whether it is a plain number or an enumeration code, so a
    // version-1 set may hold codes directly.
    if (entry->getTypeCode() == VarData::k_Double) {
        return *entry;
    }
    const zu::vor::WideString attribute = name.toUnicodeString();
    // Text becomes a code for enumerated attributes only: AccessType with "Input Only" answers
    // k_InputOnlyCode, while a Description that happens to read "Input Only" stays text.
    if (IsEnumerated(attribute)) {
        std::uint32_t code = 0;
        if (CodeOfText(attribute, entry->toUnicodeString(), code)) {
            // The code is returned as a double, the same type that DefaultOf gives for codes, so
            // callers can treat both versions alike.
            return VarData(static_cast<double>(code));
        }
    }
    // A text the enumeration does not accept is returned unchanged, so a caller expecting a code
    // must be ready for text.
    return *entry;
}

} // namespace tag
} // namespace monads
} // namespace zu
