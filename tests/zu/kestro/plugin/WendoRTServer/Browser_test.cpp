/*
 * Drives Browser through its COM-style interface against a fake item browser that runs on an
 * engine thread of its own. SetCurrentFolder travels over the engine queue to that thread, where
 * the fake lists the folder, and the caller waits for the status; Next and GetCurrentFolder then
 * read the accepted list and folder on the calling thread. The fixture's EngineQueue aims
 * process-wide statics at itself, so it must exist before a Browser is made. The BrowserConvert
 * tests need no queue: they call convertItem directly on records prefilled with a pattern, which
 * tells an untouched field from a written one.
 */
#include "zu/kestro/plugin/WendoRTServer/Browser.h"

#include "BrowserFakes.h"
#include "support/HexBytes.h"
#include "support/TextOf.h"
#include "vxworksTest.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using browsertest::EngineQueue;
using browsertest::Entry;
using testsupport::Hex;
using zu::kestro::BrowseItem;
using zu::kestro::plugin::WendoRTServer::Browser;
namespace field = zu::kestro::plugin::WendoRTServer::browsefield;

constexpr std::int32_t k_OK = 0;
// The two failures are kept apart. k_Refused covers a folder the tree doesn't know, a text that is
// no URL and a Next past the end; k_Fail means the engine thread gave no answer.
constexpr std::int32_t k_Refused = static_cast<std::int32_t>(0x8ABC0005u);
constexpr std::int32_t k_Fail = static_cast<std::int32_t>(0x80004005u);
// Fill pattern for records before a call. The wider forms repeat the same byte, so they are what a
// 16 or 32 bit field reads as after the memset, whatever the byte order.
constexpr std::uint8_t k_Untouched = 0xA5;
constexpr std::uint16_t k_Untouched16 = 0xA5A5;
constexpr std::uint32_t k_Untouched32 = 0xA5A5A5A5u;

// The count starts at 1 for the test's own hold and is only a number: Release deletes nothing, so
// the object can live on the stack or in the fixture.
class Receiver : public IWendoBrowserReceiver {
public:
    std::int32_t QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    std::uint32_t count = 1;
};

// Gives back the one reference a new Browser starts with. The object deletes itself when its count
// reaches 0, so the smart pointer must not use delete.
struct ReleaseBrowser {
    void operator()(Browser* b) const noexcept { b->Release(); }
};
using BrowserPtr = std::unique_ptr<Browser, ReleaseBrowser>;

// The text arrives in a buffer the caller has to free, so it is copied into a std::string first. A
// null pointer becomes "<null>" to keep it apart from an empty folder.
std::string Folder(Browser& browser) {
    zu::vor::WChar* text = nullptr;
    EXPECT_EQ(k_OK, browser.GetCurrentFolder(&text));
    std::string folder = text != nullptr ? testsupport::Text(zu::vor::WideString(text)) : "<null>";
    WendoFreeText(text);
    return folder;
}

// The next entry's name, "<none>" when Next refuses.
std::string NextName(Browser& browser) {
    // Asks for the name alone, so the name is the one buffer to free. A status other than k_OK and
    // k_Refused gives "<failed>", which no test accepts, so a general failure can't pass for the
    // end of the list.
    BROWSEITEM item{};
    const std::int32_t status = browser.Next(field::k_Name, &item);
    if (status != k_OK) {
        return status == k_Refused ? "<none>" : "<failed>";
    }
    std::string name = testsupport::Text(zu::vor::WideString(item.name));
    WendoFreeText(item.name);
    return name;
}

// The mask holds the pattern too. Tests that call convertItem zero it first; tests of Next leave
// it, and so also check that Next sets the mask by itself.
BROWSEITEM Untouched() {
    BROWSEITEM item;
    std::memset(&item, k_Untouched, sizeof item);
    return item;
}

class BrowserTest : public ::testing::Test {
protected:
    // The tree knows its folders by their local form, with a dot for the machine. A client path
    // such as \\m\P\F is therefore listed only if Browser has replaced the machine part on the
    // way.
    BrowserTest() {
        engine.tree.add("\\\\.\\P\\F", {Entry(u"a"), Entry(u"b"), Entry(u"c")});
        engine.tree.add("\\\\.\\P\\G", {Entry(u"x")});
    }
    BrowserPtr make() { return BrowserPtr(new Browser(receiver)); }

