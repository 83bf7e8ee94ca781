/*
 * Tests how a configured connection joins a source item to a sink item, waits while an end is
 * missing, and follows or loses its ends as nodes are renamed, moved and removed. The first tests
 * make connections on their own; the later ones go through a monad's list, which adds ids and the
 * object index. Monads are configured below \\.\P\F, and their items are backed by fake end
 * points. End points and watchers write into one call log, so a test clears the log, makes one
 * change and compares the order of events. Pushing a value at the source then shows whether the
 * wiring really carries data.
 */
#include "zu/kestro/config/Connection.h"

#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/ObjectIndex.h"

#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/vor/Exception.h"
#include "zu/vor/WendoURL.h"

#include "ConnectionWatcher.h"
#include "FakeMonads.h"
#include "TreeFixture.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using testsupport::CallLog;
using End = testsupport::FakeEndPoint<VarData, true>;
using zu::vor::WendoURL;

// The path of an item of the node the context names: "In" below the owning monad.
WendoURL ItemPath(const char16_t* name) {
    // The path has no leading part, so it is relative. A relative sink path starts at the owning
    // monad itself, while a relative source path starts at the node that holds the monad: for
    // \\.\P\F\Mon, the sink "In" is \\.\P\F\Mon.In and the source "Src.Out" is \\.\P\F\Src.Out.
    WendoURL path;
    path.appendElement(WendoURL::Element(0, name));
    return path;
}

// The ends are items of fake monads: every monad of the class answers the item "Out" (and
// "Out2") with a source and "In" (and "In2") with a sink, whose data items are the fake end
// points of the same names.
class ConfiguredConnection : public TreeTest {
protected:
    // The base fixture goes first because the fake class is added to the subsystem it provides.
    // The answers are entered before a test configures its first monad.
    void SetUp() override {
        TreeTest::SetUp();
        AddFakeClass(*subsystem, library);
        const std::uint32_t source = BrowseItem::k_AccessSource | BrowseItem::k_AccessTimed;
        const std::uint32_t sinkAccess = BrowseItem::k_AccessSink | BrowseItem::k_AccessTimed;
        answer("Out", source, src);
        answer("Out2", source, other);
        answer("In", sinkAccess, sink);
        answer("In2", sinkAccess, sink2);
        p = process(u"P");
        f = folder(p, u"F");
    }

    // Each connection was given references to the subsystem and to the owning monad's body, so
    // they are deleted before the base fixture's own tear-down.
    void TearDown() override {
        connections.clear();
        TreeTest::TearDown();
    }

    // Both tables use the item name as key: one says how the item can be accessed, the other which
    // end point stands behind it. The end point is entered by address and stays a member of the
    // fixture, so two monads that answer the same item share one end point.
    void answer(const std::string& item, std::uint32_t access, End& end) {
        fakeClass.answers.entries[item] = MonadAnswers::Entry{2, Entry(access)};
        fakeClass.answers.dataItems[item] = &end;
    }

    // A monad of the fake class configured under parent, with an id.
    Node* monad(Node* parent, const char16_t* name) {
        // The node is entered in the object index after it is configured, which gives it an id
        // from the counter that connections use too.
        Node* made = configureMonad(parent, name);
        subsystem->getObjectIndex().addNode(made);
        return made;
    }
    // The cast is unchecked, so the node must carry a Monad body, as those made by monad() do.
    static Monad& bodyOf(Node* node) { return *static_cast<Monad*>(node->getBody()); }

    // A connection of the monad at owner, made on its own (not through the monad's list).
    Connection& connect(const WendoURL& source, const WendoURL& sink, Node* owner) {
        // The vector holds pointers, so a returned reference stays valid when the vector grows or
        // another entry is erased. It dangles once its own entry is erased.
        connections.emplace_back(new Connection(*subsystem, source, sink, bodyOf(owner)));
        return *connections.back();
    }

    NodeObserver watch(const char16_t* path, Watcher& watcher) {
        return NewNodeObserver(*subsystem, WendoURL(path), watcher);
    }

    // The calls that change connections and the events of watchers and bodies, in order.
    std::vector<std::string> events() const {
        // Only these operations are reported, so other logged calls, such as the writes of pushed
        // values, do not disturb the expected lists. Calls logged under the name "monad" are
        // dropped further down, even when their operation is listed here.
        static const std::set<std::string> kept = {"connectOutput",   "connectInput", "disconnectOutput",
                                                   "disconnectInput", "removing",     "created",
                                                   "connecting",      "disconnected", "release"};
        std::vector<std::string> out;
        for (const testsupport::Call& c : calls.calls) {
            if (kept.count(c.op) != 0 && c.who != "monad") {
                out.push_back(c.who + "." + c.op);
            }
        }
        return out;
    }

