/*
 * These tests build a configuration tree, resolve paths in it, and check which nodes appear, who
 * keeps them alive and when they go. Each test gets a fresh subsystem from the fixture, adds
 * processes and folders below the computer, then reaches nodes through handles, observers or
 * object ids. Handles keep resolved nodes alive, so much of the checking compares live node counts
 * before and after a handle is dropped. Observers write to a shared log, whose exact order is part
 * of what is tested.
 */
#include "TreeFixture.h"

#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/HostName.h"

#include <gtest/gtest.h>

#include <string>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::vor::WendoURL;

// Adds nothing to the fixture; it only gives these tests their own suite name.
class SubsystemTest : public TreeTest {};

TEST_F(SubsystemTest, ABuiltTreeHasTheRootAndTheComputerNamedAfterTheHost) {
    Node* root = subsystem->getRootNode();
    EXPECT_EQ("root", Text(root->getName()));
    EXPECT_TRUE(Node::IsRoot(root));
    EXPECT_EQ(nullptr, root->getParent());
    EXPECT_EQ(0xFFFFFFFFu, root->getConfigType());
    Node* m = computer();
    EXPECT_TRUE(Node::IsComputer(m));
    EXPECT_EQ(root, m->getParent());
    EXPECT_EQ(Text(zu::vor::osdep::GetCachedHostName()), Text(m->getName()));
    EXPECT_EQ(0xFFFFFFFFu, m->getConfigType());
    EXPECT_EQ(1u, root->getChildren().size());
    // Id 0 is what a node reports before the object index has numbered it.
    EXPECT_EQ(0u, m->getObjectId());
    EXPECT_EQ(200u, ConfigTypeInfo::getPriority(200));
    EXPECT_EQ(0xFFFFFFFFu, ConfigTypeInfo::getPriority(0xFFFFFFFFu));
    EXPECT_EQ("System", Text(zu::vor::WideString(k_ProjectProcessName)));
}

TEST_F(SubsystemTest, ResolvedPathsGetTheBodiesTheirParentsGive) {
    Node* p = process(u"P");
    folder(p, u"F");
    struct Case {
        const char16_t* path;
        bool remote; // else a placeholder
        // Nodes the walk must add. The first path needs Other, P and T, so 3; the last needs A and
        // B, so 2, because a dot separates names as a backslash does.
        std::int32_t made;
    };
    const Case cases[] = {
        {u"\\\\Other\\P\\T", true, 3},   // another computer, below the root
        {u"\\\\.\\Q\\T", true, 2},       // a process that is not configured
        {u"\\\\.\\P\\T", false, 1},      // below a process
        {u"\\\\.\\P\\F\\A.B", false, 2}, // below a folder
    };
    // Baseline taken after P and F are configured, so each case counts only its own additions.
    const std::int32_t configured = LiveTreeNodes();
    const std::int32_t observed = LiveObserverNodes(); // the process follows its own path
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(zu::vor::WideString(c.path)));
        NodeHandle leaf = resolve(c.path);
        ASSERT_TRUE(leaf);
        EXPECT_EQ(configured + c.made, LiveTreeNodes());
        EXPECT_FALSE(leaf.exists());
        // Climbs from the leaf and stops at the first node that exists, or at the root, so only
        // the nodes made for this path are checked.
        for (Node* n = leaf.get(); n->getParent() != nullptr && !n->exists(); n = n->getParent()) {
            EXPECT_EQ(c.remote, dynamic_cast<RemoteNode*>(n->getBody()) != nullptr);
            EXPECT_EQ(!c.remote, Node::IsNullBody(n));
        }
        EXPECT_EQ(observed, LiveObserverNodes());
        // The handle is the last holder of the made nodes. Dropping it must remove the whole
        // chain, or the next case would start from a wrong count.
        leaf.reset();
        EXPECT_EQ(configured, LiveTreeNodes());
    }
    // The separator of the resolved path stays with a remote node.
    NodeHandle dotted = resolve(u"\\\\.\\Q\\R.T");
    EXPECT_EQ(u'.', dotted->getBody()->getParentSep());
    EXPECT_EQ(Text(computer()->getURL(1)) + "\\Q\\R.T", Text(dotted->getURL(1)));
}