    // Test bodies hold their browser as a local, so it is released before these members go.
    // Browser is given the receiver by reference and the queue through the statics, and both have
    // to outlive it.
    EngineQueue engine;
    Receiver receiver;
};

TEST_F(BrowserTest, NewBrowserHasNoEntriesAndAnEmptyFolder) {
    BrowserPtr browser = make();
    EXPECT_EQ("<none>", NextName(*browser));
    // An empty text and not "<null>": GetCurrentFolder hands out a real buffer even before a
    // folder was set.
    EXPECT_EQ("", Folder(*browser));
    EXPECT_EQ(1u, receiver.count); // neither called nor counted
}

TEST_F(BrowserTest, AcceptedFolderHandsOutEachEntryOnceAndRewindsOnTheSamePath) {
    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("\\\\m\\P\\F", Folder(*browser));
    EXPECT_EQ("a", NextName(*browser));
    EXPECT_EQ("b", NextName(*browser));
    EXPECT_EQ("c", NextName(*browser));
    EXPECT_EQ("<none>", NextName(*browser));
    EXPECT_EQ("<none>", NextName(*browser)); // past the end changes nothing

    // Setting the folder that is already current still rewinds. After this a is handed out again,
    // and the call with mask 0 below uses up b.
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("a", NextName(*browser));

    // Mask 0 fills nothing, writes nothing but the mask, and advances.
    BROWSEITEM item = Untouched();
    EXPECT_EQ(k_OK, browser->Next(0, &item));
    EXPECT_EQ(0u, item.fieldMask);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&item);
    // Starting at sizeof fieldMask relies on the mask being the record's first member. The bytes
    // behind it, padding included, must still hold 0xA5.
    for (std::size_t i = sizeof item.fieldMask; i < sizeof item; ++i) {
        EXPECT_EQ(k_Untouched, bytes[i]) << "byte " << i;
    }
    EXPECT_EQ("c", NextName(*browser));
}

TEST_F(BrowserTest, LocalPathDropsTheMachineAndStaysOnThisComputer) {
    struct Case {
        const char16_t* path;
        const char* asked;
    };
    const Case cases[] = {
        {u"\\\\m\\P\\F", "\\\\.\\P\\F"}, {u"\\\\other.host\\P\\F", "\\\\.\\P\\F"},
        {u"\\\\.\\P\\F", "\\\\.\\P\\F"}, // this computer by name: its process stays
        {u"\\P\\F", "\\\\.\\P\\F"},      {u"..\\..\\P\\F", "\\\\.\\P\\F"},
    };
    // Two texts are compared for each path: what the tree was asked and what the client gets back.
    // For ..\..\P\F the tree sees \\.\P\F, while the folder stays as the client wrote it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Text(zu::vor::WideString(c.path)));
        BrowserPtr browser = make();
        EXPECT_EQ(k_OK, browser->SetCurrentFolder(c.path));
        // takeAsked also empties the record, so each round sees its own single request.
        EXPECT_EQ(std::vector<std::string>{c.asked}, engine.tree.takeAsked());
        EXPECT_EQ(testsupport::Text(zu::vor::WideString(c.path)), Folder(*browser));
        EXPECT_EQ("a", NextName(*browser));
    }
    // No elements: this computer itself.
    BrowserPtr browser = make();
    EXPECT_EQ(k_Refused, browser->SetCurrentFolder(u"\\\\m"));
    EXPECT_EQ(k_Refused, browser->SetCurrentFolder(u""));
    const std::vector<std::string> computer{"\\\\.\\", "\\\\.\\"};
    EXPECT_EQ(computer, engine.tree.takeAsked());
}

TEST_F(BrowserTest, RefusedFolderKeepsTheFolderThePositionAndTheList) {
    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("a", NextName(*browser));

    // The item browser empties the list it is given before it answers 1.
    EXPECT_EQ(k_Refused, browser->SetCurrentFolder(u"\\\\m\\P\\Missing"));
    // Folder, list and position change together or not at all. After the refusal the next entry is
    // b, just as if the call had not been made.
    EXPECT_EQ("\\\\m\\P\\F", Folder(*browser));
    EXPECT_EQ("b", NextName(*browser));
    EXPECT_EQ("c", NextName(*browser));
    EXPECT_EQ("<none>", NextName(*browser));
}

