/*
 * Runs the default operations of MonadClassBase through the IMonadClass interface and compares
 * their results with expected strings. Helper functions turn the returned structures, name lists
 * and code lists into one line of text, so a whole structure is compared at once and a mismatch
 * shows which field differs. Validators and the dialog get arguments that already hold values,
 * which must come back unchanged. The table's lambdas share one class object and run in order,
 * with release() last.
 */
#include "zu/kestro/monad/MonadClassBase.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::Text;
using zu::kestro::monad::AttributeError;
using zu::kestro::monad::AttributeInfo;
using zu::kestro::monad::ClassInfo;
using zu::kestro::monad::IAttributeBrowser;
using zu::kestro::monad::IMonad;
using zu::kestro::monad::IMonadClass;
using zu::kestro::monad::IMonadRx;
using zu::vor::Vector;
using zu::vor::WideString;

// A class that gives only what the base leaves abstract.
class Plain : public zu::kestro::monad::MonadClassBase {
public:
    // Returns null like the base's own newClassMonad(), but the test calls neither of these two
    // overrides; they just make the class concrete.
    IMonad* newMonad(IMonadRx*, const VarData&, const VarData&) override { return nullptr; }
    zu::kestro::IOfflineItemBrowser* getOfflineBrowser(const VarData&) override { return nullptr; }
};

// Joins the names with commas inside brackets, so an empty list is still visible as "[]".
std::string Names(const Vector<WideString>& names) {
    std::string text;
    for (const WideString& name : names) {
        text += (text.empty() ? "" : ",") + Text(name);
    }
    return "[" + text + "]";
}

// Same layout as Names(): the codes 0 to 3 become "[0,1,2,3]", with no comma before the first.
std::string Codes(const Vector<std::uint32_t>& codes) {
    std::string text;
    for (std::uint32_t code : codes) {
        text += (text.empty() ? "" : ",") + std::to_string(code);
    }
    return "[" + text + "]";
}

// Nested lists are given by size and values by type code. That is enough here, because the
// expected lists are all empty.
std::string Describe(const AttributeInfo& a) {
    return "children=" + std::to_string(a.children.size()) +
           " conditions=" + std::to_string(a.conditions.size()) +
           " always=" + std::to_string(a.alwaysApplies) + " choices=" + std::to_string(a.kindChoices.size()) +
           " kind=" + std::to_string(a.kind) + " description='" + Text(a.description) +
           "' allowed=" + std::to_string(a.allowedValues.size()) +
           " default=" + std::to_string(a.defaultValue.getTypeCode()) +
           " spare=" + std::to_string(a.spare.getTypeCode());
}

// Texts stand in quotes and lists in brackets so that empty ones show. In the expected default
// codes2 is the one list with entries, and flag1, number and flag2 are all 1.
std::string Describe(const ClassInfo& c) {
    return "name='" + Text(c.name) + "' texts=" + Names(c.textList) + " codes1=" + Codes(c.codeList1) +
           " codes2=" + Codes(c.codeList2) + " codes3=" + Codes(c.codeList3) +
           " flag1=" + std::to_string(c.flag1) + " number=" + std::to_string(c.number) +
           " flag2=" + std::to_string(c.flag2) + " system=" + std::to_string(c.systemInstance) +
           " systemName='" + Text(c.systemInstanceName) + "' value=" + std::to_string(c.value.getTypeCode());
}

// A validator's answer and the error it leaves, which starts filled in.
std::string Validated(bool (IMonadClass::*validator)(const VarData&, AttributeError&), IMonadClass& cls,
                      const VarData& attributes) {
    // Filled in first because an empty error could not show whether the validator cleared it. The
    // expected "1 [Scale] before" means valid, with path and message untouched.
    AttributeError error;
    error.path.push_back(WideString(u"Scale"));
    error.message = WideString(u"before");
    const bool valid = (cls.*validator)(attributes, error);
    return std::to_string(valid) + " " + Names(error.path) + " " + Text(error.message);
}

// An empty list gives the empty path, which asks for the attribute set as a whole.
Vector<WideString> Path(std::initializer_list<const char16_t*> names) {
    Vector<WideString> path;
    for (const char16_t* name : names) {
        path.push_back(WideString(name));
    }
    return path;
}

class MonadClassBaseTest : public testsupport::NoLiveValues {};

TEST_F(MonadClassBaseTest, DefaultAnswers) {
    Plain plain;
    IMonadClass& cls = plain;
    // One expected text serves three different paths, since the base gives the same description
    // whatever the path is.
    const std::string dictionary =
        "children=0 conditions=0 always=1 choices=0 kind=7 description='' allowed=0 "
        "default=1 spare=1";
    VarData attributes = VarData::makeDictionary();
    attributes[VarData(u"Scale")] = VarData(2.5);
    // Lives outside the table and is captured by reference; the dialog case alone uses it and
    // expects it to be 4 still.
    VarData dialogValue(4.0);

    struct Case {
        const char* operation;
        std::function<std::string()> answer;
        std::string expected;
    } const cases[] = {
        {"getAttributeInfo of the whole set", [&] { return Describe(cls.getAttributeInfo(Path({}))); },
         dictionary},
        {"getAttributeInfo of a member", [&] { return Describe(cls.getAttributeInfo(Path({u"Scale"}))); },
         dictionary},
        {"getAttributeInfo of a deep path",
         [&] {
             // Three levels deep and ending in an empty name, neither of which changes the answer.
             return Describe(cls.getAttributeInfo(Path({u"a", u"b", u""})));
         },
         dictionary},
        {"validateAttributes", [&] { return Validated(&IMonadClass::validateAttributes, cls, attributes); },
         "1 [Scale] before"},
        {"validateAttributes of no value",
         [&] { return Validated(&IMonadClass::validateAttributes, cls, VarData()); }, "1 [Scale] before"},
        {"validateClassAttributes",
         [&] { return Validated(&IMonadClass::validateClassAttributes, cls, attributes); },
         "1 [Scale] before"},
        {"getClassAttributeBrowser is the class",
         [&] {
             // The cast gives the address of the browser part of the object, which is what the
             // returned pointer has to equal.
             return std::to_string(cls.getClassAttributeBrowser() == static_cast<IAttributeBrowser*>(&plain));
         },
         "1"},
        {"newClassMonad",
         [&] { return std::to_string(cls.newClassMonad(nullptr, attributes, VarData()) == nullptr); }, "1"},
        {"invokeCustomDialog",
         [&] {
             // The base answers 0 without changing the value, even though a parent of null and a
             // negative argument are passed.
             const int answer = cls.invokeCustomDialog(nullptr, dialogValue, 3, -1, 1);
             return std::to_string(answer) + " " + std::to_string(dialogValue.toDouble());
         },
         "0 4.000000"},
        {"getInterface",
         [&] {
             return std::to_string(cls.getInterface(0) == nullptr && cls.getInterface(1) == nullptr &&
                                   cls.getInterface(0xFFFFFFFFu) == nullptr);
         },
         "1"},
        {"getClassInfo", [&] { return Describe(cls.getClassInfo()); },
         "name='' texts=[] codes1=[] codes2=[0,1,2,3] codes3=[] flag1=1 number=1 flag2=1 system=0 "
         "systemName='' "
         "value=1"},
        {"release leaves the object alone",
         [&] {
             // The object is on the stack, so the base's release() must not delete it. Reading the
             // class info afterwards shows that it still answers with number 1.
             cls.release();
             return std::to_string(cls.getClassInfo().number);
         },
         "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.answer()) << c.operation;
    }
}

} // namespace