    // What the first such call was given.
    const void* argumentOf(const std::string& who, const std::string& op) const {
        // The search stops at the first match. Null is also the answer when no such call was
        // logged, so a comparison with a real address fails in that case.
        for (const testsupport::Call& c : calls.calls) {
            if (c.who == who && c.op == op) {
                return c.argument;
            }
        }
        return nullptr;
    }

    // True when a value pushed at source reaches sink.
    static bool carries(End& source, End& sink, double value) {
        // Values received earlier are dropped first, so exactly one write with an equal value must
        // come from this push. If the push itself answers false, the sink is not looked at. The
        // pushed value stays in the sink's list afterwards, which matters to a test that counts
        // what arrived.
        sink.received.clear();
        return source.push(VarData(value), zu::vor::AbsTime(1)) && sink.received.size() == 1 &&
               sink.received[0].op == "write" && sink.received[0].value.compare(VarData(value)) == 0;
    }

    // The log is declared first because the fake class and the end points keep using it. Members
    // are destroyed in reverse order, so it also outlives them and the connections.
    CallLog calls;
    FakeMonadClass fakeClass{calls};
    FakeMonadLibrary library{fakeClass};
    End src{"src", calls};
    End sink{"sink", calls};
    End other{"other", calls};
    End sink2{"sink2", calls};
    Node* p = nullptr;
    Node* f = nullptr;
    std::vector<std::unique_ptr<Connection>> connections;
};

const WendoURL k_In = ItemPath(u"In");

// Four watchers surround the connection: on the sink item, on its monad, on the source item and on
// a path below the sink. The expected list has no entry from atMonad, and atSource hears only that
// its node was created, so the connection event goes neither up to the monad nor across to the
// source.
TEST_F(ConfiguredConnection, JoinsExistingEndsAfterTellingOnlyTheSinkPath) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Watcher atSink(calls, "atSink");
    Watcher atMonad(calls, "atMonad");
    Watcher atSource(calls, "atSource");
    Watcher below(calls, "below");
    NodeObserver o1 = watch(u"\\\\.\\P\\F\\Mon.In", atSink);
    NodeObserver o2 = watch(u"\\\\.\\P\\F\\Mon", atMonad);
    NodeObserver o3 = watch(u"\\\\.\\P\\F\\Src.Out", atSource);
    NodeObserver o4 = watch(u"\\\\.\\P\\F\\Mon.In.X", below);
    calls.clear();

    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);

    EXPECT_TRUE(c.isConnected());
    // The item nodes are made on the way (each tells its own path), then the sink path alone
    // hears of the connection, once, before the wiring joins the two.
    EXPECT_EQ((std::vector<std::string>{"atSource.created", "atSink.created", "atSink.connecting",
                                        "src.connectOutput", "sink.connectInput", "below.created"}),
              events());
    // The event carries the connection's sink item, not the connection, so an observer can tell
    // which connector is about to take the sink.
    EXPECT_EQ(&c.getSinkItem(), argumentOf("atSink", "connecting"));
    EXPECT_TRUE(carries(src, sink, 2.5));
}

// The source lies in a folder G that does not exist yet, so neither the folder nor the monad can
// be found when the connection is made.
TEST_F(ConfiguredConnection, WaitsForASourceMadeLater) {
    Node* mon = monad(f, u"Mon");
    Connection& c = connect(WendoURL(u"\\\\.\\P\\G\\Src.Out"), k_In, mon);
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(events().empty());
    // The lookups left no placeholder behind.
    EXPECT_EQ(nullptr, p->findChild(u"G"));

    Node* g = folder(p, u"G");
    // The folder alone is not enough: only a monad at G\Src can answer the item "Out".
    EXPECT_FALSE(c.isConnected());
    monad(g, u"Src");

    // Nobody called the connection: configuring the monad at the awaited path was enough to join
    // the ends.
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 7.0));
}