TEST_F(BrowserTest, TextsThatAreNoURLAreRefusedAndTheEngineThreadGoesOn) {
    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\G"));
    // In turn: a quote that is never closed, a .. behind an element, an empty machine name and a
    // doubled separator inside the path.
    const char16_t* bad[] = {u"\\\\m\\P\\'open", u"\\\\m\\P\\..\\Q", u"\\\\\\P", u"a\\\\b"};
    for (const char16_t* text : bad) {
        SCOPED_TRACE(testsupport::Text(zu::vor::WideString(text)));
        EXPECT_EQ(k_Refused, browser->SetCurrentFolder(text));
    }
    EXPECT_EQ(k_Refused, browser->SetCurrentFolder(nullptr));
    // Only the good folder was asked for. The four bad texts and the null pointer were turned down
    // before a listing began.
    EXPECT_EQ(std::vector<std::string>{"\\\\.\\P\\G"}, engine.tree.takeAsked());
    // The lock is free and the folder kept; the engine thread answers the next change.
    EXPECT_EQ("\\\\m\\P\\G", Folder(*browser));
    EXPECT_EQ("x", NextName(*browser));
    EXPECT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("a", NextName(*browser));
}

TEST_F(BrowserTest, EngineThreadThatCannotAnswerGivesTheGeneralFailure) {
    zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\G"));

    // The item browser throws: reported on the engine thread, no answer.
    engine.tree.setThrowing(true);
    // The fake throws before it touches the list. That is no answer at all, unlike a path it
    // doesn't know, so the caller gets k_Fail and keeps the old folder.
    EXPECT_EQ(k_Fail, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    engine.tree.setThrowing(false);
    // Taking the output here leaves the last check of this test with just what the calls after it
    // print.
    EXPECT_NE(std::string::npos, console.take().find("tree unavailable"));
    EXPECT_EQ("\\\\m\\P\\G", Folder(*browser));

    // No longer registered on the engine queue.
    browser->unregister();
    EXPECT_EQ(k_Fail, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    // Unregistering cuts only the way to the engine thread. The folder and list already held stay
    // readable, and the failed call prints nothing.
    EXPECT_EQ("\\\\m\\P\\G", Folder(*browser));
    EXPECT_EQ("x", NextName(*browser));
    EXPECT_EQ("", console.take());
}

TEST(BrowserQueue, FullEngineQueueGivesTheGeneralFailureWithoutAReport) {
    zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    // Room for one message, and a gate that holds it back until allow is called. fill(1) takes the
    // only place, so the folder request that follows finds the queue full.
    EngineQueue engine(1, true);
    engine.tree.add("\\\\.\\P\\F", {Entry(u"a")});
    Receiver receiver;
    BrowserPtr browser(new Browser(receiver));
    engine.fill(1);
    EXPECT_EQ(k_Fail, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("", Folder(*browser));
    EXPECT_EQ(std::string::npos, console.take().find("Browser")); // the queue's own line only
    EXPECT_TRUE(engine.tree.takeAsked().empty());

    // Once the queue has room the same browser is answered.
    engine.thread.allow(1);
    ASSERT_TRUE(engine.thread.delivered(1));
    std::int32_t status = 0;
    // The first permit let the filler message out and freed its place; the second is for the
    // browser's own request. SetCurrentFolder waits for its answer, so it runs on a task while
    // this thread opens the gate.
    msgtest::Task client([&] { status = browser->SetCurrentFolder(u"\\\\m\\P\\F"); });
    engine.thread.allow(1);
    ASSERT_TRUE(client.finished());
    EXPECT_EQ(k_OK, status);
    EXPECT_EQ("a", NextName(*browser));
}

TEST(BrowserQueue, WithoutAQueueTheBrowserIsInert) {
    Receiver receiver;
    // No EngineQueue exists here, and the destructor of an earlier one has set the factory back to
    // null and the queue ID to 0. Browser must still be constructible, fail a folder change
    // without waiting, and answer Next from an empty list.
    BrowserPtr browser(new Browser(receiver));
    EXPECT_EQ(k_Fail, browser->SetCurrentFolder(u"\\\\m\\P\\F"));
    EXPECT_EQ("<none>", NextName(*browser));
}

TEST_F(BrowserTest, ReadersDuringAFolderChangeSeeTheOldListOrTheNewOneWhole) {
    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\G"));

    // The engine thread stops inside the listing of F until the readers have looked.
    std::atomic<bool> listing{false};
    std::atomic<bool> go{false};
    // A handshake: listing reports that the engine thread is inside the hook, go lets it leave.
    // The fake calls the hook after releasing its mutex, so the stopped listing doesn't block the
    // fake's other methods.
    engine.tree.setDuring([&] {
        listing = true;
        vxsupport::eventually([&] { return go.load(); });
    });
    std::int32_t status = 0;
    msgtest::Task client([&] { status = browser->SetCurrentFolder(u"\\\\m\\P\\F"); });
    ASSERT_TRUE(vxsupport::eventually([&] { return listing.load(); }));

    // Another thread meanwhile: the old folder and the old list, not held up by the listing.
    std::string folder;
    std::string name;
    msgtest::Task reader([&] {
        folder = Folder(*browser);
        name = NextName(*browser);
    });
    ASSERT_TRUE(reader.finished());
    EXPECT_EQ("\\\\m\\P\\G", folder);
    EXPECT_EQ("x", name);
    // The client is still waiting, which proves that both reads above were answered during the
    // listing and not after it.
    EXPECT_FALSE(client.isFinished());

    go = true;
    ASSERT_TRUE(client.finished());
    // The hook refers to locals of this test and would run again at each later listing, so it is
    // taken out before the race below.
    engine.tree.setDuring(nullptr);
    EXPECT_EQ(k_OK, status);
    EXPECT_EQ("\\\\m\\P\\F", Folder(*browser));
    EXPECT_EQ("a", NextName(*browser));

    // Readers racing a stream of changes: every entry comes from one whole list.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    msgtest::Task racer([&] {
        while (!stop) {
            const std::string f = Folder(*browser);
            const std::string n = NextName(*browser);
            if (f != "\\\\m\\P\\F" && f != "\\\\m\\P\\G") {
                ++torn;
            }
            if (n != "a" && n != "b" && n != "c" && n != "x" && n != "<none>") {
                ++torn;
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        // Even rounds choose G and odd ones F. F is current before the loop, so each of the 50
        // calls replaces one list by the other while the racer reads.
        EXPECT_EQ(k_OK, browser->SetCurrentFolder(i % 2 == 0 ? u"\\\\m\\P\\G" : u"\\\\m\\P\\F"));
    }
    stop = true;
    ASSERT_TRUE(racer.finished());
    EXPECT_EQ(0, torn.load());
}

TEST_F(BrowserTest, CountsAndInterfaces) {
    Browser* browser = new Browser(receiver);
    // Starts as non-null, so the null found after the refused query must have been written by it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(k_OK, browser->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<IWendoBrowser*>(browser), out);
    // The receiver's ID yields the browser's own interface pointer as well, the same one IUnknown
    // gave.
    EXPECT_EQ(k_OK, browser->QueryInterface(IID_IWENDOBROWSERRECEIVER, &out));
    EXPECT_EQ(static_cast<IWendoBrowser*>(browser), out);
    EXPECT_EQ(wendo::k_NoInterface, browser->QueryInterface(IID_IWENDOREALTIME, &out));
    EXPECT_EQ(nullptr, out);
    // One reference from the constructor and one from each of the two successful queries make 3;
    // the refused query added none, so AddRef answers 4.
    EXPECT_EQ(4u, browser->AddRef());
    EXPECT_EQ(3u, browser->Release());
    EXPECT_EQ(2u, browser->Release());
    EXPECT_EQ(1u, browser->Release());
    EXPECT_EQ(0u, browser->Release()); // deleted: the sanitizer sees any later touch or a leak
}

// ---- The record filled from an entry.

BrowseItem Valued(const VarData& value) {
    BrowseItem item = Entry(u"v");
    item.prototype = value;
    return item;
}

TEST(BrowserConvert, KindCodes) {
    // The two arrays run in step: kind 1 gives 7 and kind 4 gives 18. Kinds 7 and 100 have no
    // code, so item.kind keeps its pattern, yet the k_Kind bit is set all the same.
    const std::uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 100};
    const int codes[] = {0, 7, 4, 8, 18, 5, 2, -1, -1}; // -1: left as it was
    for (std::size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        SCOPED_TRACE(kinds[i]);
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(Entry(u"k", kinds[i]), field::k_Kind, item);
        EXPECT_EQ(field::k_Kind, item.fieldMask);
        EXPECT_EQ(codes[i] < 0 ? 0xA5A5 : codes[i], item.kind);
    }
}

TEST(BrowserConvert, FlagsAndAccessRights) {
    struct FlagCase {
        bool expandable, branch;
        std::uint32_t mask;
        std::uint16_t flags;
    };
    // Either mask bit, 0x100 or 0x8, fills the whole flags word and reports both bits, 0x108. Flag
    // 1 means not expandable and flag 2 means a branch, so a branch that can't be expanded gives 1
    // + 2 = 3.
    const FlagCase flagCases[] = {
        {false, true, 0x108, 3}, {false, false, 0x8, 1}, {true, false, 0x100, 0}, {true, true, 0x108, 2}};
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.mask);
        BrowseItem entry = Entry(u"f");
        entry.expandable = c.expandable;
        entry.branch = c.branch;
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(entry, c.mask, item);
        EXPECT_EQ(0x108u, item.fieldMask);
        EXPECT_EQ(c.flags, item.flags);
    }

    struct AccessCase {
        std::uint32_t access;
        std::uint16_t rights;
    };
    // Access bit 0 gives 0x22 and bit 1 gives 0x11, together 0x33. Higher bits add nothing: 4
    // gives 0, and 7 gives the same as 3.
    const AccessCase accessCases[] = {{0, 0}, {1, 0x22}, {2, 0x11}, {3, 0x33}, {4, 0}, {7, 0x33}};
    for (const AccessCase& c : accessCases) {
        SCOPED_TRACE(c.access);
        BrowseItem entry = Entry(u"r");
        entry.access = c.access;
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(entry, field::k_AccessRights, item);
        EXPECT_EQ(field::k_AccessRights, item.fieldMask);
        EXPECT_EQ(c.rights, item.accessRights);
    }
}

TEST(BrowserConvert, NameAndSeparator) {
    BrowseItem entry = Entry(u"Tag 1");
    entry.separator = u'\\';
    BROWSEITEM item = Untouched();
    item.fieldMask = 0;
    Browser::convertItem(entry, field::k_Name | field::k_Separator, item);
    EXPECT_EQ(0x3u, item.fieldMask);
    ASSERT_NE(nullptr, item.name);
    // The 32-bit word just before the text holds its length. It is 5 for "Tag 1", so it counts
    // characters and leaves a terminator out.
    EXPECT_EQ(5u, reinterpret_cast<const std::uint32_t*>(item.name)[-1]); // the counted form
    EXPECT_EQ("Tag 1", testsupport::Text(zu::vor::WideString(item.name)));
    EXPECT_EQ(u'\\', item.separator);
    // separatorEnd is filled along with the separator and has no mask bit of its own, so 0 must
    // have replaced the pattern here.
    EXPECT_EQ(0, item.separatorEnd);
    EXPECT_EQ(k_Untouched16, item.flags); // not asked for
    WendoFreeText(item.name);
}

TEST(BrowserConvert, TypeCodeFromTheValueOrFromTheStreamType) {
    struct ValueCase {
        VarData value;
        std::uint16_t code, high;
    };
    // typeHigh is what tells the bit array from the double: both have code 3, but the bit array
    // carries 8 in the upper half and the double 0.
    const ValueCase values[] = {
        {VarData(4.0), 3, 0},
        {VarData(true), 2, 0},
        {VarData(u"text"), 0x1006, 0},
        {VarData(0x5u), 3, 8}, // a bit array: sub-kind 8 in the upper half
        {VarData::makeDictionary(), 0x100C, 0},
    };
    for (const ValueCase& c : values) {
        SCOPED_TRACE(c.code);
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(Valued(c.value), field::k_TypeCode | field::k_TypeHigh, item);
        EXPECT_EQ(0x2020u, item.fieldMask);
        EXPECT_EQ(c.code, item.typeCode);
        EXPECT_EQ(c.high, item.typeHigh);
    }

    // No value: the code follows the stream type; the value fields fill nothing.
    const int streamCodes[] = {0, 3, 2, 0x1005, 1, -1};
    for (std::uint32_t stream = 0; stream < 6; ++stream) {
        SCOPED_TRACE(stream);
        BrowseItem entry = Entry(u"s");
        entry.dataType = static_cast<zu::kestro::StreamDataType>(stream);
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(entry, field::k_TypeCode | field::k_TypeHigh | field::k_Value, item);
        EXPECT_EQ(field::k_TypeCode, item.fieldMask);
        EXPECT_EQ(streamCodes[stream] < 0 ? 0xA5A5 : streamCodes[stream], item.typeCode);
        EXPECT_EQ(k_Untouched16, item.typeHigh);
        EXPECT_EQ(k_Untouched32, item.valueSize);
    }
}

TEST(BrowserConvert, ValueInItsCompactLengthForm) {
    struct Case {
        VarData value;
        const char* bytes;
    };
    // Each form opens with a little-endian 32-bit count of the bytes behind it, then the 16-bit
    // type code, its 16-bit upper half and the data. For the bit array 5 the count is 0C, or 12: 4
    // bytes of type and 8 for the double 5.0, which ends in 14 40. The integer -2 also goes out as
    // a double. The text has its own length, 2, before the letters, so 4 + 4 + 2 = 0A.
    const Case cases[] = {
        {VarData(true), "05 00 00 00 02 00 00 00 01"},
        {VarData(0x5u), "0C 00 00 00 03 00 08 00 00 00 00 00 00 00 14 40"},
        {VarData(static_cast<std::int32_t>(-2)), "0C 00 00 00 03 00 00 00 00 00 00 00 00 00 00 C0"},
        {VarData("ab"), "0A 00 00 00 05 10 00 00 02 00 00 00 61 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        BROWSEITEM item = Untouched();
        item.fieldMask = 0;
        Browser::convertItem(Valued(c.value), field::k_Value, item);
        EXPECT_EQ(field::k_Value, item.fieldMask);
        ASSERT_NE(nullptr, item.value);
        EXPECT_EQ(c.bytes, Hex(item.value, item.valueSize));
        // The type is part of the bytes, but asking for the value alone must not fill the separate
        // type field.
        EXPECT_EQ(k_Untouched16, item.typeCode);
        WendoFreeBuffer(item.value);
    }
}

TEST_F(BrowserTest, NextFillsTheAskedFieldsOfTheEntryAtThePosition) {
    BrowseItem full = Entry(u"T", BrowseItem::k_KindDataItem);
    full.access = BrowseItem::k_AccessSink | BrowseItem::k_AccessSource;
    full.prototype = VarData(true);
    full.separator = u'\\';
    BrowseItem bare = Entry(u"U", 2);
    bare.dataType = zu::kestro::k_StreamString;
    engine.tree.add("\\\\.\\P\\H", {full, bare});

    BrowserPtr browser = make();
    ASSERT_EQ(k_OK, browser->SetCurrentFolder(u"\\\\m\\P\\H"));
    BROWSEITEM item = Untouched();
    ASSERT_EQ(k_OK, browser->Next(0xFFFFFFFFu, &item));
    // All 32 bits are asked for and 0x61EB comes back: 0x3 for name and separator, 0x108 for the
    // flags, 0x2020 for the two type halves, and 0x40C0 for kind, access rights and value
    // together. Bits that fill nothing stay clear.
    EXPECT_EQ(0x61EBu, item.fieldMask);
    EXPECT_EQ("T", testsupport::Text(zu::vor::WideString(item.name)));
    EXPECT_EQ(7, item.kind);
    EXPECT_EQ(0x33, item.accessRights);
    EXPECT_EQ(1, item.flags);
    EXPECT_EQ(2, item.typeCode);
    EXPECT_EQ("05 00 00 00 02 00 00 00 01", Hex(item.value, item.valueSize));
    EXPECT_EQ(k_Untouched32, item.reserved24);
    WendoFreeText(item.name);
    WendoFreeBuffer(item.value);

    // Refilled because the record still holds the two pointers just freed.
    item = Untouched();
    ASSERT_EQ(k_OK, browser->Next(field::k_TypeCode, &item));
    EXPECT_EQ(field::k_TypeCode, item.fieldMask);
    // This entry has no value, so its code follows the stream type.
    EXPECT_EQ(0x1005, item.typeCode);
    EXPECT_EQ(k_Refused, browser->Next(field::k_TypeCode, &item));
}

} // namespace
