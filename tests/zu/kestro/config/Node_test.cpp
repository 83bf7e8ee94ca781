/*
 * Builds small configuration trees and checks when nodes live, what they are called and which
 * events their changes raise. A node without a real body is a placeholder that lasts only while a
 * handle, a pin, a child or its body needs it, and its removal can take unneeded parents along.
 * Naming, moving, access lists, paths and browse lists are tried on the same trees. Recorders
 * registered on paths write events to a shared log, so their order can be compared. Raw Node
 * pointers are used only while something else keeps the node.
 */
#include "TreeFixture.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/security/ACL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::vor::WendoURL;
using zu::vor::WideString;

class NodeTest : public TreeTest {
protected:
    // The computer is named after the machine the test runs on, so expected absolute paths are
    // built from this text.
    std::string host() { return Text(computer()->getName()); }
};

// Root, computer, process P and folder F: the lifetimes below start from these four.
TEST_F(NodeTest, DroppingTheLastHandleOnADeepLeafDeletesPlaceholdersUpToTheFirstNeededNode) {
    Node* f = folder(process(u"P"), u"F");
    const std::int32_t configured = LiveTreeNodes();
    ASSERT_EQ(4, configured);

    // Resolving a path that is not configured makes a placeholder for each missing element, here
    // A, B and C, so the count goes from 4 to 7. The handle is set, but exists() is false because
    // nothing is configured there.
    NodeHandle leaf = resolve(u"\\\\.\\P\\F\\A\\B\\C");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(configured + 3, LiveTreeNodes());
    EXPECT_FALSE(leaf.exists());
    EXPECT_TRUE(Node::IsNullBody(leaf.get()));
    EXPECT_EQ(f, leaf->getParent()->getParent()->getParent());

    // This second handle stops the deletion halfway: without it, dropping the leaf would take A as
    // well.
    NodeHandle middle(f->findChild(u"A"));
    leaf.reset();
    // A is held, so only B and C went.
    EXPECT_EQ(configured + 1, LiveTreeNodes());
    EXPECT_EQ(nullptr, middle->findChild(u"B"));
    middle.reset();
    EXPECT_EQ(configured, LiveTreeNodes());
    EXPECT_TRUE(f->getChildren().empty());
}

