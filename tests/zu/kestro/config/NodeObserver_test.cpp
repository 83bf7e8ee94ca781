/*
 * Registers receivers on paths and checks which events reach them and which observer nodes exist
 * meanwhile. A registration builds a chain of observer nodes beside the configuration tree, so a
 * path can be watched before anything exists there, and ending the registration prunes what nobody
 * else uses. Tree changes, or direct calls on an observer node, are delivered through that chain
 * to Recorder objects, which append text to a shared log. Receivers may end or add registrations
 * in the middle of a delivery, and a registration can be moved to another path.
 */
#include "TreeFixture.h"

#include "zu/vor/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using zu::vor::WendoURL;

class NodeObserverTest : public TreeTest {};

TEST_F(NodeObserverTest, ObservingADeepPathMakesObserverNodesOnlyAndEndingItPrunesThem) {
    // At the start there is the observer root alone, beside the tree's root and computer. The four
    // elements M, P, F and T then add four observer nodes, 1 + 4 = 5, and no tree nodes.
    ASSERT_EQ(1, LiveObserverNodes());
    ASSERT_EQ(2, LiveTreeNodes());
    Recorder recorder(log, "T");
    NodeObserver observer = observe(u"\\\\M\\P\\F\\T", recorder);
    EXPECT_EQ(5, LiveObserverNodes());
    EXPECT_EQ(2, LiveTreeNodes());
    EXPECT_EQ("\\\\M\\P\\F\\T", Text(observer.getPath()));
    // The lookup uses lower case on purpose: it must find the node made from the upper-case path.
    EXPECT_TRUE(observer.isObserving(subsystem->findObserverNode(WendoURL(u"\\\\m\\p\\f\\t")).get()));
    EXPECT_EQ(subsystem.get(), observer.getSubsystem());
    observer.reset();
    EXPECT_EQ(1, LiveObserverNodes());

    WendoURL rootPath = subsystem->getObserverRoot()->getPath();
    EXPECT_EQ(1u, rootPath.getKind());
    EXPECT_EQ(0u, rootPath.getElementCount());
}

TEST_F(NodeObserverTest, PathsInOtherAsciiCaseShareOneObserverNode) {
    Node* p = process(u"P");
    Recorder upper(log, "upper"), lower(log, "lower");
    NodeObserver a = observe(u"\\\\.\\P\\Tank1", upper);
    NodeObserver b = observe(u"\\\\.\\p\\TANK1", lower);
    EXPECT_EQ(a.getObserverNode(), b.getObserverNode());
    folder(p, u"tank1");
    // Both registrations sit on one node and may be called in either order, so the log is sorted
    // before it is compared.
    std::sort(log.begin(), log.end());
    EXPECT_EQ((std::vector<std::string>{"lower created", "upper created"}), log);
}

