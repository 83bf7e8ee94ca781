/*
 * Checks how an attribute is read from a tag's attribute set, whose layout depends on its version.
 * Version 1 stores attributes under their display names and has no defaults, versions 2 and 3
 * store them under numeric ids with defaults behind them, and version 0 yields nothing. The tests
 * cover the read itself, finding the version, turning version-1 texts into numeric codes, and the
 * two tables the reads rest on, display names and defaults. Values are compared as the text Show
 * makes of them, with a prefix for the kind: b, d, w, s or bits.
 */
#include "zu/monads/tag/TagAttributeDictionary.h"

#include "support/NoLiveValues.h"
#include "support/monads/TagAttributeSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Name;
using tagtest::Show;
using zu::monads::tag::attributeSetVersion;
using zu::monads::tag::displayName;
using zu::monads::tag::getAttribute;
using zu::monads::tag::getAttributeByName;
using zu::monads::tag::getDefaultAttribute;
using zu::monads::tag::hasAttribute;
using zu::monads::tag::hasDefaultAttribute;

namespace {

class TagAttributeDictionaryTest : public testsupport::NoLiveValues {};

// The version is an argument of its own and is not taken from the set, so rows may pass one that
// does not match the layout. A version-2 set read as version 1 finds nothing under the display
// name, and a version-1 set read as version 2 falls back to the default.
TEST_F(TagAttributeDictionaryTest, ReadsOverTheThreeVersions) {
    struct Case {
        const char* name;
        VarData attributes;
        std::uint32_t version;
        std::uint32_t key;
        const char* value; // Show of getAttribute
        bool present;      // hasAttribute
    };
    // OnScan is stored as false because its default is true, so a read that skipped the stored
    // value would show. Prototype has no default, so its answer can come only from the set.
    const VarData v2 = Dict({{Id(10), VarData(2.0)}, {Id(104), VarData(false)}, {Id(105), VarData(false)}});
    const VarData v1 = Dict({{Name(u"OnScan"), VarData(false)}, {Name(u"Prototype"), VarData(1.5)}});
    const std::vector<Case> cases = {
        // {}: version 1, no defaults.
        {"empty, OnScan", Dict({}), 1, 105, "null", false},
        {"empty, AccessType", Dict({}), 1, 102, "null", false},
        // {10: 2}: defaults for the ids that have one.
        {"{10: 2}, OnScan", Dict({{Id(10), VarData(2.0)}}), 2, 105, "b:true", true},
        {"{10: 2}, Prototype", Dict({{Id(10), VarData(2.0)}}), 2, 104, "null", false},
        {"{10: 2}, AccessType", Dict({{Id(10), VarData(2.0)}}), 2, 102, "d:20025", true},
        {"{10: 2}, QRXSource", Dict({{Id(10), VarData(2.0)}}), 2, 101, "w:", true},
        {"{10: 2}, SelectMask", Dict({{Id(10), VarData(2.0)}}), 2, 309, "bits:0xFFFFFFFF", true},
        {"{10: 2}, an unknown id", Dict({{Id(10), VarData(2.0)}}), 2, 999, "null", false},
        // {10: 0}: nothing at all, even what is stored.
        {"{10: 0}, OnScan", Dict({{Id(10), VarData(0.0)}}), 0, 105, "null", false},
        {"{10: 0}, Version", Dict({{Id(10), VarData(0.0)}}), 0, 10, "null", false},
        // Present in version 2: the stored value, not the default.
        {"v2, OnScan stored", v2, 2, 105, "b:false", true},
        {"v2, Prototype stored", v2, 2, 104, "b:false", true},
        {"v2 keys read as version 1", v2, 1, 105, "null", false},
        {"v3 reads as v2", Dict({{Id(10), VarData(3.0)}, {Id(105), VarData(false)}}), 3, 105, "b:false",
         true},
        // Present in version 1: under the display name.
        {"v1, OnScan stored", v1, 1, 105, "b:false", true},
        {"v1, Prototype stored", v1, 1, 104, "d:1.5", true},
        {"v1, absent with a default", v1, 1, 102, "null", false},
        {"v1 names read as version 2", v1, 2, 105, "b:true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, Show(getAttribute(c.attributes, Id(c.key), c.version)));
        // A default counts as present: with only key 10 in the set, OnScan is reported as there in
        // version 2.
        EXPECT_EQ(c.present, hasAttribute(c.attributes, Id(c.key), c.version));
    }
}

// The version is the number under key 10 cut to an integer, so 2.9 is version 2. A set without
// that key is version 1, which is different from a stored 0.
TEST_F(TagAttributeDictionaryTest, VersionOfASet) {
    struct Case {
        VarData attributes;
        std::uint32_t version;
    } const cases[] = {
        {Dict({}), 1},
        {Dict({{Id(10), VarData(2.0)}}), 2},
        {Dict({{Id(10), VarData(0.0)}}), 0},
        {Dict({{Id(10), VarData(2.9)}}), 2},
        {Dict({{Name(u"Version"), VarData(2.0)}}), 1}, // only the numeric key counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.attributes.lookup(Id(10))));
        EXPECT_EQ(c.version, attributeSetVersion(c.attributes));
    }
    // A value that is no dictionary is an error, not a set of version 1.
    EXPECT_THROW(attributeSetVersion(VarData(5.0)), TypeErrorException);
}

// A text is translated only through the enumeration of the attribute it is stored under: QRX
// becomes 20022 for SourceType but stays a text for AccessType. A text without a code is returned
// as it is, and numbers and booleans are not checked against the enumeration. Code that reads
// version 1 must therefore expect a text where version 2 would have a number.
TEST_F(TagAttributeDictionaryTest, VersionOneTextsBecomeCodesOfTheirOwnAttribute) {
    struct Case {
        const char* name;
        VarData attributes;
        std::uint32_t key;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"QRX", Dict({{Name(u"SourceType"), VarData(u"QRX")}}), 100, "d:20022"},
        {"a narrow text", Dict({{Name(u"SourceType"), VarData("Memory")}}), 100, "d:20021"},
        {"CE has no text", Dict({{Name(u"SourceType"), VarData(u"CE")}}), 100, "w:CE"},
        {"texts match exactly", Dict({{Name(u"SourceType"), VarData(u"qrx")}}), 100, "w:qrx"},
        {"None for AckType", Dict({{Name(u"AckType"), VarData(u"None")}}), 10006, "d:20020"},
        {"Each Occurrence", Dict({{Name(u"AckType"), VarData(u"Each Occurrence")}}), 10006, "d:20020"},
        {"None for another attribute", Dict({{Name(u"Initialize"), VarData(u"None")}}), 108, "w:None"},
        {"a text of another attribute", Dict({{Name(u"AccessType"), VarData(u"QRX")}}), 102, "w:QRX"},
        {"Uninitialized", Dict({{Name(u"Initialize"), VarData(u"Uninitialized")}}), 108, "d:20012"},
        {"a number unchanged", Dict({{Name(u"Initialize"), VarData(20010.0)}}), 108, "d:20010"},
        {"any number unchanged", Dict({{Name(u"Initialize"), VarData(7.5)}}), 108, "d:7.5"},
        {"a bool unchanged", Dict({{Name(u"Initialize"), VarData(true)}}), 108, "b:true"},
        {"Status for AlarmType", Dict({{Name(u"AlarmType"), VarData(u"Status")}}), 201, "d:20007"},
        {"Status for __hidden__alarmType", Dict({{Name(u"__hidden__alarmType"), VarData(u"Status")}}), 58,
         "d:20007"},
        {"Square Root", Dict({{Name(u"NumericScalingType"), VarData(u"Square Root")}}), 301, "d:20017"},
        {"BLOB", Dict({{Name(u"StringType"), VarData(u"BLOB")}}), 406, "d:20030"},
        {"a text for an attribute without enumeration", Dict({{Name(u"Units"), VarData(u"QRX")}}), 110,
         "w:QRX"},
        // Keys are found without regard to ASCII case, the exact one first.
        {"the key onscan", Dict({{Name(u"onscan"), VarData(false)}}), 105, "b:false"},
        {"a narrow key", Dict({{VarData("ONSCAN"), VarData(false)}}), 105, "b:false"},
        {"the exact key first", Dict({{Name(u"onscan"), VarData(false)}, {Name(u"OnScan"), VarData(true)}}),
         105, "b:true"},
        {"a key in another case still translates", Dict({{Name(u"sourcetype"), VarData(u"QRX")}}), 100,
         "d:20022"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, Show(getAttribute(c.attributes, Id(c.key), 1)));
        // A text that has no code still counts as a present attribute.
        EXPECT_TRUE(hasAttribute(c.attributes, Id(c.key), 1));
    }
    // getAttributeByName is the same read, by name.
    EXPECT_EQ("d:20022", Show(getAttributeByName(Dict({{Name(u"SourceType"), VarData(u"QRX")}}),
                                                 VarData(u"SourceType"))));
    // The function takes no version. The sets given to it here have no key 10, and they get the
    // version-1 treatment: a translated text when stored, null when absent.
    EXPECT_EQ("null", Show(getAttributeByName(Dict({}), VarData(u"SourceType"))));
}

// Codes of enumerations share the table with attribute ids, but not each of them has a name: 20012
// is what the text Uninitialized turns into, and yet it reads back as UNKNOWN.
TEST_F(TagAttributeDictionaryTest, DisplayNames) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        VarData key;
        const char* name;
    };
    // A numeric key is cut toward zero, so 105.7 finds 105. The keys 2^31 + 105 and 2^32 + 105
    // would also land on 105 if only their low 31 bits were kept, so the range must be tested
    // before the conversion. A text key is its own name and keeps its kind, narrow or wide; the
    // text 208 is not taken as a number.
    const std::vector<Case> cases = {
        {Id(101), "w:QRXSource"},
        {Id(105), "w:OnScan"},
        {Id(300), "w:ScalingEnabled"},
        {Id(400), "w:LoggingEnabled"},
        {Id(10006), "w:AckType"},
        {Id(20017), "w:Square Root"},
        {Id(20020), "w:Each Occurrence"},
        {Id(20012), "w:UNKNOWN"},
        {Id(20031), "w:UNKNOWN"},
        {Id(0), "w:UNKNOWN"},
        {VarData(105.7), "w:OnScan"},
        {VarData(-1.0), "w:UNKNOWN"},
        {VarData(-105.0), "w:UNKNOWN"},
        {VarData(nan), "w:UNKNOWN"},
        {VarData(2147483648.0 + 105), "w:UNKNOWN"},
        {VarData(4294967296.0 + 105), "w:UNKNOWN"},
        {VarData(1e20), "w:UNKNOWN"},
        {VarData(std::numeric_limits<double>::infinity()), "w:UNKNOWN"},
        {VarData(u"208"), "w:208"},
        {VarData("Anything"), "s:Anything"},
        {VarData(105u), "w:OnScan"}, // a bit array's number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.key));
        EXPECT_EQ(c.name, Show(displayName(c.key)));
    }
}