TEST_F(NodeTest, AHandleAPinOrAChildKeepsAPlaceholder) {
    Node* p = process(u"P");
    struct Case {
        const char* what;
        std::function<void(Node*)> hold;
        std::function<void(Node*)> letGo;
    };
    NodeHandle kept;
    NodeHandle below;
    // Each case keeps the node in one way only, so a failure shows which kind of hold did not
    // count. The child case works because a new node enters itself in its parent and thereby makes
    // the parent needed.
    const Case cases[] = {
        {"handle", [&](Node* n) { kept = n; }, [&](Node*) { kept.reset(); }},
        {"pin", [](Node* n) { n->pin(); }, [](Node* n) { n->unpin(); }},
        {"child", [&](Node* n) { below = new Node(u"Below", subsystem.get(), n); },
         [&](Node*) { below.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n;
        {
            // The constructor has already placed X below p. The handle goes at the end of this
            // block, after the hold under test has been taken.
            NodeHandle made(new Node(u"X", subsystem.get(), p));
            n = made.get();
            c.hold(n);
        }
        EXPECT_EQ(n, p->findChild(u"X"));
        // Letting go deletes the node, so n must not be used after this call; the check below
        // looks up the name instead.
        c.letGo(n);
        EXPECT_EQ(nullptr, p->findChild(u"X"));
    }
    EXPECT_EQ(3, LiveTreeNodes());
}

TEST_F(NodeTest, ATemporaryFolderGoesAConfiguredOneStays) {
    Node* p = process(u"P");
    // Nothing holds the temporary folder once it is configured, so it is already gone when
    // configure returns. Its real body alone does not keep it.
    configure(p, u"Temporary", new Folder(true), 200);
    folder(p, u"Configured");
    EXPECT_EQ(nullptr, p->findChild(u"Temporary"));
    ASSERT_NE(nullptr, p->findChild(u"Configured"));
    EXPECT_TRUE(NodeHandle(p->findChild(u"Configured")).exists());

    // A temporary folder stays while something below it is held.
    NodeHandle temporary(new Node(u"Temporary", subsystem.get(), p));
    temporary->setBody(new Folder(true), 200);
    NodeHandle tag(new Node(u"Tag", subsystem.get(), temporary.get()));
    Node* folderNode = temporary.get();
    temporary.reset();
    EXPECT_EQ(folderNode, p->findChild(u"Temporary"));
    tag.reset();
    EXPECT_EQ(nullptr, p->findChild(u"Temporary"));
}

TEST_F(NodeTest, NameQueriesBesideAConfiguredSibling) {
    Node* p = process(u"P");
    Node* sibling = folder(p, u"Sibling");
    Node* mover = folder(p, u"Mover");
    NodeHandle heldPlaceholder = resolve(u"\\\\.\\P\\Held");
    NodeHandle grandchild = resolve(u"\\\\.\\P\\Parent\\Child");
    NodeHandle pinned(new Node(u"Pinned", subsystem.get(), p));
    // Pinning before the handle goes leaves the pin as the only thing that keeps this placeholder.
    // The raw pointer stays valid until the unpin at the end of the test.
    pinned->pin();
    Node* pinnedNode = pinned.get();
    pinned.reset();

    struct Case {
        const char16_t* name;
        bool available;
    };
    const Case cases[] = {
        {u"Free", true},  {u"Sibling", false}, {u"SIBLING", false},
        {u"Held", false}, {u"Pinned", false},  {u"Parent", true}, // a placeholder kept only by its own child
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(WideString(c.name)));
        // Both queries must agree for a sibling. A name is taken when its node is configured, held
        // or pinned, in any ASCII case. Parent is free although it exists, since only its own
        // child keeps it.
        EXPECT_EQ(c.available, p->isNameAvailable(c.name));
        EXPECT_EQ(c.available, mover->canRename(c.name));
    }
    EXPECT_TRUE(subsystem->getRootNode()->canRename(u"anything"));
    // A node cannot go below itself or below one of its descendants, as that would cut the branch
    // off from the tree.
    EXPECT_FALSE(mover->canMoveTo(mover));
    NodeHandle below(new Node(u"Below", subsystem.get(), mover));
    EXPECT_FALSE(mover->canMoveTo(below.get()));
    EXPECT_TRUE(mover->canMoveTo(sibling));
    EXPECT_TRUE(Node::isValidName(u"x"));
    EXPECT_FALSE(Node::isValidName(u""));
    pinnedNode->unpin();
}

TEST_F(NodeTest, NamesDifferingInAsciiCaseNameOneChildOtherLettersDiffer) {
    Node* p = process(u"P");
    Node* tank = folder(p, u"Tank1");
    EXPECT_EQ(tank, p->findChild(u"TANK1"));
    EXPECT_EQ(tank, resolve(u"\\\\.\\p\\tAnK1").get());
    // Case is folded for ASCII letters only, so these two letters make two children. Together with
    // Tank1 there are three.
    Node* upper = folder(p, u"\u00C4");
    Node* lower = folder(p, u"\u00E4");
    EXPECT_NE(upper, lower);
    EXPECT_EQ(3u, p->getChildren().size());
}

TEST_F(NodeTest, SetACLFollowsTheConfigurationTypeRule) {
    // All sixteen pairs of owner and caller are tried. The types 100 on either side and 0xFFFFFFFF
    // as caller are let through: 200 on 100 is allowed, 200 on 400 is refused. The rule is not
    // symmetric, since 200 on 0xFFFFFFFF is refused as well.
    const std::uint32_t types[] = {100, 200, 400, 0xFFFFFFFFu};
    const security::ACL changed(true, true);
    for (std::uint32_t owner : types) {
        for (std::uint32_t caller : types) {
            SCOPED_TRACE(std::to_string(caller) + " on " + std::to_string(owner));
            Node* f = folder(process(u"P"), u"F");
            f->setBody(new Folder(false), owner);
            const bool allowed = caller == owner || caller == 100 || owner == 100 || caller == 0xFFFFFFFFu;
            if (allowed) {
                f->setACL(changed, caller);
                EXPECT_TRUE(f->getACL() == changed);
            } else {
                EXPECT_THROW(f->setACL(changed, caller), ConfigTypeException);
                // A refused call must leave the node without a list of its own, not only throw.
                EXPECT_FALSE(f->hasOwnACL());
            }
            // P is removed after each pair, so the next one starts with a new folder without an
            // access list.
            computer()->findChild(u"P")->eviscerate(true, false);
        }
    }
}

TEST_F(NodeTest, SetACLDeliversOnlyWhenTheListInForceChanges) {
    Node* f = folder(process(u"P"), u"F");
    Recorder recorder(log, "F");
    NodeObserver observer = observe(u"\\\\.\\P\\F", recorder);
    const security::ACL changed(true, true);
    const security::ACL other(false, false);

    // Of the five calls, three are heard. Setting the default on a node that has no own list
    // changes nothing, and neither does an equal list held in another object. The first change,
    // the different list and the return to the default each raise one event.
    f->setACL(GetDefaultACL(), 400);
    EXPECT_FALSE(f->hasOwnACL());
    f->setACL(changed, 400);
    f->setACL(security::ACL(true, true), 400);
    f->setACL(other, 400);
    EXPECT_TRUE(f->getACL() == other);
    f->setACL(GetDefaultACL(), 400);
    EXPECT_FALSE(f->hasOwnACL());
    // The addresses are compared because setting the default must drop the node's own list and
    // fall back to the shared object, not store an equal copy.
    EXPECT_TRUE(&f->getACL() == &GetDefaultACL());
    EXPECT_EQ((std::vector<std::string>{"F acl", "F acl", "F acl"}), log);
}

TEST_F(NodeTest, PathsOfTheFourKinds) {
    Node* p = process(u"P");
    Node* f = folder(p, u"F");
    NodeHandle item(new Node(u"Item", subsystem.get(), f));
    // The body supplies the separator in front of the item's name, which is why the paths below
    // end in F.Item and not F\Item.
    item->setBody(new RemoteNode(item.get(), u'.'), 0);
    const std::string m = host();
    struct Case {
        const Node* node;
        std::uint32_t kind;
        const Node* anchor;
        std::string text;
        std::uint32_t elements;
    };
    // For the item, kind 1 counts host, P, F and Item as four elements. Kind 2 writes a dot for
    // the host and does not count it, leaving three. Kind 3 starts below the process, leaving two.
    // Kind 4 lists what lies below the anchor, and is empty without one.
    const Case cases[] = {
        {subsystem->getRootNode(), 1, nullptr, "\\\\", 0},
        {computer(), 1, nullptr, "\\\\" + m, 1},
        {item.get(), 1, nullptr, "\\\\" + m + "\\P\\F.Item", 4},
        {item.get(), 2, nullptr, "\\\\.\\P\\F.Item", 3},
        {item.get(), 3, nullptr, "\\F.Item", 2},
        {item.get(), 4, f, "Item", 1},
        {item.get(), 4, nullptr, "", 0},
        {f, 4, computer(), "P\\F", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WendoURL url = c.node->getURL(c.kind, c.anchor);
        EXPECT_EQ(c.kind, url.getKind());
        EXPECT_EQ(c.elements, url.getElementCount());
        EXPECT_EQ(c.text, Text(url));
    }
    // The last element of an item's path has the dot.
    EXPECT_EQ(u'.', item->getURL(1)[3].getSeparator());
    // Without a process above it, a kind-3 path walks past the top.
    WendoURL pastTop = computer()->getURL(3);
    // The count is asserted first because the next line indexes the path.
    ASSERT_EQ(2u, pastTop.getElementCount());
    EXPECT_EQ("root", Text(pastTop[0].getName()));
}

// A folder body that lists entries of its own.
class ListingFolder : public Folder {
public:
    ListingFolder() : Folder(false) {}
    // The list is emptied before it is filled. The name shared differs only in case from a child
    // made in the test, so the two entries compete for one name.
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const override {
        list.clear();
        for (const char16_t* name : {u"Own", u"shared"}) {
            BrowseItem item;
            item.name = name;
            item.kind = BrowseItem::k_KindDataItem;
            list.push_back(item);
        }
        return NodeBody::k_StatusDone;
    }
};

TEST_F(NodeTest, AFoldersBrowseListHasItsBodysEntriesThenItsChildrenByNameWithoutPlaceholders) {
    Node* p = process(u"P");
    Node* f = configure(p, u"F", new ListingFolder());
    folder(f, u"Shared");
    folder(f, u"B");
    process(u"A", f);
    NodeHandle placeholder = resolve(u"\\\\.\\P\\F\\Aardvark");

    zu::vor::Vector<BrowseItem> list;
    // A leftover entry is put in first, to show that a successful call replaces the contents of
    // the list.
    list.push_back(BrowseItem());
    ASSERT_EQ(NodeBody::k_StatusDone, f->getChildItems(list));
    std::vector<std::string> names;
    for (const BrowseItem& item : list) {
        names.push_back(Text(item.name) + ":" + std::to_string(item.kind));
    }
    // The body's shared entry gives way to the child Shared, which is listed as a folder. The
    // children were made as Shared, B, A but come out by name, and the placeholder Aardvark is
    // left out.
    EXPECT_EQ((std::vector<std::string>{"Own:1", "A:6", "B:2", "Shared:2"}), names);
    EXPECT_EQ(u'\\', list[2].separator);
    EXPECT_TRUE(list[2].expandable && list[2].branch);

    BrowseItem entry;
    // Even when the answer is nothing, the name and the separator of the entry are filled in.
    EXPECT_EQ(NodeBody::k_StatusNothing, placeholder->getBrowseItem(entry));
    EXPECT_EQ("Aardvark", Text(entry.name));
    EXPECT_EQ(u'.', entry.separator);
    EXPECT_EQ(NodeBody::k_StatusNothing, placeholder->getChildItems(list));
    EXPECT_EQ(4u, list.size()); // a placeholder's refusal leaves the list
    BrowseItem root;
    EXPECT_EQ(NodeBody::k_StatusDone, subsystem->getRootNode()->getBrowseItem(root));
    EXPECT_EQ(BrowseItem::k_KindNode, root.kind);
    EXPECT_EQ("root", Text(root.name));
}

TEST_F(NodeTest, EviscerateRemovesDeepestFirstQuietOrNot) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        log.clear();
        Node* p = process(u"P");
        Node* f = folder(p, u"F");
        folder(f, u"G");
        folder(p, u"H");
        Recorder rp(log, "P"), rf(log, "F"), rg(log, "G"), rh(log, "H");
        NodeObserver op = observe(u"\\\\.\\P", rp), of = observe(u"\\\\.\\P\\F", rf),
                     og = observe(u"\\\\.\\P\\F\\G", rg), oh = observe(u"\\\\.\\P\\H", rh);
        p->eviscerate(quiet, false);
        // A branch is finished before its next sibling, and the parent comes last: G, F, H, P.
        // Removing quietly leaves out the removed events but still raises the removing ones.
        // Otherwise each node's pair is complete before the next node starts.
        std::vector<std::string> expected =
            quiet ? std::vector<std::string>{"G removing", "F removing", "H removing", "P removing"}
                  : std::vector<std::string>{"G removing", "G removed", "F removing", "F removed",
                                             "H removing", "H removed", "P removing", "P removed"};
        EXPECT_EQ(expected, log);
        EXPECT_EQ(nullptr, computer()->findChild(u"P"));
    }
}