TEST_F(NodeObserverTest, OnlyTheRegistrationsADeliverySawAndThatAreStillThereAreCalled) {
    struct Case {
        const char* what;
        // What each receiver does when it is called in the first delivery.
        enum { EndOthers, EndOwn, MakeOne, EndOthersAndMakeOne } action;
        // The second delivery counts who is registered after the first. With MakeOne, each of the
        // three receivers leaves one new registration, so 3 + 3 = 6 are called. With
        // EndOthersAndMakeOne only the first receiver called gets to act: it survives and adds
        // two, which gives 3.
        std::size_t firstCalls;
        std::size_t secondCalls;
    };
    const Case cases[] = {
        {"ending the others", Case::EndOthers, 1, 1},
        {"ending its own", Case::EndOwn, 3, 0},
        {"making one", Case::MakeOne, 3, 6},
        // The new registrations may sit at the addresses of the ended ones.
        {"ending the others and making one", Case::EndOthersAndMakeOne, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* p = process(u"P");
        std::vector<std::string> calls;
        // Each Recorder is allocated on its own, so its address stays the same while the vector
        // grows and registrations refer to it.
        std::vector<std::unique_ptr<Recorder>> recorders;
        std::vector<NodeObserver> observers(3);
        std::vector<NodeObserver> made;
        Recorder late(calls, "late");
        for (std::size_t i = 0; i < 3; ++i) {
            recorders.emplace_back(new Recorder(calls, std::to_string(i)));
            observers[i] = observe(u"\\\\.\\P\\F", *recorders[i]);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            // The index is captured by value because each receiver must remember its own, while
            // the vectors are shared by reference.
            recorders[i]->onEvent("created", [&, i] {
                if (c.action == Case::EndOthers || c.action == Case::EndOthersAndMakeOne) {
                    for (std::size_t j = 0; j < 3; ++j) {
                        if (j != i) {
                            observers[j].reset();
                        }
                    }
                }
                if (c.action == Case::EndOwn) {
                    observers[i].reset();
                }
                if (c.action == Case::MakeOne || c.action == Case::EndOthersAndMakeOne) {
                    made.push_back(observe(u"\\\\.\\P\\F", late));
                    made.push_back(observe(u"\\\\.\\P\\F", late));
                    // Two are made and one is ended again, so a registration also comes and goes
                    // within the same delivery. The net gain is one for each receiver.
                    if (c.action == Case::MakeOne) {
                        made.pop_back();
                    }
                }
            });
        }
        folder(p, u"F");
        EXPECT_EQ(c.firstCalls, calls.size());
        for (const std::string& call : calls) {
            EXPECT_EQ(std::string::npos, call.find("late"));
        }
        calls.clear();
        // A quiet removal raises a single event for each registration on F, so the number of calls
        // equals the number of registrations left.
        p->findChild(u"F")->eviscerate(true, false);
        EXPECT_EQ(c.secondCalls, calls.size());
        observers.clear();
        // These registrations name late, which is declared after made and would therefore be
        // destroyed before it. Clearing them here ends them while their receiver still exists.
        made.clear();
        p->eviscerate(true, false);
    }
}

TEST_F(NodeObserverTest, PathsThatAreNotAbsoluteNeedAContext) {
    Recorder recorder(log, "r");
    // The first path starts at a process and the second at any node, so neither can be placed
    // without a context node.
    const char16_t* relative[] = {u"\\P\\F", u"F\\T"};
    for (const char16_t* path : relative) {
        SCOPED_TRACE(Text(zu::vor::WideString(path)));
        try {
            observe(path, recorder);
            ADD_FAILURE() << "registered";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_STREQ("Invalid argument(s): Bad path", e.what());
        }
        EXPECT_THROW(NewNodeObserver(*subsystem, WendoURL(path), recorder, NodeHandle()),
                     zu::vor::exception::InvalidArgument2);
        EXPECT_THROW(NewNodeObserver2(*subsystem, WendoURL(path), recorder),
                     zu::vor::exception::InvalidArgument2);
    }
    // Kind 3 without a process at or above the context.
    EXPECT_THROW(NewNodeObserver(*subsystem, WendoURL(u"\\F"), recorder, subsystem->getComputerNode()),
                 zu::vor::exception::InvalidArgument2);
    // The refused paths left no observer nodes behind; only the root remains.
    EXPECT_EQ(1, LiveObserverNodes());

    Node* p = process(u"P");
    Node* f = folder(p, u"F");
    // All three paths mean \P\F\T. The first starts at the process above F, the second climbs from
    // F to P and comes down again, and the third starts at F itself.
    NodeObserver fromProcess = NewNodeObserver(*subsystem, WendoURL(u"\\F\\T"), recorder, NodeHandle(f));
    NodeObserver climbing = NewNodeObserver(*subsystem, WendoURL(u"..\\F\\T"), recorder, NodeHandle(f));
    NodeObserver fromFolder = NewNodeObserver(*subsystem, WendoURL(u"T"), recorder, NodeHandle(f));
    EXPECT_EQ(fromProcess.getObserverNode(), fromFolder.getObserverNode());
    EXPECT_EQ(climbing.getObserverNode(), fromFolder.getObserverNode());
    EXPECT_EQ(subsystem->findObserverNode(f->getURL(1)).get(), fromFolder.getObserverNode()->getParent());

    NodeObserverNode* before = fromFolder.getObserverNode();
    // A path that is refused leaves the registration where it was. A registration that was never
    // made fails with a different exception, even for an absolute path.
    EXPECT_THROW(fromFolder.newNode(WendoURL(u"T")), zu::vor::exception::InvalidArgument2);
    EXPECT_EQ(before, fromFolder.getObserverNode());
    EXPECT_THROW(NodeObserver().newNode(WendoURL(u"\\\\.\\P")), zu::vor::exception::InvalidOperation2);
}

TEST_F(NodeObserverTest, ANewPathKeepsTheSharedAncestors) {
    Recorder recorder(log, "r");
    // T's observer node remembers the dot it was made with.
    NodeObserver observer = observe(u"\\\\.\\P\\F.T.V", recorder);
    NodeObserverNode* t = observer.getObserverNode()->getParent();
    ASSERT_EQ(u'.', t->getSeparator());
    // The path names the items behind backslashes.
    EXPECT_EQ(Text(computer()->getURL(1)) + "\\P\\F\\T\\V", Text(observer.getPath()));
    // The new path writes T behind a backslash, yet T's observer node keeps its dot. So it is the
    // same node, not one pruned and made again. V goes and U comes, which leaves root, computer,
    // P, F, T and U: six.
    observer.newNode(WendoURL(u"\\\\.\\P\\F\\T\\U"));
    EXPECT_EQ("U", Text(observer.getObserverNode()->getName()));
    EXPECT_EQ(u'.', observer.getObserverNode()->getParent()->getSeparator());
    EXPECT_EQ(1u, observer.getObserverNode()->getParent()->getChildren().size());
    EXPECT_EQ(6, LiveObserverNodes());

    // Moving to the root leaves the whole former chain without a registration, so it is pruned.
    observer.newNode(*subsystem->getObserverRoot());
    EXPECT_EQ(1, LiveObserverNodes());
    EXPECT_TRUE(observer.isObserving(subsystem->getObserverRoot().get()));
}

TEST_F(NodeObserverTest, ThePlugInFormCountsItsRegistration) {
    Node* p = process(u"P");
    const std::int32_t observed = LiveObserverNodes(); // the process follows its own path
    Recorder recorder(log, "plug-in");
    INodeObserver* observer = NewNodeObserver2(*subsystem, WendoURL(u"\\\\.\\P\\F"), recorder);
    EXPECT_EQ(Text(computer()->getURL(1)) + "\\P\\F", Text(observer->getPath()));
    // The registration moves before the folder is made, so the creation of G is heard although F
    // was the path first asked for.
    observer->newNode(WendoURL(u"\\\\.\\P\\G"));
    folder(p, u"G");
    EXPECT_EQ((std::vector<std::string>{"plug-in created"}), log);
    // The returned object already holds one reference. The extra addRef and the first release
    // cancel out, and the last release ends the registration and prunes G's observer node.
    observer->addRef();
    observer->release();
    EXPECT_EQ(observed + 1, LiveObserverNodes());
    observer->release();
    EXPECT_EQ(observed, LiveObserverNodes());
}

TEST_F(NodeObserverTest, ConnectionEventsReachOnlyTheirPathAndPathEventsTheSubtree) {
    Recorder rp(log, "P"), rf(log, "F");
    NodeObserver op = observe(u"\\\\.\\P", rp), of = observe(u"\\\\.\\P\\F", rf);
    ObserverNodeRef node = subsystem->findObserverNode(computer()->getURL(1));
    node = node->findChild(u"P");
    // The events are raised directly on the observer node, with no process P in the tree. Of these
    // calls only the renaming goes down to F, whose new path is built from the parent's: \\M\Q
    // becomes \\M\Q\F.
    node->notifyTrueConnectionCreating(&rp);
    node->notifyTrueConnectionRemoved(&rp);
    node->notifyRemoving();
    node->notifyRemoved();
    node->notifyCreated();
    node->notifyRenaming(WendoURL(u"\\\\M\\Q"));
    // The child's path is its parent's with its name behind a backslash.
    EXPECT_EQ((std::vector<std::string>{"P connecting", "P disconnected", "P removing", "P removed",
                                        "P created", "P renaming \\\\M\\Q", "F renaming \\\\M\\Q\\F"}),
              log);
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