TEST_F(SubsystemTest, ResolvingAnObservedPathBelowTheComputerRaisesCreation) {
    Recorder recorder(log, "T");
    NodeObserver observer = observe(u"\\\\.\\Q\\T", recorder);
    NodeHandle leaf = observer.getNode();
    EXPECT_EQ(leaf.get(), computer()->findChild(u"Q")->findChild(u"T"));
    // Q's body made T ahead for its observer; a remote node without a connection keeps nothing
    // alive, so that T went at once and the walk made it again.
    EXPECT_EQ((std::vector<std::string>{"T created", "T created"}), log);
    // The root, the computer, Q and T.
    EXPECT_EQ(4, LiveTreeNodes());
}

TEST_F(SubsystemTest, PathsWithoutAnchorResolveToNothing) {
    Node* p = process(u"P");
    const std::int32_t configured = LiveTreeNodes();
    const std::int32_t observed = LiveObserverNodes();
    // With an empty base handle, neither a path with one leading backslash nor a bare name has a
    // starting point, so the result is an empty handle and no node is made.
    EXPECT_FALSE(resolve(u"\\F"));
    EXPECT_FALSE(resolve(u"F\\T"));
    EXPECT_EQ(configured, LiveTreeNodes());
    EXPECT_EQ(observed, LiveObserverNodes());
    // The same path works once a base is given: F lands below the process, and G then lands below
    // F. The computer as base is refused with an exception.
    NodeHandle fromProcess = subsystem->getNode(WendoURL(u"\\F"), NodeHandle(p));
    EXPECT_EQ(p, fromProcess->getParent());
    NodeHandle relative = subsystem->getNode(WendoURL(u"G"), fromProcess);
    EXPECT_EQ(fromProcess.get(), relative->getParent());
    EXPECT_THROW(subsystem->getNode(WendoURL(u"\\F"), subsystem->getComputerNode()),
                 zu::vor::exception::InvalidArgument2);
}

TEST_F(SubsystemTest, ObjectIdsStartAtOneAreSharedWithConnectionsAndNeverReused) {
    ObjectIndex& index = subsystem->getObjectIndex();
    Node* p = process(u"P");
    Node* f = folder(p, u"F");
    index.addNode(p);
    EXPECT_EQ(1u, p->getObjectId());
    // Connections draw from the same counter as nodes, so this takes 2 and looking up node 2 finds
    // nothing.
    EXPECT_EQ(2u, subsystem->registerConnection(nullptr));
    index.addNode(f);
    EXPECT_EQ(3u, f->getObjectId());
    EXPECT_EQ(p, index.findNode(1).get());
    EXPECT_FALSE(index.findNode(2));
    subsystem->unregisterConnection(2);

    // A placeholder configured again keeps its node and gets a new id.
    NodeHandle again = resolve(u"\\\\.\\P\\F");
    ASSERT_EQ(f, again.get());
    // The handle keeps the node alive through this call, which is why f can still be used and
    // still reports id 3 afterwards.
    f->eviscerate(true, false);
    ASSERT_EQ(3u, f->getObjectId());
    again->setBody(new Folder(false), 400);
    index.addNode(f);
    EXPECT_EQ(4u, f->getObjectId());
    EXPECT_FALSE(index.findNode(3));
    EXPECT_EQ(f, index.findNode(4).get());
    // Released first, so that nothing outside the tree holds F when its process goes. After that,
    // p and f must not be dereferenced; only their ids are looked up.
    again.reset();

    // A node that goes leaves the index.
    p->eviscerate(true, false);
    EXPECT_FALSE(index.findNode(1));
    EXPECT_FALSE(index.findNode(4));
    // Ids 1 to 4 are all out of use by now, yet the next one is 5.
    EXPECT_EQ(5u, subsystem->registerConnection(nullptr));
}

TEST_F(SubsystemTest, TeardownRemovesTheProcessesThenSystemQuietlyAndLeavesNoNode) {
    process(u"Alpha");
    // Configured in lower case but observed below as "System": the names match regardless of case.
    process(u"system");
    process(u"Zulu");
    Recorder alpha(log, "Alpha"), system(log, "System"), zulu(log, "Zulu");
    NodeObserver oa = observe(u"\\\\.\\Alpha", alpha), os = observe(u"\\\\.\\System", system),
                 oz = observe(u"\\\\.\\Zulu", zulu);
    subsystem.reset();
    // System comes last although it was configured second, and it logs no "removed" entry.
    EXPECT_EQ((std::vector<std::string>{"Alpha removing", "Alpha removed", "Zulu removing", "Zulu removed",
                                        "System removing"}),
              log);
    // The three observers are still held here, so they must not keep tree nodes alive.
    EXPECT_EQ(0, LiveTreeNodes());
    oa.reset();
    os.reset();
    oz.reset();
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