// The answer tells whether a default exists, not whether it is nonzero: 207 has an empty bit mask
// and 10004 an empty text, and both are found.
TEST_F(TagAttributeDictionaryTest, Defaults) {
    struct Case {
        VarData key;
        const char* value; // "none": false and the value unchanged
    };
    // Unlike displayName, a text key is never an answer here: the text 208 finds nothing, although
    // the number 208 has a default. The sign is not dropped either, so -208 finds nothing.
    const std::vector<Case> cases = {
        {Id(208), "bits:0xFFFFFFFF"},
        {Id(207), "bits:0x0"},
        {Id(113), "none"},
        {Id(117), "none"},
        {Id(58), "d:20001"},
        {Id(405), "d:0.001"},
        {Id(10004), "w:"},
        {Id(30), "b:true"},
        {Id(115), "b:false"},
        {VarData(208.9), "bits:0xFFFFFFFF"}, // truncated toward zero
        {VarData(-208.0), "none"},
        {VarData(u"208"), "none"},
        {VarData(true), "none"},
        {VarData(208u), "bits:0xFFFFFFFF"}, // a number of another sub-kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.key));
        // The preset text shows whether a failed lookup writes to the output; callers may keep
        // their own fallback in it.
        VarData value(u"untouched");
        const bool found = getDefaultAttribute(c.key, value);
        EXPECT_EQ(std::string(c.value) != "none", found);
        // Both functions have to agree on each key, or a caller that asks first and reads
        // afterwards would be misled.
        EXPECT_EQ(found, hasDefaultAttribute(c.key));
        EXPECT_EQ(found ? c.value : "w:untouched", Show(value));
    }
}

// Versions 1 and 2 look into the set and so meet the wrong kind. Version 0 answers null without
// looking, which is why the same value does not throw there.
TEST_F(TagAttributeDictionaryTest, AScalingThatIsNoDictionaryThrowsTheTypeError) {
    const VarData scaling(5.0);
    EXPECT_THROW(getAttribute(scaling, Id(302), 2), TypeErrorException);
    EXPECT_THROW(getAttribute(scaling, Id(302), 1), TypeErrorException);
    EXPECT_THROW(hasAttribute(scaling, Id(302), 2), TypeErrorException);
    EXPECT_EQ("null", Show(getAttribute(scaling, Id(302), 0)));
}

} // namespace