TEST_F(NodeTest, ADisplacedNodeIsToldOnlyOfItsRemovalAndKeptApartWhenStillNeeded) {
    Node* p = process(u"P");
    Node* old = folder(p, u"F");
    // This child keeps the old folder needed after it has been displaced, so the old node can
    // still be examined below.
    NodeHandle below(new Node(u"Below", subsystem.get(), old));
    Recorder recorder(log, "F");
    NodeObserver observer = observe(u"\\\\.\\P\\F", recorder);

    // The name f matches F when case is ignored, so the new node takes its place. The old one
    // loses its parent and its body, and the child list now shows the new spelling.
    NodeHandle successor(new Node(u"f", subsystem.get(), p));
    EXPECT_EQ((std::vector<std::string>{"F removing"}), log);
    EXPECT_EQ(successor.get(), p->findChild(u"F"));
    EXPECT_EQ("f", Text(p->getChildren().begin()->first));
    EXPECT_EQ(nullptr, old->getParent());
    EXPECT_TRUE(Node::IsNullBody(old));
    // Kept apart, it raises nothing.
    old->eviscerate(false, false);
    EXPECT_EQ(1u, log.size());
    const std::int32_t live = LiveTreeNodes();
    // Dropping the child removes the last reason for the displaced folder, so two nodes go at
    // once.
    below.reset();
    EXPECT_EQ(live - 2, LiveTreeNodes());
}

