// The subsystem's reading of the tree: browse entries and lists by path, a node's own
// access-control list and its replacement by id and by path, and the effective list of a path.
#include "ConfiguredTreeFixture.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/security/ACL.h"
#include "zu/security/AccessRights.h"
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::security::AccessRights;
using zu::security::ACL;
using zu::vor::WendoURL;
using zu::vor::exception::NonexistentException2;

// Reads the configured tree through the subsystem by path and by id, and checks both the answers
// and what must stay untouched. Browse calls return 2 when they answer and 1 when the path is
// relative or names nothing, leaving the caller's data alone. Access-control lists are set on
// single nodes and read back either as a node's own list or as the effective list, merged from the
// nodes along a path into the default. Calls that are refused must leave lists, types and
// observers as they were.
std::vector<std::string> Names(const zu::vor::Vector<BrowseItem>& list) {
    std::vector<std::string> names;
    for (const BrowseItem& item : list) {
        names.push_back(Text(item.name));
    }
    return names;
}

// A list whose only host entry gives the host these rights.
ACL HostList(const char16_t* host, const AccessRights& rights) {
    // The second flag matters: ACL(false, true) equals the default list, so passing true here
    // would add entries beside the one wanted.
    ACL list(false, false);
    list.addHostEntry(host, rights);
    return list;
}

using SubsystemBrowsingTest = ConfiguredTreeTest;

TEST_F(SubsystemBrowsingTest, RootItemIsTheRootBodysEntry) {
    BrowseItem item = subsystem->getRootItem();
    EXPECT_TRUE(item.name.empty());
    EXPECT_TRUE(item.expandable);
    EXPECT_TRUE(item.branch);
    EXPECT_EQ(BrowseItem::k_KindNode, item.kind);
}

TEST_F(SubsystemBrowsingTest, GetItemAnswersTheNodesEntryNamedAfterIt) {
    BrowseItem item;
    // The path is written in lower case but the entry is named "F": lookup ignores case, and the
    // name comes from the node rather than from the path.
    EXPECT_EQ(2u, subsystem->getItem(Path(u"\\\\.\\p\\f"), item));
    EXPECT_EQ("F", Text(item.name));
    EXPECT_EQ(BrowseItem::k_KindFolder, item.kind);
}

TEST_F(SubsystemBrowsingTest, GetItemOfARelativePathAnswersNothingAndLeavesTheItem) {
    BrowseItem item;
    item.name = u"untouched";
    item.kind = 42;
    EXPECT_EQ(1u, subsystem->getItem(Path(u"P\\F"), item));
    EXPECT_EQ("untouched", Text(item.name));
    EXPECT_EQ(42u, item.kind);
}

TEST_F(SubsystemBrowsingTest, BrowsingAPathThatNamesNothingLeavesNoPlaceholder) {
    // Counted before browsing, because a lookup that made nodes for the two missing levels would
    // raise the number even if they could not be found by name.
    const int live = LiveTreeNodes();
    zu::vor::Vector<BrowseItem> list;
    EXPECT_EQ(1u, subsystem->browseFolder(Path(u"\\\\.\\P\\Nothing\\Deeper"), list));
    EXPECT_EQ(live, LiveTreeNodes());
    EXPECT_EQ(nullptr, p->findChild(u"Nothing"));
    BrowseItem item;
    EXPECT_EQ(1u, subsystem->getItem(Path(u"\\\\.\\P\\Nothing"), item));
    EXPECT_EQ(live, LiveTreeNodes());
}

TEST_F(SubsystemBrowsingTest, BrowsingARelativePathLeavesTheList) {
    zu::vor::Vector<BrowseItem> list;
    // One entry is there beforehand, so a size of 1 afterwards means the list was neither emptied
    // nor added to.
    list.push_back(BrowseItem());
    EXPECT_EQ(1u, subsystem->browseFolder(Path(u"P"), list));
    EXPECT_EQ(1u, list.size());
}

