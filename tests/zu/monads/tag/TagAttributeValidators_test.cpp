/*
 * Checks the validators that decide whether one attribute of a tag's set is acceptable, and what
 * they tell the caller when it is not. A validator reads the attribute for the given version, so
 * display names, ids, defaults and translated texts all affect its answer. On failure it returns
 * false, appends the attribute's display name to the error's path and replaces the message; on
 * success it leaves the error alone. Most tests start from an error that is already filled, so
 * that both effects can be seen.
 */
#include "zu/monads/tag/TagAttributeValidators.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "support/monads/AttributeErrorPath.h"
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
using tagtest::PathOf;
using testsupport::Text;
using zu::kestro::monad::AttributeError;
using zu::kestro::monad::AttributeInfo;
using zu::vor::WideString;
namespace tag = zu::monads::tag;

namespace {

class TagAttributeValidatorsTest : public testsupport::NoLiveValues {};

const double k_NaN = std::numeric_limits<double>::quiet_NaN();

// An error a caller has filled already: a check appends to its path and replaces its message.
AttributeError Earlier() {
    AttributeError error;
    error.path.push_back(WideString(u"Outer"));
    error.message = WideString(u"earlier");
    return error;
}

using Validator = bool (*)(const VarData&, std::uint32_t, AttributeError&, bool, std::uint32_t);

// Each leaf validator over one kind of value after another, stored under 113 (no default) of a
// version-2 set: the path element is the display name "BufferValueLimit".
TEST_F(TagAttributeValidatorsTest, LeafValidatorsByKindOfValue) {
    // Each row below holds ten answers, matched by position with the ten values. Adding or moving
    // a value means changing the list of every row in step.
    const char* const boolean = "This attribute must be a boolean value.";
    const char* const numeric = "This attribute must be a numeric value.";
    const char* const nan = "The attribute can not be set to NaN.";
    const char* const positive = "This attribute must be a positive numeric value.";
    const char* const text = "This attribute must be a text value.";
    const char* const missing = "You must specify this attribute.";
    struct Value {
        const char* name;
        VarData value; // null: absent
    };
    const std::vector<Value> values = {
        {"absent", VarData()},        {"true", VarData(true)},
        {"1.5", VarData(1.5)},        {"0.0", VarData(0.0)},
        {"-1.0", VarData(-1.0)},      {"NaN", VarData(k_NaN)},
        {"bit array", VarData(5u)},   {"narrow text", VarData("5")},
        {"wide text", VarData(u"5")}, {"dictionary", VarData::makeDictionary()},
    };
    struct Row {
        const char* validator;
        Validator check;
        // The message for each value above, in order; "" passes.
        std::vector<const char*> optional;
        const char* absentWhenRequired;
    };
    // A bit array passes as a number, a boolean and a text do not. Zero passes the non-negative
    // check although its message says positive. NaN gets its own message from the number and
    // deadband checks, but the positive one from the non-negative check. Text is accepted both
    // narrow and wide.
    const std::vector<Row> rows = {
        {"boolean",
         tag::validateBoolean,
         {"", "", boolean, boolean, boolean, boolean, boolean, boolean, boolean, boolean},
         missing},
        {"number",
         tag::validateNumber,
         {"", numeric, "", "", "", nan, "", numeric, numeric, numeric},
         missing},
        {"deadband",
         tag::validateDeadband,
         {"", numeric, "", "", "", nan, "", numeric, numeric, numeric},
         missing},
        {"non-negative",
         tag::validateNonNegativeNumber,
         {"", numeric, "", "", positive, positive, "", numeric, numeric, numeric},
         missing},
        {"text", tag::validateText, {"", text, text, text, text, text, text, "", "", text}, missing},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(std::string(row.validator) + ", " + values[i].name);
            VarData set = Dict({{Id(10), VarData(2.0)}});
            // An absent value is left out of the set instead of being stored as null. Since 113
            // has no default, a version-2 read then finds nothing.
            if (values[i].value.getTypeCode() != VarData::k_Null) {
                set.set(Id(113), values[i].value);
            }
            for (const bool required : {false, true}) {
                // Being required matters only for an absent value. A value that is there gets the
                // same answer either way, so the one list serves both passes.
                const std::string expected = required && values[i].value.getTypeCode() == VarData::k_Null
                                                 ? row.absentWhenRequired
                                                 : row.optional[i];
                // The error is made anew for each call because a failure changes it: a second one
                // would append another path element.
                AttributeError error = Earlier();
                EXPECT_EQ(expected.empty(), row.check(set, 113, error, required, 2));
                EXPECT_EQ(expected.empty() ? "Outer" : "Outer/BufferValueLimit", PathOf(error));
                EXPECT_EQ(expected.empty() ? "earlier" : expected, Text(error.message));
            }
        }
    }
}