TEST_F(ConfiguredConnection, EndsThatOfferNoRecordLeaveItUnconnected) {
    Node* mon = monad(f, u"Mon");
    monad(f, u"Src");
    // A folder, a process, nothing configured, a remote variable without client plug-in, a
    // monad item the monad has no data item for.
    const WendoURL sources[] = {WendoURL(u"..\\F"), WendoURL(u"\\\\.\\P"), WendoURL(u"Missing"),
                                WendoURL(u"\\\\.\\Q\\T"), WendoURL(u"Src.None")};
    // Each unconnected connection stays in the fixture's list, so the later ones are tried while
    // the earlier ones still wait on the same sink.
    for (const WendoURL& source : sources) {
        SCOPED_TRACE(Text(source));
        Connection& c = connect(source, k_In, mon);
        EXPECT_FALSE(c.isConnected());
    }
    // A sink path that names the folder.
    Connection& toFolder = connect(WendoURL(u"Src.Out"), WendoURL(u"..\\..\\F"), mon);
    // The sink path starts at Mon: one step up is F, two steps up is P, so "..\..\F" is the folder
    // F. The source "..\F" above needs one step less because it starts at F.
    EXPECT_FALSE(toFolder.isConnected());
    // Not even a release was logged, so no attempt took up a data item and dropped it again.
    EXPECT_TRUE(events().empty());
}

TEST_F(ConfiguredConnection, RemovingTheSourceDisconnectsThenTellsTheSinkPathThenBothNodes) {
    Node* source = monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon.In", atSink);
    calls.clear();

    // Only the source goes; the connection and the sink's monad stay configured.
    source->eviscerate(false, false);

    EXPECT_FALSE(c.isConnected());
    // An item node's notifyDisconnected drops its unconnected record and with it the data item:
    // the source's first, then the sink's.
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "atSink.disconnected",
                                        "src.release", "sink.release"}),
              events());
    // The disconnection event carries the same sink item as the connection event, so an observer
    // can match the two.
    EXPECT_EQ(&c.getSinkItem(), argumentOf("atSink", "disconnected"));
    // No node stays for the source's item, and only the path holds the sink's.
    EXPECT_EQ(nullptr, f->findChild(u"Src"));
    EXPECT_FALSE(NodeHandle(mon->findChild(u"In")).exists());

    // It waits at the path: a new source there connects.
    monad(f, u"Src");
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 1.5));
}

TEST_F(ConfiguredConnection, RenamingTheSinkMonadWithARelativeSinkPathKeepsIt) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);
    calls.clear();

    // The sink path "In" starts at the monad itself, so its new name changes the full path but not
    // what the path leads to. The source is named beside the monad and is not affected either.
    mon->rename(u"Renamed");

    EXPECT_TRUE(c.isConnected());
    // An empty list rules out a quick disconnect and reconnect, which isConnected() alone would
    // not reveal.
    EXPECT_TRUE(events().empty());
    // The observed path is written in full, with the computer's name in place of "." and the item
    // as a last element: \\.\P\F\Renamed.In reads \\<computer>\P\F\Renamed\In.
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\P\\F\\Renamed\\In",
              Text(c.getSinkItem().getObserver().getPath()));
    EXPECT_TRUE(carries(src, sink, 1.0));
}

TEST_F(ConfiguredConnection, RenamingAnAbsolutelyNamedSourceDisconnectsItUntilRenamedBack) {
    Node* source = monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    const WendoURL configured(u"\\\\.\\P\\F\\Src.Out");
    Connection& c = connect(configured, k_In, mon);
    calls.clear();

    // An absolute source path names a place, not a node. After the rename nothing is configured at
    // \\.\P\F\Src, although the monad that fed the connection still exists.
    source->rename(u"Other");

    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "src.release",
                                        "sink.release"}),
              events());
    // It waits at the configured path, not at the renamed node.
    ObserverNodeRef waiting = subsystem->getObserverNode(configured, NodeHandle());
    EXPECT_TRUE(c.getSourceItem().getObserver().isObserving(waiting.get()));
    EXPECT_FALSE(carries(src, sink, 1.0));

    // The old name makes the configured path lead to the monad again, and the waiting connection
    // joins without being called.
    source->rename(u"Src");
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 3.0));
}