TEST_F(SubsystemBrowsingTest, ProcessListsItsFoldersAndMonadsInNameOrderWithoutPlaceholders) {
    add(p, u"b", new Folder(false), k_Storage);
    addMonad(p, u"a", k_Storage);
    // Unlike browsing, getNode() makes a placeholder for a path that names nothing. The handle
    // keeps it alive during the browse; otherwise there would be nothing for the list to leave
    // out.
    NodeHandle placeholder = subsystem->getNode(Path(u"\\\\.\\P\\Ghost"), NodeHandle());
    zu::vor::Vector<BrowseItem> list;
    EXPECT_EQ(2u, subsystem->browseFolder(Path(u"\\\\.\\P"), list));
    // The order ignores case: "b" was added before "a" yet follows it, and both precede "D",
    // whereas plain character order would put the capitals first.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "D", "F", "G"}), Names(list));
}

TEST_F(SubsystemBrowsingTest, EffectiveListWithoutOwnListsIsTheDefault) {
    EXPECT_TRUE(GetDefaultACL() == subsystem->getEffectiveACL(Path(u"\\\\.\\P\\F\\M")));
    EXPECT_TRUE(ACL(false, true) == subsystem->getEffectiveACL(Path(u"\\\\.\\P\\F\\M")));
}

TEST_F(SubsystemBrowsingTest, EffectiveListMergesTheProcessListIntoTheDefaultDenialWinning) {
    // The first argument is the mask of granted rights and the second the mask of denied ones, so
    // this denies right 2 and says nothing about right 1.
    const AccessRights denyWrite(0, 2);
    subsystem->setACL(id(p), HostList(u"*", denyWrite), k_Storage);
    subsystem->setACL(id(m), HostList(u"10.0.0.7", AccessRights(1, 0)), k_Storage);
    const ACL effective = subsystem->getEffectiveACL(Path(u"\\\\.\\P\\F\\M"));
    // Three entries go in, the monad's, the process's "*" and the default's "*", but the two for
    // "*" are combined into one, which leaves two.
    ASSERT_EQ(2u, effective.getHostEntries().size());
    // The monad's own entry is merged first, the process's then into the default "*" entry.
    EXPECT_EQ("10.0.0.7", Text(effective.getHostEntries()[1].getHost()));
    ACL::HostList::const_iterator everyone = effective.findHostEntry(u"*");
    ASSERT_NE(effective.getHostEntries().end(), everyone);
    // Right 2 is denied by the process's entry, and that outweighs the default. Right 1, which the
    // process did not mention, stays granted.
    EXPECT_EQ(zu::security::AccessRights::Denied, everyone->getRights().query(2));
    EXPECT_EQ(zu::security::AccessRights::Granted, everyone->getRights().query(1));
}

TEST_F(SubsystemBrowsingTest, EffectiveListOfARelativePathIsTheDefaultAlone) {
    // The process gets a denial that would show in the result if the relative path were resolved
    // after all.
    subsystem->setACL(id(p), HostList(u"*", AccessRights(0, 2)), k_Storage);
    EXPECT_TRUE(GetDefaultACL() == subsystem->getEffectiveACL(Path(u"P\\F")));
}

TEST_F(SubsystemBrowsingTest, EffectiveListNeverMergesTheRootsListButTheComputersFromTheRoot) {
    subsystem->getRootNode()->setACL(HostList(u"root", AccessRights(0, 1)), k_Engine);
    const WendoURL fromRoot = computer()->getURL(WendoURL::k_MachineURL);
    // The root already has a list of its own here, and still the result equals the default. The
    // same path is asked again once the computer has a list, and that one is merged.
    EXPECT_TRUE(GetDefaultACL() == subsystem->getEffectiveACL(fromRoot));
    computer()->setACL(HostList(u"computer", AccessRights(0, 1)), k_Engine);
    const ACL effective = subsystem->getEffectiveACL(fromRoot);
    EXPECT_NE(effective.getHostEntries().end(), effective.findHostEntry(u"computer"));
    EXPECT_EQ(effective.getHostEntries().end(), effective.findHostEntry(u"root"));
}

