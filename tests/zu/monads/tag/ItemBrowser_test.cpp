/*
 * Builds an ItemBrowser from a tag's attribute set and checks the single BrowseItem it offers:
 * access word, stream type, prototype and options. The browser answers only for its own path,
 * returning 2 there and 1 for a path below it. Later calls change its state selectively:
 * setSlaveStreamProperties affects the options, setPrototype the prototype alone, and load
 * everything read from the attributes.
 */
#include "zu/monads/tag/ItemBrowser.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "support/monads/TagAttributeSets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using tagtest::Dict;
using tagtest::Id;
using tagtest::Name;
using tagtest::Show;
using testsupport::Text;
using zu::kestro::BrowseItem;
using zu::monads::tag::ItemBrowser;
using zu::vor::WendoURL;

namespace {

class ItemBrowserTest : public testsupport::NoLiveValues {};

// Lets unique_ptr end a browser through release() instead of deleting it directly.
struct Releaser {
    void operator()(ItemBrowser* b) const { b->release(); }
};
using Browser = std::unique_ptr<ItemBrowser, Releaser>;

Browser Make(const VarData& attributes) {
    return Browser(new ItemBrowser(attributes));
}

// Sets made here use numeric ids and carry 2.0 under id 10. The set with text names in
// TheItemOfTheTagValue goes without that entry.
VarData V2(tagtest::Entries entries) {
    VarData set = Dict(entries);
    set.set(Id(10), VarData(2.0));
    return set;
}

TEST_F(ItemBrowserTest, AccessStreamTypeAndValueBySourceAndAccessType) {
    struct Source {
        const char* name;
        VarData type; // null: absent
        VarData url;  // null: absent
        bool memory;
    };
    const std::vector<Source> sources = {
        {"no source type", VarData(), VarData(), true},
        {"Memory", VarData(20021.0), VarData(), true},
        {"QRX with URL", VarData(20022.0), VarData(u"\\\\m\\p\\t"), false},
        // Only the source type counts, not the URL.
        {"QRX without URL", VarData(20022.0), VarData(u""), false},
        {"CE", VarData(20031.0), VarData(u"p\\t"), false},
    };
    struct Access {
        VarData type;
        // 6 is the full word 7 without bit 1, and 5 is 7 without bit 2. A missing access type or
        // the unlisted code 7.0 leaves all three bits set.
        std::uint32_t word; // with a source
    };
    const std::vector<Access> accesses = {
        {VarData(), 7},        {VarData(20023.0), 6}, {VarData(20024.0), 5},
        {VarData(20025.0), 7}, {VarData(7.0), 7},
    };
    for (const Source& s : sources) {
        for (const Access& a : accesses) {
            SCOPED_TRACE(testing::Message() << s.name << ", AccessType " << Show(a.type));
            VarData attributes = V2({{Id(104), VarData(2.5)}});
            // A null cell leaves the attribute out altogether instead of storing a null under its
            // id.
            if (s.type.getTypeCode() != VarData::k_Null) {
                attributes.set(Id(100), s.type);
            }
            if (s.url.getTypeCode() != VarData::k_Null) {
                attributes.set(Id(101), s.url);
            }
            if (a.type.getTypeCode() != VarData::k_Null) {
                attributes.set(Id(102), a.type);
            }
            const Browser browser = Make(attributes);
            BrowseItem item;
            ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
            // Without a source, or with the Memory type, the access type is ignored: 20023 gives 6
            // for a QRX tag but 7 here.
            EXPECT_EQ(s.memory ? 7u : a.word, item.access);
            EXPECT_EQ(zu::kestro::k_StreamDouble, item.dataType);
            EXPECT_EQ("d:2.5", Show(item.prototype));
        }
    }
}

TEST_F(ItemBrowserTest, TheItemOfTheTagValue) {
    const Browser browser = Make(Dict({{Name(u"SourceType"), VarData(u"QRX")},
                                       {Name(u"AccessType"), VarData(u"Output Only")},
                                       {Name(u"Prototype"), VarData("text")}}));
    BrowseItem item;
    // The fields are filled with wrong values first, so getItem has to overwrite each of them; one
    // it skipped would show up as a leftover below.
    item.name = zu::vor::WideString(u"stale");
    item.expandable = true;
    item.branch = true;
    item.auxValue = VarData(1.0);
    item.separator = u'\\';
    ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
    EXPECT_EQ("", Text(item.name));
    EXPECT_EQ(0u, item.url.getElementCount());
    EXPECT_EQ(5u, item.access); // version-1 texts read as their codes
    // A text prototype gives the general VarData stream, whereas the number 2.5 in the test above
    // gives a double stream.
    EXPECT_EQ(zu::kestro::k_StreamVarData, item.dataType);
    EXPECT_EQ("s:text", Show(item.prototype));
    EXPECT_EQ(0u, item.options);
    EXPECT_FALSE(item.expandable);
    EXPECT_FALSE(item.branch);
    EXPECT_EQ(1u, item.kind);
    EXPECT_EQ(u'.', item.separator);
    EXPECT_EQ("The tag value", Text(item.description));
    EXPECT_EQ("null", Show(item.auxValue));
}

TEST_F(ItemBrowserTest, OwnPathAndSubPath) {
    const Browser browser = Make(V2({{Id(104), VarData(true)}}));
    for (const char16_t* path : {u"", u"x", u"a.b"}) {
        SCOPED_TRACE(Text(zu::vor::WideString(path)));
        const WendoURL url(path);
        const bool own = url.getElementCount() == 0;
        zu::vor::Vector<BrowseItem> items;
        // Starts with one entry to show that browseFolder empties the list on both paths. The tag
        // value has no children, so even the successful call returns none.
        items.push_back(BrowseItem());
        EXPECT_EQ(own ? 2u : 1u, browser->browseFolder(url, items));
        EXPECT_EQ(0u, items.size());

        BrowseItem item;
        item.description = zu::vor::WideString(u"untouched");
        EXPECT_EQ(own ? 2u : 1u, browser->getItem(url, item));
        // For a path below the tag, getItem leaves the caller's item as it was, so the return
        // value must be checked before the item is used.
        EXPECT_EQ(own ? "The tag value" : "untouched", Text(item.description));
    }
}

TEST_F(ItemBrowserTest, StoredStreamFlagsWithBit64GiveOptionWord8) {
    const Browser browser = Make(V2({{Id(104), VarData(true)}}));
    // 399 is 256 + 128 + 15 and 0xFFFFFFBF is every bit but 64, so neither sets the option. All
    // cases use one browser, and the rows that go back to 0 after an 8 show that the option
    // follows the latest flags instead of sticking.
    struct Case {
        std::uint32_t flags;
        std::uint32_t options;
    } const cases[] = {{0, 0}, {64, 8}, {399, 0}, {399 | 64, 8}, {0xFFFFFFBF, 0}, {0xFFFFFFFF, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        browser->setSlaveStreamProperties(c.flags);
        BrowseItem item;
        ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
        EXPECT_EQ(c.options, item.options);
    }
}

TEST_F(ItemBrowserTest, WithoutPrototypeAndAfterANewOne) {
    const Browser browser = Make(V2({}));
    BrowseItem item;
    ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
    EXPECT_EQ(zu::kestro::k_StreamVarData, item.dataType);
    EXPECT_EQ("null", Show(item.prototype));
    EXPECT_EQ("null", Show(browser->getPrototype()));

    // setPrototype re-reads only the prototype; load reads everything again.
    browser->setPrototype(
        V2({{Id(104), VarData(1.5)}, {Id(100), VarData(20022.0)}, {Id(102), VarData(20023.0)}}));
    ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
    EXPECT_EQ("d:1.5", Show(browser->getPrototype()));
    EXPECT_EQ("d:1.5", Show(item.prototype));
    // The stream type and access still date from the first load. The prototype is now the double
    // 1.5, yet the type stays VarData, and access stays 7 because no source type had been loaded
    // then.
    EXPECT_EQ(zu::kestro::k_StreamVarData, item.dataType);
    EXPECT_EQ(7u, item.access);

    browser->load(V2({{Id(104), VarData(1.5)}, {Id(100), VarData(20022.0)}, {Id(102), VarData(20023.0)}}));
    ASSERT_EQ(2u, browser->getItem(WendoURL(), item));
    EXPECT_EQ(zu::kestro::k_StreamDouble, item.dataType);
    EXPECT_EQ(6u, item.access);
}

} // namespace