TEST_F(ConfiguredConnection, RelativeSourceFollowsItsFolderButNotALoneMove) {
    Node* source = monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Node* q = process(u"Q");
    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);
    calls.clear();

    // Source and owner move together. "Src.Out" is looked up beside Mon, and both are now in
    // \\.\Q\F, so the same two items stay joined and no event is logged.
    f->moveTo(q);
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(carries(src, sink, 4.0));

    // Now the source moves without the owner. The connection keeps looking beside Mon, at
    // \\.\Q\F\Src.Out, and does not follow the node to P.
    source->moveTo(p);
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "src.release",
                                        "sink.release"}),
              events());
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\Q\\F\\Src\\Out",
              Text(c.getSourceItem().getObserver().getPath()));

    // Back beside Mon, the source is at the awaited path again, so the connection joins by itself.
    source->moveTo(f);
    EXPECT_TRUE(c.isConnected());
}

// A relative source names what lies beside the monad: moved to another folder, the monad is fed
// from there, as it would be when its configuration is loaded again.
TEST_F(ConfiguredConnection, MovingTheOwningMonadResolvesARelativeSourceBesideItAgain) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Node* g = folder(p, u"G");
    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);
    ASSERT_TRUE(c.isConnected());
    calls.clear();

    // The sink item moves along with its monad, but the source now has to be found in G, which has
    // no Src yet. The one in F stays configured and must not feed the monad any longer.
    mon->moveTo(g);
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "src.release",
                                        "sink.release"}),
              events());
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\P\\G\\Src\\Out",
              Text(c.getSourceItem().getObserver().getPath()));
    // The context is the node that the relative source path starts from, and it must change
    // together with the owner's parent.
    EXPECT_EQ(g, c.getSourceItem().getContext().get());
    EXPECT_FALSE(carries(src, sink, 1.0));

    // Both Src monads share the one fake end point, so a carried value cannot tell which of them
    // feeds the sink. That is why the path and the context are checked above.
    monad(g, u"Src");
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 2.0));
}

// A sink takes one connection at a time. The second stays unconnected although both its ends
// exist, and a value pushed at its source does not arrive.
TEST_F(ConfiguredConnection, SecondConnectionToASinkConnectsWhenTheFirstIsDeleted) {
    monad(f, u"Src");
    monad(f, u"Other");
    Node* mon = monad(f, u"Mon");
    Connection& first = connect(WendoURL(u"Src.Out"), k_In, mon);
    Connection& second = connect(WendoURL(u"Other.Out2"), k_In, mon);
    EXPECT_TRUE(first.isConnected());
    EXPECT_FALSE(second.isConnected());
    EXPECT_TRUE(carries(src, sink, 1.0));
    EXPECT_FALSE(carries(other, sink, 2.0));

    // This deletes the first connection, so "first" must not be used from here on. "second" stays
    // valid because only its pointer moves within the vector. The freed sink is taken over during
    // the deletion.
    connections.erase(connections.begin());

    EXPECT_TRUE(second.isConnected());
    EXPECT_TRUE(carries(other, sink, 5.0));
    EXPECT_FALSE(carries(src, sink, 6.0));
}

// Unlike a sink, a source may serve several connections at once, and removing one must leave the
// other working.
TEST_F(ConfiguredConnection, OneSourceFeedsTwoSinksThroughASplitter) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Connection& first = connect(WendoURL(u"Src.Out"), k_In, mon);
    Connection& second = connect(WendoURL(u"Src.Out"), ItemPath(u"In2"), mon);
    ASSERT_TRUE(first.isConnected());
    ASSERT_TRUE(second.isConnected());
    // carries() clears only the sink it is given, so the second one is emptied by hand before its
    // values are counted.
    sink2.received.clear();
    EXPECT_TRUE(carries(src, sink, 9.0));
    EXPECT_EQ(1u, sink2.received.size());

    connections.erase(connections.begin());
    // The value 9.0 from the first push is still in the list and would hide whether the deleted
    // connection passes on another one.
    sink.received.clear();
    EXPECT_TRUE(carries(src, sink2, 10.0));
    EXPECT_TRUE(sink.received.empty());
}

TEST_F(ConfiguredConnection, DeletingAConnectedConnectionDisconnectsBeforeItsRegistrationsEnd) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon.In", atSink);
    ObserverNodeRef sinkPath = CountObserverNode(o.getObserverNode());
    connect(WendoURL(u"Src.Out"), k_In, mon);
    std::uint32_t registrationsWhenTold = 0;
    // The count is read inside the event, since the registration is gone by the time the deletion
    // returns. It starts at 0, so the check for 2 also fails if the event never comes.
    atSink.onDisconnected = [&] { registrationsWhenTold = sinkPath->getObserverCount(); };
    calls.clear();

    connections.clear();

    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "atSink.disconnected",
                                        "src.release", "sink.release"}),
              events());
    // Two registrations are the watcher and the connection's sink item, so the connection is still
    // registered when the path is told. Afterwards only the watcher is left.
    EXPECT_EQ(2u, registrationsWhenTold);
    EXPECT_EQ(1u, sinkPath->getObserverCount());
}

