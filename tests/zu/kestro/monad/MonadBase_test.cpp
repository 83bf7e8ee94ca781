/*
 * Runs the default operations of MonadBase through the IMonad interface and compares their
 * results, written out as text, with expected strings. Arguments that an operation could change
 * are filled beforehand, so the text shows the returned code and also that the argument was left
 * as it was. The operations sit in a table of lambdas that run one after another in the loop at
 * the end.
 */
#include "zu/kestro/monad/MonadBase.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::Text;
using zu::kestro::BrowseItem;
using zu::kestro::monad::IMonad;
using zu::vor::Vector;
using zu::vor::WendoURL;
using zu::vor::WideString;

// A monad that gives only what the base leaves abstract.
class Plain : public zu::kestro::monad::MonadBase {
public:
    // Counts instead of deleting, as the monad lives on the stack. The test ends by checking that
    // no default operation called it.
    void release() override { ++released; }
    int released = 0;
};

// Sets each field that Describe() prints, so that an operation which reset or overwrote one would
// change the text.
BrowseItem Filled(const char16_t* name) {
    BrowseItem item;
    item.name = WideString(name);
    item.access = 7;
    item.kind = BrowseItem::k_KindDataItem;
    item.prototype = VarData(1.5);
    return item;
}

std::string Describe(const BrowseItem& item) {
    return Text(item.name) + " access=" + std::to_string(item.access) + " kind=" + std::to_string(item.kind) +
           " prototype=" + std::to_string(item.prototype.toDouble());
}

// Puts the number of items first, so an empty list gives "0" and a list with one item gives "1
// [...]".
std::string Describe(const Vector<BrowseItem>& items) {
    std::string text = std::to_string(items.size());
    for (const BrowseItem& item : items) {
        text += " [" + Describe(item) + "]";
    }
    return text;
}

// A state getter's answer and the state it leaves, which starts as 3.
std::string State(bool (IMonad::*getter)(VarData&), IMonad& monad) {
    // With an untouched state the text is "0 3 3.000000": the answer false, then the type code 3,
    // then the value. The two threes are unrelated.
    VarData state(3.0);
    const bool answer = (monad.*getter)(state);
    return std::to_string(answer) + " " + std::to_string(state.getTypeCode()) + " " +
           std::to_string(state.toDouble());
}

class MonadBaseTest : public testsupport::NoLiveValues {};

TEST_F(MonadBaseTest, DefaultAnswers) {
    Plain plain;
    IMonad& monad = plain;
    VarData attributes = VarData::makeDictionary();
    attributes[VarData(u"Scale")] = VarData(2.5);
    // The text of Filled(u"Kept"); std::to_string writes 1.5 with six decimals.
    const std::string kept = "Kept access=7 kind=1 prototype=1.500000";

    struct Case {
        const char* operation;
        std::function<std::string()> answer;
        std::string expected;
    } const cases[] = {
        {"browseFolder of the monad itself",
         [&] {
             Vector<BrowseItem> items;
             const std::uint32_t code = monad.browseFolder(WendoURL(), items);
             return std::to_string(code) + " " + Describe(items);
         },
         "2 0"},
        {"browseFolder of an item, into a filled list",
         [&] {
             Vector<BrowseItem> items;
             // The expected "2 1 [...]" means code 2 and the same single item: the list is neither
             // cleared nor added to.
             items.push_back(Filled(u"Kept"));
             const std::uint32_t code = monad.browseFolder(WendoURL(u"Value"), items);
             return std::to_string(code) + " " + Describe(items);
         },
         "2 1 [" + kept + "]"},
        {"getItem",
         [&] {
             BrowseItem item = Filled(u"Kept");
             const std::uint32_t code = monad.getItem(WendoURL(), item);
             return std::to_string(code) + " " + Describe(item);
         },
         "2 " + kept},
        {"getItem of an item",
         [&] {
             BrowseItem item = Filled(u"Kept");
             const std::uint32_t code = monad.getItem(WendoURL(u"a.b"), item);
             return std::to_string(code) + " " + Describe(item);
         },
         "2 " + kept},
        {"getDataItem", [&] { return std::to_string(monad.getDataItem(Filled(u"Kept")) == nullptr); }, "1"},
        {"getState", [&] { return State(&IMonad::getState, monad); }, "0 3 3.000000"},
        {"getChangedState", [&] { return State(&IMonad::getChangedState, monad); }, "0 3 3.000000"},
        {"attemptLiveEdit", [&] { return std::to_string(monad.attemptLiveEdit(attributes)); }, "0"},
        {"attemptLiveEdit of no value", [&] { return std::to_string(monad.attemptLiveEdit(VarData())); },
         "0"},
        {"getInterface",
         [&] {
             // Tries both ends of the 32-bit range of interface numbers.
             return std::to_string(monad.getInterface(0) == nullptr &&
                                   monad.getInterface(0xFFFFFFFFu) == nullptr);
         },
         "1"},
    };
    for (const Case& c : cases) {
        // A mismatch names its operation and the loop carries on, so one run reports all wrong
        // answers.
        EXPECT_EQ(c.expected, c.answer()) << c.operation;
    }
    EXPECT_EQ(0, plain.released);
}

} // namespace