TEST_F(NodeTest, MoveAndRenameTellTheOldPathBeforeAndTheNewPathAfter) {
    const std::string m = host();
    Node* p = process(u"P");
    Node* f = folder(p, u"F");
    folder(f, u"T");
    Node* q = process(u"Q");
    Recorder stays(log, "stays"), follows(log, "follows"), waits(log, "waits");
    NodeObserver still = observe(u"\\\\.\\P\\F\\T", stays);
    NodeObserver follower = observe(u"\\\\.\\P\\F\\T", follows);
    NodeObserver waiting = observe(u"\\\\.\\P\\G\\T", waits);
    // This receiver changes its registration while it is told of the renaming. It therefore hears
    // both halves, the first at the old path and the second at the new one.
    follows.onEvent("renaming", [&] { follower.newNode(WendoURL(u"\\\\.\\P\\G\\T")); });

    f->rename(u"G");
    // Registrations on one path are told in no promised order.
    std::sort(log.begin(), log.begin() + 2);
    std::sort(log.begin() + 2, log.end());
    EXPECT_EQ("follows renaming \\\\" + m + "\\P\\G\\T", log[0]);
    EXPECT_EQ("stays renaming \\\\" + m + "\\P\\G\\T", log[1]);
    // Before the change the receivers at the old path are given the new path; after it those at
    // the new path are given the old one. The one that stayed behind hears nothing more, so there
    // are four entries in all.
    EXPECT_EQ("follows renamed \\\\" + m + "\\P\\F\\T", log[2]);
    EXPECT_EQ("waits renamed \\\\" + m + "\\P\\F\\T", log[3]);
    EXPECT_EQ(4u, log.size());
    EXPECT_EQ(f, p->findChild(u"G"));
    EXPECT_EQ(nullptr, p->findChild(u"F"));

    log.clear();
    Recorder movesG(log, "G");
    NodeObserver og = observe(u"\\\\.\\P\\G", movesG);
    f->moveTo(q);
    // The first entry is left out of the sort because the moved node itself must be told before
    // its subtree. No receiver waits below Q, so nothing follows the moving events.
    std::sort(log.begin() + 1, log.end());
    EXPECT_EQ(
        (std::vector<std::string>{"G moving \\\\" + m + "\\Q\\G", "follows moving \\\\" + m + "\\Q\\G\\T",
                                  "waits moving \\\\" + m + "\\Q\\G\\T"}),
        log);
    EXPECT_EQ(q, f->getParent());

    // Renaming a node without parent raises nothing.
    log.clear();
    subsystem->getRootNode()->rename(u"top");
    EXPECT_EQ("top", Text(subsystem->getRootNode()->getName()));
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeTest, AReceiverThrowingFromNotifyMovingLeavesTheNodeAndReleasesThePins) {
    Node* p = process(u"P");
    Node* q = process(u"Q");
    // Only this handle keeps the node, so a pin left over from the failed move would show later as
    // a node that does not go.
    NodeHandle moved = resolve(u"\\\\.\\P\\Moved");
    Recorder recorder(log, "X");
    NodeObserver observer = observe(u"\\\\.\\P\\Moved", recorder);
    recorder.onEvent("moving", [] { throw std::runtime_error("refused"); });
    EXPECT_THROW(moved->moveTo(q), std::runtime_error);
    EXPECT_EQ(p, moved->getParent());
    // Both the moved node and its target must be back at zero pins, although the move was ended by
    // an exception.
    EXPECT_EQ(0u, moved->getPinCount());
    EXPECT_EQ(0u, q->getPinCount());
    moved.reset();
    EXPECT_EQ(nullptr, p->findChild(u"Moved"));
}