TEST_F(ConfiguredConnection, AnObserverLettingGoOfTheSinkWhileConnectingLeavesNoStaleRecord) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    NodeHandle in = subsystem->getNode(WendoURL(u"\\\\.\\P\\F\\Mon.In"), NodeHandle());
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon.In", atSink);
    // As an on-demand connection giving way does: the sink is told a connection left it, and
    // its unconnected record goes.
    atSink.onConnecting = [&] { in->notifyDisconnected(); };

    // The event runs before the ends are joined, and the action drops the sink's record in the
    // middle of it. The join therefore has to work with a record that is still held after the
    // event, not with one taken before it.
    Connection& c = connect(WendoURL(u"Src.Out"), k_In, mon);

    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 8.0));
    const std::vector<std::string> names = calls.names();
    // The single release belongs to the record dropped inside the event. A second one would mean
    // that the data item now in use had been let go too.
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "sink.release"));
}

// ---- The monad's list of configured connections.

TEST_F(ConfiguredConnection, MonadsConnectionIdsComeFromTheCounterSharedWithNodes) {
    // With Mon at id n, the first connection gets n+1, the node Next n+2 and the second connection
    // n+3. An id therefore names either a node or a connection, never both.
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    const std::uint32_t first = bodyOf(mon).addConnection(WendoURL(u"Src.Out"), k_In);
    Node* next = monad(f, u"Next");
    const std::uint32_t second = bodyOf(mon).addConnection(WendoURL(u"Other.Out2"), ItemPath(u"In2"));

    EXPECT_EQ(mon->getObjectId() + 1, first);
    EXPECT_EQ(first + 1, next->getObjectId());
    EXPECT_EQ(next->getObjectId() + 1, second);
    EXPECT_EQ(&bodyOf(mon), subsystem->getObjectIndex().findConnectionOwner(first));
    EXPECT_EQ(&bodyOf(mon), subsystem->getObjectIndex().findConnectionOwner(second));
    ASSERT_EQ(2u, bodyOf(mon).getConnections().size());
    EXPECT_TRUE(bodyOf(mon).getConnections().at(first)->isConnected());
    // Nothing named Other is configured, yet the connection has its entry, its id and its owner in
    // the index. Being listed does not depend on being connected.
    EXPECT_FALSE(bodyOf(mon).getConnections().at(second)->isConnected());
    EXPECT_TRUE(carries(src, sink, 1.0));
}

TEST_F(ConfiguredConnection, MonadRemovesByIdOrByPathsTheLowestIdFirst) {
    monad(f, u"Src");
    monad(f, u"Other");
    Node* mon = monad(f, u"Mon");
    Monad& body = bodyOf(mon);
    const std::uint32_t a = body.addConnection(WendoURL(u"Src.Out"), k_In);
    const std::uint32_t b = body.addConnection(WendoURL(u"Src.Out"), k_In);
    const std::uint32_t c = body.addConnection(WendoURL(u"Other.Out2"), ItemPath(u"In2"));
    // a and b name the same source and sink. The one made first holds the sink, and b waits for
    // it.
    ASSERT_TRUE(body.getConnections().at(a)->isConnected());
    ASSERT_FALSE(body.getConnections().at(b)->isConnected());
    const ObjectIndex& index = subsystem->getObjectIndex();

    // Unknown ones change nothing.
    EXPECT_THROW(body.removeConnection(c + 100), zu::vor::exception::NotFound);
    // Source and sink must match as a pair: Other.Out2 is configured, but with In2. The next check
    // shows that paths are compared as they were configured, because the absolute path leads to
    // the same item as "Src.Out" and still matches nothing.
    EXPECT_THROW(body.removeConnection(WendoURL(u"Other.Out2"), k_In), zu::vor::exception::NotFound);
    EXPECT_THROW(body.removeConnection(WendoURL(u"\\\\.\\P\\F\\Src.Out"), k_In),
                 zu::vor::exception::NotFound);
    EXPECT_EQ(3u, body.getConnections().size());
    EXPECT_TRUE(carries(src, sink, 1.0));

    // Of two equal pairs the lower id goes; the other takes over the freed sink.
    body.removeConnection(WendoURL(u"Src.Out"), k_In);
    EXPECT_EQ(0u, body.getConnections().count(a));
    EXPECT_EQ(nullptr, index.findConnectionOwner(a));
    EXPECT_TRUE(body.getConnections().at(b)->isConnected());
    EXPECT_TRUE(carries(src, sink, 2.0));

    body.removeConnection(c);
    EXPECT_EQ(0u, body.getConnections().count(c));
    EXPECT_EQ(nullptr, index.findConnectionOwner(c));
    EXPECT_EQ(&body, index.findConnectionOwner(b));
    // A removed id stays unknown, so removing it a second time throws and leaves b in place.
    EXPECT_THROW(body.removeConnection(c), zu::vor::exception::NotFound);
    EXPECT_EQ(1u, body.getConnections().size());
}