TEST_F(SubsystemBrowsingTest, GetAclAnswersTheOwnListElseTheDefault) {
    // Compares addresses, not contents: a node without its own list answers with the shared
    // default object itself.
    EXPECT_EQ(&GetDefaultACL(), &subsystem->getACL(id(f)));
    const ACL own = HostList(u"h", AccessRights(1, 0));
    subsystem->setACL(Path(u"\\\\.\\P\\F"), own, k_Storage);
    EXPECT_TRUE(own == subsystem->getACL(id(f)));
    EXPECT_TRUE(own == subsystem->getACL(Path(u"\\\\.\\p\\F")));
}

TEST_F(SubsystemBrowsingTest, ListsOfNodesThatDoNotExistAreRefused) {
    // The handle keeps the removed node alive, so its id can still be read and its list checked at
    // the end.
    NodeHandle held(f);
    subsystem->removeNode(id(f), false, k_Storage);
    const std::uint32_t removed = held->getObjectId();
    const ACL list = HostList(u"h", AccessRights(1, 0));
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"getACL of an unknown id", [&] { subsystem->getACL(9999); }},
        {"getACL of a removed node still held", [&] { subsystem->getACL(removed); }},
        {"getACL of a relative path", [&] { subsystem->getACL(Path(u"P")); }},
        {"getACL of a path that names nothing", [&] { subsystem->getACL(Path(u"\\\\.\\P\\Nothing")); }},
        {"setACL of an unknown id", [&] { subsystem->setACL(9999, list, k_Storage); }},
        {"setACL of a removed node still held", [&] { subsystem->setACL(removed, list, k_Storage); }},
        {"setACL of a relative path", [&] { subsystem->setACL(Path(u"P"), list, k_Storage); }},
        {"setACL of a path that names nothing",
         [&] { subsystem->setACL(Path(u"\\\\.\\P\\Nothing"), list, k_Storage); }},
        {"setACL of the removed node's path",
         [&] { subsystem->setACL(Path(u"\\\\.\\P\\F"), list, k_Storage); }},
        {"getACL of the removed node's path", [&] { subsystem->getACL(Path(u"\\\\.\\P\\F")); }},
    };
    for (const Case& c : cases) {
        // All ten calls, by id or by path, must fail with the same type and text, so callers
        // cannot tell a removed node from one that was never there.
        ExpectThrown(c.call, typeid(NonexistentException2), "The object does not exist: Node", c.name);
    }
    // The removed node is still in memory, so this shows that setACL() refused before storing the
    // list on it.
    EXPECT_FALSE(held->hasOwnACL());
}

TEST_F(SubsystemBrowsingTest, SetAclOfTheDefaultListDropsTheOwnListAndTellsTheObservers) {
    // Set before observing starts, so the event log holds just the later replacement.
    subsystem->setACL(id(g), HostList(u"h", AccessRights(1, 0)), k_Dynamic);
    ASSERT_TRUE(g->hasOwnACL());
    observe(u"\\\\.\\P\\G", "G");
    // The list is built anew and equals the default by value; that is enough for the node to drop
    // its own list instead of storing a copy.
    subsystem->setACL(Path(u"\\\\.\\P\\G"), ACL(false, true), k_Dynamic);
    EXPECT_FALSE(g->hasOwnACL());
    EXPECT_EQ((std::vector<std::string>{"G acl"}), eventLog);
    EXPECT_EQ(k_Dynamic, g->getConfigType());
}

TEST_F(SubsystemBrowsingTest, SetAclAgainstTheNodesTypeRuleChangesNothing) {
    observe(u"\\\\.\\P\\F", "F");
    ExpectThrown([&] { subsystem->setACL(id(f), HostList(u"h", AccessRights(1, 0)), k_Dynamic); },
                 typeid(ConfigTypeException), "Configuration conflict with a higher priority configuration.",
                 "another owner");
    // The refusal comes before any effect: no list is stored, no observer is told, and the node
    // keeps the type k_Storage.
    EXPECT_FALSE(f->hasOwnACL());
    EXPECT_TRUE(eventLog.empty());
    EXPECT_EQ(k_Storage, f->getConfigType());
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