TEST_F(NodeTest, AnACLChangeReachesTheSubtreeCreationOnlyItsPath) {
    Node* p = process(u"P");
    Recorder rp(log, "P"), rf(log, "F"), rt(log, "T"), other(log, "Q");
    NodeObserver op = observe(u"\\\\.\\P", rp), of = observe(u"\\\\.\\P\\F", rf),
                 ot = observe(u"\\\\.\\P\\F\\T", rt), oq = observe(u"\\\\.\\Q", other);
    // F and T have no tree nodes yet, so the change reaches them through the observer nodes,
    // parent first. Q lies outside the subtree and hears nothing.
    p->setACL(security::ACL(true, true), 400);
    EXPECT_EQ((std::vector<std::string>{"P acl", "F acl", "T acl"}), log);
    log.clear();
    folder(p, u"F");
    EXPECT_EQ((std::vector<std::string>{"F created"}), log);
}

// A body kept alive by a connection, which the next notifyDisconnected takes away.
class ConnectedBody : public NodeBody {
public:
    // The node asks its body whether it is needed, so this flag alone keeps the item in the tree
    // until it is disconnected.
    bool isNeeded() const override { return connected; }
    void notifyDisconnected() override { connected = false; }

private:
    bool connected = true;
};

TEST_F(NodeTest, ANodeLeftUnneededByItsLastDisconnectionGoesWhenTheCallIsOver) {
    Node* p = process(u"P");
    Node* connected = configure(p, u"Item", new ConnectedBody(), 0);
    ASSERT_EQ(connected, p->findChild(u"Item"));
    // The flag falls during this call, and the node is deleted by the time it returns. The pointer
    // is dead from here on, so the node is looked up by name. Root, computer and P are the three
    // that remain.
    connected->notifyDisconnected();
    EXPECT_EQ(nullptr, p->findChild(u"Item"));
    EXPECT_EQ(3, LiveTreeNodes());
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
