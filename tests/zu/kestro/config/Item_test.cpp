// Item bodies below a monad: paths resolved below a monad become chains of items that ask the
// monad with their paths relative to it; the monad's own list is its node's browse list; an
// item's record keeps its node while it is linked and goes, with its data item, when it is not.
#include "FakeMonads.h"

#include "support/wiring/FakeEndPoint.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/Item.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/Wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using testsupport::CallLog;
using zu::vor::WendoURL;

using EndPoint = testsupport::FakeEndPoint<VarData, true>;

// Matches the whole text of a call, argument included: "monad.getDataItem value" does not count
// "monad.getDataItem value.hi". The names are kept in a local so that both iterators belong to one
// vector.
int Count(const CallLog& log, const std::string& name) {
    std::vector<std::string> names = log.names();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

std::vector<std::string> Names(const zu::vor::Vector<BrowseItem>& list) {
    std::vector<std::string> names;
    for (const BrowseItem& item : list) {
        names.push_back(Text(item.name));
    }
    return names;
}

// The rest comes from Entry: data type k_StreamVarData, options 0, kind k_KindDataItem.
BrowseItem Named(const char16_t* name, std::uint32_t access = 0) {
    BrowseItem item = Entry(access);
    item.name = name;
    return item;
}

// A tree with process P whose loader knows the class "Fake". Class, monads and end points write
// into one log, so the tests can compare the order of calls across them.
class ItemTest : public TreeTest {
protected:
    // The base class has to run first: it provides the subsystem that the library is entered into.
    void SetUp() override {
        TreeTest::SetUp();
        AddFakeClass(*subsystem, library);
        p = process(u"P");
    }

    // Takes the path below P: item(u"T.value") resolves \\.\P\T.value. The returned handle keeps
    // the node, so a test that drops it lets the node go unless something else holds it.
    NodeHandle item(const char16_t* path) {
        return subsystem->getNode(WendoURL((u"\\\\.\\P\\" + std::u16string(path)).c_str()), NodeHandle());
    }

    // The order of these members matters: the class holds a reference to the log and the library
    // one to the class, and members are initialised in the order of declaration.
    CallLog calls;
    FakeMonadClass fakeClass{calls};
    FakeMonadLibrary library{fakeClass};
    Node* p = nullptr;
};

TEST_F(ItemTest, PathsBelowAMonadAreChainsOfItemsAskingWithRelativePaths) {
    Node* monad = configureMonad(p, u"T");
    BrowseItem entry = Named(u"ignored", 7);
    entry.description = u"the value's high limit";
    // The key is the path below the monad, without the monad's own name T.
    fakeClass.answers.entries["value.hi"] = MonadAnswers::Entry{2, entry};

    NodeHandle hi = item(u"T.value.hi");
    ASSERT_TRUE(hi);
    // Nobody asked for "T.value"; its node was made as a link of the chain. The raw pointer relies
    // on hi, its child, being held for the rest of the test.
    Node* value = hi->getParent();
    EXPECT_EQ(monad, value->getParent());
    for (Node* node : {hi.get(), value}) {
        EXPECT_NE(nullptr, dynamic_cast<Item*>(node->getBody()));
        EXPECT_EQ(u'.', node->getBody()->getParentSep());
        EXPECT_FALSE(Node::IsMonad(node));
    }
    EXPECT_TRUE(Node::IsMonad(monad));
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\P\\T.value.hi", Text(hi->getURL(1)));

    // Resolving the path may already have asked the monad; the log is emptied so that the next
    // comparison sees the calls of one query.
    calls.clear();
    BrowseItem got;
    got.name = u"stale";
    EXPECT_EQ(2u, hi->getBody()->getBrowseItem(got));
    EXPECT_EQ((std::vector<std::string>{"monad.getItem value.hi"}), calls.names());
    EXPECT_EQ("value.hi", Text(got.url));
    EXPECT_EQ(7u, got.access);
    EXPECT_EQ("the value's high limit", Text(got.description));

    // Below the node the name is the node's; an entry the monad does not know is the default one.
    EXPECT_EQ(2u, hi->getBrowseItem(got));
    // Neither "stale", which came in with the record, nor "ignored", which the monad's entry
    // carries, may remain.
    EXPECT_EQ("hi", Text(got.name));
    calls.clear();
    // The monad has no entry for "value", so it answers 2 and leaves the record as given. Access 0
    // therefore shows that the 7 left over from hi was reset before the monad was asked.
    EXPECT_EQ(2u, value->getBrowseItem(got));
    EXPECT_EQ((std::vector<std::string>{"monad.getItem value"}), calls.names());
    EXPECT_EQ("value", Text(got.url));
    EXPECT_EQ(0u, got.access);
    EXPECT_EQ(u'.', got.separator);

    // A status other than 2 is handed on unchanged, here 1.
    fakeClass.answers.entries["value"] = MonadAnswers::Entry{1, Named(u"x", 3)};
    EXPECT_EQ(1u, value->getBrowseItem(got));
}

TEST_F(ItemTest, MonadsBrowseListIsItsOwnAndItemsListTheirs) {
    Node* monad = configureMonad(p, u"T");
    // The empty key is the relative path of the monad itself.
    fakeClass.answers.lists[""] = {Named(u"value"), Named(u"quality")};
    fakeClass.answers.lists["value"] = {Named(u"hi"), Named(u"lo")};
    // A live child node that the monad's list does not name. Its absence from the list below shows
    // that the answer comes from the monad and not from the nodes in the tree.
    NodeHandle held = item(u"T.other");

    zu::vor::Vector<BrowseItem> list;
    // Must be gone afterwards: getChildItems replaces the content although the monad itself only
    // appends.
    list.push_back(Named(u"stale"));
    calls.clear();
    EXPECT_EQ(2u, monad->getChildItems(list));
    EXPECT_EQ((std::vector<std::string>{"value", "quality"}), Names(list));
    // The trailing blank belongs to the text: the operation is followed by an empty path.
    EXPECT_EQ((std::vector<std::string>{"monad.browseFolder "}), calls.names());

    NodeHandle value = item(u"T.value");
    calls.clear();
    EXPECT_EQ(2u, value->getChildItems(list));
    EXPECT_EQ((std::vector<std::string>{"hi", "lo"}), Names(list));
    EXPECT_EQ((std::vector<std::string>{"monad.browseFolder value"}), calls.names());

    // The folder above lists the monad by its own entry, separator '\'.
    EXPECT_EQ(2u, p->getChildItems(list));
    auto found =
        std::find_if(list.begin(), list.end(), [](const BrowseItem& i) { return Text(i.name) == "T"; });
    ASSERT_NE(list.end(), found);
    EXPECT_EQ(u'\\', found->separator);
}

TEST_F(ItemTest, NoDataItemAnswersNothingAndAsksAgain) {
    configureMonad(p, u"T");
    // The entry is accepted with status 2, but no data item is stored for it, so getDataItem
    // answers null.
    fakeClass.answers.entries["value"] = MonadAnswers::Entry{2, Named(u"value", 3)};
    NodeHandle value = item(u"T.value");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A marker that is not null and is never dereferenced; it shows that the failing call sets
        // the pointer to null itself.
        sig::ConnectionInfo* record = reinterpret_cast<sig::ConnectionInfo*>(0x1);
        EXPECT_EQ(1u, value->getBody()->getConnectionInfo(record));
        EXPECT_EQ(nullptr, record);
        EXPECT_FALSE(value->getBody()->isNeeded());
    }
    // One question per attempt: a null answer is not remembered, so a data item that turns up
    // later can still be found.
    EXPECT_EQ(2, Count(calls, "monad.getDataItem value"));

    // An entry the monad refuses is not asked for a data item.
    fakeClass.answers.entries["value"] = MonadAnswers::Entry{1, Named(u"value", 3)};
    sig::ConnectionInfo* record = nullptr;
    EXPECT_EQ(1u, value->getBody()->getConnectionInfo(record));
    // Still 2 from the loop above: with status 1 the call ends before getDataItem.
    EXPECT_EQ(2, Count(calls, "monad.getDataItem value"));
}

