/*
 * Checks the BrowseItem entry of a browse list: its field widths, its default values, and what
 * copying does to the two VarData values it carries. The tests follow those values through
 * valuelibTest::liveValueObjects(), so sharing shows as an unchanged count and contents left
 * behind as a count above 0 at the end.
 */
#include "zu/kestro/config/BrowseItem.h"

#include "support/NoLiveValues.h"

#include "valuelibTest.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/Vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using zu::kestro::BrowseItem;
using zu::vor::WideString;

namespace {

using BrowseItems = testsupport::NoLiveValues;

// The widths that monad libraries share.
static_assert(sizeof(BrowseItem::access) == 4 && sizeof(BrowseItem::dataType) == 4 &&
                  sizeof(BrowseItem::options) == 4 && sizeof(BrowseItem::kind) == 4,
              "32-bit fields");
static_assert(sizeof(BrowseItem::expandable) == 1 && sizeof(BrowseItem::branch) == 1, "8-bit flags");
static_assert(sizeof(BrowseItem::separator) == 2, "16-bit separator");

} // namespace

TEST_F(BrowseItems, TheDefaultEntry) {
    const BrowseItem item;
    EXPECT_TRUE(item.name.empty());
    EXPECT_EQ(zu::vor::WendoURL::k_RelativePath, item.url.getKind());
    EXPECT_EQ(0u, item.url.getElementCount());
    EXPECT_EQ(0u, item.access);
    EXPECT_EQ(zu::kestro::k_StreamNone, item.dataType);
    EXPECT_EQ(VarData::k_Null, item.prototype.getTypeCode());
    EXPECT_EQ(0u, item.options);
    EXPECT_FALSE(item.expandable);
    EXPECT_FALSE(item.branch);
    EXPECT_EQ(BrowseItem::k_KindNode, item.kind);
    EXPECT_EQ(u'.', item.separator);
    EXPECT_TRUE(item.description.empty());
    EXPECT_EQ(VarData::k_Null, item.auxValue.getTypeCode());
    // Null values have no counted contents, so a default entry adds nothing.
    EXPECT_EQ(0, valuelibTest::liveValueObjects());
}

// A copy shares the contents of both values; the first entry's values outlive the copy, and
// nothing is left once both are gone.
TEST_F(BrowseItems, ACopySharesItsValuesContents) {
    auto first = std::make_unique<BrowseItem>();
    first->name = WideString(u"Value");
    first->url = zu::vor::WendoURL(u"Tag.Value");
    first->access = 7;
    first->dataType = zu::kestro::k_StreamString;
    first->prototype = VarData(u"prototype text");
    first->options = 62;
    first->expandable = true;
    first->branch = true;
    first->kind = BrowseItem::k_KindDataItem;
    first->separator = u'\\';
    first->description = WideString(u"described");
    first->auxValue = VarData(u"aux");
    // Only prototype and auxValue add to the count; the two strings and the URL don't.
    EXPECT_EQ(2, valuelibTest::liveValueObjects());

    auto copy = std::make_unique<BrowseItem>(*first);
    EXPECT_EQ(2, valuelibTest::liveValueObjects());
    // Equal guts pointers prove that the copy refers to the same contents; equal text alone
    // wouldn't tell sharing from duplication.
    EXPECT_EQ(first->prototype.getGuts(), copy->prototype.getGuts());
    EXPECT_EQ(first->auxValue.getGuts(), copy->auxValue.getGuts());
    EXPECT_EQ(0, copy->name.compare(first->name));
    EXPECT_TRUE(copy->url == first->url);
    EXPECT_EQ(7u, copy->access);
    EXPECT_EQ(zu::kestro::k_StreamString, copy->dataType);
    EXPECT_EQ(62u, copy->options);
    EXPECT_TRUE(copy->expandable);
    EXPECT_TRUE(copy->branch);
    EXPECT_EQ(BrowseItem::k_KindDataItem, copy->kind);
    EXPECT_EQ(u'\\', copy->separator);
    EXPECT_EQ(0, copy->description.compare(first->description));

    // The copy goes while first still holds both contents, so the count stays at 2 and the text
    // must remain readable. Only the end of the last holder brings it to 0.
    copy.reset();
    EXPECT_EQ(2, valuelibTest::liveValueObjects());
    WideString text;
    first->prototype.getUnicodeString(text);
    EXPECT_EQ(0, text.compare(WideString(u"prototype text")));

    first.reset();
    EXPECT_EQ(0, valuelibTest::liveValueObjects());
}

// Appending to a full browse list grows it to twice its capacity plus one; the entries are
// copied in and destroyed with the list.
TEST_F(BrowseItems, AListGrowsAndFreesItsEntries) {
    zu::vor::Vector<BrowseItem> list;
    struct Step {
        std::uint32_t capacityBefore;
        std::uint32_t capacityAfter;
    };
    // Each step is one push_back: 0 grows to 2*0+1=1, 1 to 2*1+1=3, the third entry fits, and the
    // fourth finds 3 of 3 used and grows to 2*3+1=7.
    const Step steps[] = {{0, 1}, {1, 3}, {3, 3}, {3, 7}};
    BrowseItem item;
    item.prototype = VarData(u"shared");
    for (const Step& s : steps) {
        EXPECT_EQ(s.capacityBefore, list.capacity());
        list.push_back(item);
        EXPECT_EQ(s.capacityAfter, list.capacity());
    }
    EXPECT_EQ(4u, list.size());
    // Four entries and item share one content, so the count is 1 and not 5; growing into new
    // storage made no duplicates either.
    EXPECT_EQ(1, valuelibTest::liveValueObjects());
    list.clear();
    EXPECT_EQ(7u, list.capacity());
    // After clear() item is the last holder of the shared value, so it must be overwritten with a
    // default entry before the count can reach 0.
    item = BrowseItem();
    EXPECT_EQ(0, valuelibTest::liveValueObjects());
}