// The version decides how the attribute is found and whether a default applies.
TEST_F(TagAttributeValidatorsTest, ReadsForTheVersion) {
    // Required is set in each call, so an attribute that the read does not find shows up as a
    // failure. Id 105 has a default in version 2, and that default satisfies the requirement; the
    // same empty set in version 1 fails.
    struct Case {
        const char* name;
        VarData set;
        std::uint32_t version;
        std::uint32_t id;
        bool passes; // required
    } const cases[] = {
        {"version 2, absent, with a default", Dict({{Id(10), VarData(2.0)}}), 2, 105, true},
        {"version 1, absent: no defaults", Dict({}), 1, 105, false},
        {"version 1, under its display name", Dict({{Name(u"OnScan"), VarData(true)}}), 1, 105, true},
        {"version 1, under its id", Dict({{Id(105), VarData(true)}}), 1, 105, false},
        {"version 0 holds nothing", Dict({{Id(10), VarData(0.0)}, {Id(105), VarData(true)}}), 0, 105, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error starts empty here, so the path is either empty or the display name alone, even
        // where the attribute was looked up by its id.
        AttributeError error;
        EXPECT_EQ(c.passes, tag::validateBoolean(c.set, c.id, error, true, c.version));
        EXPECT_EQ(c.passes ? "" : "OnScan", PathOf(error));
    }
}

TEST_F(TagAttributeValidatorsTest, EnumerationNamesTheAllowedValues) {
    // The allowed values are numbers, and the message lists them in the order they were added,
    // separated by commas and without decimals.
    AttributeInfo description;
    description.allowedValues.push_back(VarData(20021.0));
    description.allowedValues.push_back(VarData(20022.0));
    description.allowedValues.push_back(VarData(20031.0));
    const char* const listed = "This attribute must have one of the following values: 20021, 20022, 20031";
    struct Case {
        const char* name;
        VarData set;
        std::uint32_t version;
        bool required;
        const char* message; // "" passes
    };
    // The kind has to match as well as the value: the text 20021 and the boolean true are refused.
    // SourceType has no default, so a required one that is absent fails in version 2 too. In
    // version 1 the text QRX is read as 20022, which is on the list, while CE stays a text and is
    // refused with the same message as a wrong code.
    const std::vector<Case> cases = {
        {"the first", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(20021.0)}}), 2, true, ""},
        {"the last", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(20031.0)}}), 2, true, ""},
        {"another code", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(5.0)}}), 2, false, listed},
        {"the code as text", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(u"20021")}}), 2, false, listed},
        // The value comparison would count NaN as equal to the first code.
        {"NaN", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(std::nan(""))}}), 2, false, listed},
        {"the code as a boolean", Dict({{Id(10), VarData(2.0)}, {Id(100), VarData(true)}}), 2, false, listed},
        {"absent, optional", Dict({{Id(10), VarData(2.0)}}), 2, false, ""},
        {"absent, required", Dict({{Id(10), VarData(2.0)}}), 2, true, "You must specify this attribute."},
        // A version-1 text becomes its code; one without a code stays a text.
        {"version-1 QRX", Dict({{Name(u"SourceType"), VarData(u"QRX")}}), 1, true, ""},
        {"version-1 CE", Dict({{Name(u"SourceType"), VarData(u"CE")}}), 1, true, listed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeError error = Earlier();
        // An empty expected message stands for success, and the same test selects the expected
        // path and message below.
        EXPECT_EQ(*c.message == 0,
                  tag::validateEnumeration(c.set, 100, description, error, c.required, c.version));
        EXPECT_EQ(*c.message == 0 ? "Outer" : "Outer/SourceType", PathOf(error));
        EXPECT_EQ(*c.message == 0 ? "earlier" : c.message, Text(error.message));
    }
}