// The owner holds connections whose ends all belong to other monads, so they are ended by the
// removal of their owner and not by the loss of an end.
TEST_F(ConfiguredConnection, RemovingTheMonadDeletesItsConnectionsInIdOrderAndForgetsTheirIds) {
    monad(f, u"Src");
    monad(f, u"Other");
    monad(f, u"Mon");
    Node* owner = monad(f, u"Owner");
    // This sink path starts at Owner: one step up is F, and from there it leads to Mon.In2.
    const std::uint32_t a = bodyOf(owner).addConnection(WendoURL(u"Other.Out2"), WendoURL(u"..\\Mon.In2"));
    const std::uint32_t b =
        bodyOf(owner).addConnection(WendoURL(u"Src.Out"), WendoURL(u"\\\\.\\P\\F\\Mon.In"));
    ASSERT_TRUE(bodyOf(owner).getConnections().at(a)->isConnected());
    ASSERT_TRUE(bodyOf(owner).getConnections().at(b)->isConnected());
    calls.clear();

    owner->eviscerate(false, false);

    // The connection with the lower id is taken apart completely, releases included, before the
    // next one is touched.
    EXPECT_EQ((std::vector<std::string>{"other.disconnectOutput", "sink2.disconnectInput", "other.release",
                                        "sink2.release", "src.disconnectOutput", "sink.disconnectInput",
                                        "src.release", "sink.release"}),
              events());
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(a));
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(b));
}

// Here the owner is also the sink's monad, so removing it takes away an end and the connection
// itself. The wiring must still be undone only once.
TEST_F(ConfiguredConnection, RemovingTheSinkMonadTakesItsItemOffFirstThenItsConnections) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    const std::uint32_t id = bodyOf(mon).addConnection(WendoURL(u"Src.Out"), k_In);
    ASSERT_TRUE(bodyOf(mon).getConnections().at(id)->isConnected());
    calls.clear();

    mon->eviscerate(false, false);

    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "src.release",
                                        "sink.release"}),
              events());
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(id));
    EXPECT_EQ(nullptr, f->findChild(u"Mon"));
    // The fake end point outlives the wiring. Its push answers false because nothing is connected
    // to it any more.
    EXPECT_FALSE(src.push(VarData(1.0), zu::vor::AbsTime(1)));
}

TEST_F(ConfiguredConnection, AConnectionWhoseMakingThrowsLeavesNoEntryAndNoId) {
    monad(f, u"Src");
    Node* mon = monad(f, u"Mon");
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon.In", atSink);
    // The exception comes out of the connection event, before the wiring joins the ends. The
    // watcher clears this action before running it, so it throws once and the second addConnection
    // below succeeds.
    atSink.onConnecting = [] { throw std::runtime_error("refused"); };
    // The next id is noted beforehand because the failing call returns none, and the index is then
    // asked about exactly that id.
    const std::uint32_t next = subsystem->getObjectIndex().getNextId();

    EXPECT_THROW(bodyOf(mon).addConnection(WendoURL(u"Src.Out"), k_In), std::runtime_error);

    EXPECT_TRUE(bodyOf(mon).getConnections().empty());
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(next));
    // Only the watcher is left on the sink path.
    EXPECT_EQ(1u, o.getObserverNode()->getObserverCount());
    // The id is spent: the next one follows it.
    EXPECT_EQ(next + 1, bodyOf(mon).addConnection(WendoURL(u"Src.Out"), k_In));
    // The failed attempt left nothing that occupies the sink, so the same pair can be connected at
    // once.
    EXPECT_TRUE(carries(src, sink, 1.0));
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