TEST_F(ItemTest, LinkedRecordKeepsTheNodeAndAnUnlinkedOneGoes) {
    configureMonad(p, u"T");
    EndPoint dataItem("item", calls);
    EndPoint peer("peer", calls);
    BrowseItem entry =
        Named(u"value", BrowseItem::k_AccessSink | BrowseItem::k_AccessSource | BrowseItem::k_AccessTimed);
    entry.dataType = k_StreamVarData;
    fakeClass.answers.entries["value"] = MonadAnswers::Entry{2, entry};
    fakeClass.answers.dataItems["value"] = &dataItem;

    // Taken before the item exists, so that one more node below means the item's own.
    const std::int32_t before = LiveTreeNodes();
    Node* value = nullptr;
    sig::ConnectionInfo* record = nullptr;
    {
        // The handle lives in this block alone; after it, the link made here is what keeps the
        // node.
        NodeHandle held = item(u"T.value");
        ASSERT_EQ(2u, held->getBody()->getConnectionInfo(record));
        EXPECT_EQ(&dataItem, record->owner);
        sig::ConnectionInfo* again = nullptr;
        EXPECT_EQ(2u, held->getBody()->getConnectionInfo(again));
        // A second request gets the same record and not a second one for the same data item.
        EXPECT_EQ(record, again);
        ASSERT_TRUE(sig::connect(*record, peer.record, false));
        value = held.get();
    }
    EXPECT_EQ(before + 1, LiveTreeNodes());

    // The record is still linked to the peer, so the notification must change nothing.
    value->notifyDisconnected();
    EXPECT_EQ(before + 1, LiveTreeNodes());
    EXPECT_EQ(0, Count(calls, "item.release"));

    sig::disconnect(*record, peer.record);
    calls.clear();
    // Now the record has no peer: the data item is released and the node goes with it. The pointer
    // value dangles from here on and must not be used again.
    value->notifyDisconnected();
    EXPECT_EQ((std::vector<std::string>{"item.release"}), calls.names());
    EXPECT_EQ(before, LiveTreeNodes());
}