// The validator has no parameter for required and treats the attribute as if it were. An absent
// one passes in version 2 only because the default, an empty text, is read in its place; version 1
// has no default and fails.
TEST_F(TagAttributeValidatorsTest, SourceUrl) {
    const char* const invalid = "This is not a valid URL.";
    struct Case {
        const char* name;
        VarData url; // null: absent
        std::uint32_t version;
        const char* message; // "" passes
    };
    // Backslashes are doubled in the literals: the first row is two backslashes, PC1, Main and the
    // path. In the row for the empty machine a third backslash follows the leading two at once, so
    // no name stands between them. A number is refused for its kind, before the grammar has any
    // say.
    const std::vector<Case> cases = {
        {"machine, process, path", VarData(u"\\\\PC1\\Main\\Folder.Item"), 2, ""},
        {"relative", VarData(u"a\\b"), 2, ""},
        {"narrow text", VarData("\\\\.\\Main\\x"), 2, ""},
        {"a machine alone", VarData(u"\\\\PC1"), 2, ""},
        // The grammar takes the empty text, so the default of a version-2 set passes.
        {"empty", VarData(u""), 2, ""},
        {"absent, version 2: the empty default", VarData(), 2, ""},
        {"empty machine", VarData(u"\\\\\\x"), 2, invalid},
        {"parent inside", VarData(u"a\\..\\b"), 2, invalid},
        {"open quote", VarData("'abc"), 2, invalid},
        {"a number", VarData(5.0), 2, "This attribute must be a text value."},
        {"absent, version 1", VarData(), 1, "You must specify this attribute."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set and the key have to follow the same version: no key 10 and the display name for
        // version 1, key 10 and the id 101 for version 2. With the wrong key the value would not
        // be found.
        VarData set = c.version == 1 ? Dict({}) : Dict({{Id(10), VarData(2.0)}});
        if (c.url.getTypeCode() != VarData::k_Null) {
            set.set(c.version == 1 ? Name(u"QRXSource") : Id(101), c.url);
        }
        AttributeError error = Earlier();
        EXPECT_EQ(*c.message == 0, tag::validateSourceUrl(set, error, c.version));
        EXPECT_EQ(*c.message == 0 ? "Outer" : "Outer/QRXSource", PathOf(error));
        EXPECT_EQ(*c.message == 0 ? "earlier" : c.message, Text(error.message));
    }
}

// An absent attribute answers true, so the function tells that nothing of another type is stored,
// not that something is there. A caller that needs the attribute has to ask for its presence
// separately.
TEST_F(TagAttributeValidatorsTest, HasAttributeOfType) {
    struct Case {
        const char* name;
        VarData value; // under 113; null: absent
        std::uint32_t typeCode;
        std::int32_t subKind;
        bool answer;
    };
    // Sub-kind -1 accepts any sub-kind, while 0 means exactly a plain number, so a number of
    // sub-kind 7 fails it. The sub-kind counts for numbers only: a narrow text passes although 8
    // is asked for. Narrow and wide texts are different types here, unlike in validateText.
    const std::vector<Case> cases = {
        {"absent", VarData(), VarData::k_Bool, -1, true},
        {"a boolean", VarData(true), VarData::k_Bool, -1, true},
        {"a number asked for a boolean", VarData(1.0), VarData::k_Bool, -1, false},
        {"a bit array", VarData(3u), VarData::k_Double, 8, true},
        {"a plain number asked for a bit array", VarData(3.0), VarData::k_Double, 8, false},
        {"a bit array asked for any number", VarData(3u), VarData::k_Double, -1, true},
        {"sub-kind 0 asked for", VarData(3.0), VarData::k_Double, 0, true},
        {"sub-kind 7 asked for 0", VarData(7u, 3.0), VarData::k_Double, 0, false},
        {"a narrow text", VarData("x"), VarData::k_AnsiString, 8, true},
        {"a wide text asked for narrow", VarData(u"x"), VarData::k_AnsiString, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarData set = Dict({{Id(10), VarData(2.0)}});
        if (c.value.getTypeCode() != VarData::k_Null) {
            // Id 113 is used because it has no default; with one, the absent row would be judged
            // by the default's type.
            set.set(Id(113), c.value);
        }
        EXPECT_EQ(c.answer, tag::hasAttributeOfType(set, 113, c.typeCode, c.subKind, 2));
    }
}

} // namespace