TEST_F(ItemTest, RemovingTheMonadReleasesEveryItemsDataItemOnceBeforeTheMonad) {
    Node* monad = configureMonad(p, u"T");
    EndPoint a("a", calls);
    EndPoint b("b", calls);
    EndPoint peer("peer", calls);
    for (const char* path : {"a", "a.b"}) {
        fakeClass.answers.entries[path] = MonadAnswers::Entry{2, Entry(7)};
    }
    fakeClass.answers.dataItems["a"] = &a;
    fakeClass.answers.dataItems["a.b"] = &b;
    {
        NodeHandle nodeA = item(u"T.a");
        NodeHandle nodeB = item(u"T.a.b");
        sig::ConnectionInfo* record = nullptr;
        ASSERT_EQ(2u, nodeA->getBody()->getConnectionInfo(record));
        ASSERT_EQ(2u, nodeB->getBody()->getConnectionInfo(record));
        // The second getConnectionInfo overwrote record, so it is b's record that gets linked. The
        // item a stays unlinked and is there as b's parent.
        ASSERT_TRUE(sig::connect(*record, peer.record, false));
    }
    // Keeps the monad's node past eviscerate, so that findChild can still be called on it at the
    // end.
    NodeHandle held(monad);
    calls.clear();
    monad->eviscerate(false, false);
    EXPECT_EQ(1, Count(calls, "a.release"));
    EXPECT_EQ(1, Count(calls, "b.release"));
    EXPECT_EQ(1, Count(calls, "peer.disconnectInput"));
    EXPECT_EQ(0u, peer.record.sources->size());
    const std::vector<std::string> names = calls.names();
    // Deepest first, each item's peers before its data item, the monad last.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // A name that is not found would yield the size of the list and pass as the latest; the counts
    // above rule that out.
    EXPECT_LT(at("peer.disconnectInput"), at("b.release"));
    EXPECT_LT(at("b.release"), at("a.release"));
    EXPECT_EQ("monad.release", names.back());
    EXPECT_EQ(nullptr, monad->findChild(u"a"));
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
