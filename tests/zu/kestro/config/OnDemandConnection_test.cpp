// On-demand connections over the real tree and wiring: the slave's monads are of a fake class
// registered as "Tag" in place of the built-in one, each answering the same fake end point as its
// data item; the user's item is another fake end point. Every wiring call and path event is
// written into one call log.
#include "zu/kestro/config/OnDemandConnection.h"

#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoaderTest.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/WendoURL.h"

#include "ConnectionWatcher.h"
#include "FakeMonads.h"
#include "QuietSubsystem.h"
#include "TreeFixture.h"
#include "support/VirtualSlot.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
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

// The user's record: both sides, both timed.
constexpr sig::StreamFlags k_UserFlags =
    sig::k_FlagInput | sig::k_FlagOutput | sig::k_FlagTimedInput | sig::k_FlagTimedOutput;
// What both fake classes answer for themselves: an item that can be driven and read, with times,
// so it can serve either direction of the wiring asked for with k_UserFlags.
constexpr std::uint32_t k_BothTimed =
    BrowseItem::k_AccessSink | BrowseItem::k_AccessSource | BrowseItem::k_AccessTimed;
// The context used unless a test gives another: a place under P where no node is configured. Tests
// that leave it alone give an absolute slave path, which makes the context irrelevant to where the
// slave is looked up.
const char16_t k_Context[] = u"\\\\.\\P\\User";

// A connection is given up through its own release(), so the owning pointers must call that
// instead of delete. It is release() that unwires the items and drops the observers.
struct Releasing {
    void operator()(IConnection* connection) const { connection->release(); }
};
using ConnectionPtr = std::unique_ptr<IConnection, Releasing>;

// The tree has the process P. Monads of "Tag" answer the end point "slave" for themselves;
// monads of "Fake" answer "src" for their item "Out" and "other" for themselves.
class OnDemand : public TreeTest {
protected:
    // The base comes first because it makes the subsystem used on the next lines. The answers are
    // filled in before a test configures a monad or makes a connection.
    void SetUp() override {
        TreeTest::SetUp();
        AddFakeClass(*subsystem, library);
        // Temporary tags made by a connection come from this class as well as the configured ones.
        // That is why the tests can count what was made through tagClass.monads.
        MonadLoaderTestAccess::replaceClass(*subsystem->getMonadLoader(), u"Tag", &tagClass);
        tagClass.answers.entries[""] = MonadAnswers::Entry{2, Entry(k_BothTimed)};
        tagClass.answers.dataItems[""] = &slave;
        fakeClass.answers.entries["Out"] =
            MonadAnswers::Entry{2, Entry(BrowseItem::k_AccessSource | BrowseItem::k_AccessTimed)};
        fakeClass.answers.dataItems["Out"] = &src;
        fakeClass.answers.entries[""] = MonadAnswers::Entry{2, Entry(k_BothTimed)};
        fakeClass.answers.dataItems[""] = &other;
        p = process(u"P");
    }

    // Connections are released before the base takes its fixture down, because releasing one
    // unwires end points and leaves nodes of the tree. Left to the destructor, the vector would be
    // emptied only after TreeTest::TearDown had run.
    void TearDown() override {
        connections.clear();
        TreeTest::TearDown();
    }

    // Makes a connection that the fixture owns. The returned reference outlives growth of the
    // vector, since the vector holds pointers, but ends at connections.clear(). A null item stands
    // for user. The cast holds for slaves on this computer, which is all that the fixture's tests
    // ask for.
    OnDemandConnection& make(const char16_t* slavePath, bool createsTag = false,
                             const char16_t* context = k_Context, End* item = nullptr) {
        connections.emplace_back(subsystem->newConnection(item != nullptr ? item : &user, k_StreamVarData,
                                                          k_UserFlags, WendoURL(slavePath), WendoURL(context),
                                                          createsTag));
        return static_cast<OnDemandConnection&>(*connections.back());
    }

    // A configured monad of the class under parent, owned by type 400.
    Node* monad(Node* parent, const char16_t* name, const char16_t* className = u"Tag") {
        return configureMonad(parent, name, className);
    }

    // The observer is returned by value and the watcher is passed by reference, so both must be
    // kept by the test for as long as it wants the events.
    NodeObserver watch(const char16_t* path, Watcher& watcher) {
        return NewNodeObserver(*subsystem, WendoURL(path), watcher);
    }

    // The wiring calls and path events, in order; data-item releases left out.
    std::vector<std::string> events() const {
        // An entry must pass two filters: its operation is in this set, and it does not come from
        // the fake monads or their class, which write into the same log. What is left is joined as
        // who.op, for example "slave.connectInput".
        static const std::set<std::string> kept = {"connectOutput",
                                                   "connectInput",
                                                   "connectRequestOutput",
                                                   "connectRequestInput",
                                                   "disconnectOutput",
                                                   "disconnectInput",
                                                   "removing",
                                                   "created",
                                                   "connecting",
                                                   "disconnected"};
        std::vector<std::string> out;
        for (const testsupport::Call& c : calls.calls) {
            if (kept.count(c.op) != 0 && c.who != "monad" && c.who != "class") {
                out.push_back(c.who + "." + c.op);
            }
        }
        return out;
    }

    // True when a value pushed at from reaches to.
    static bool carries(End& from, End& to, double value) {
        // Values from earlier pushes are dropped first, so the size test counts this push alone.
        // Exactly one arrival is required: an item wired twice would deliver two and give false,
        // as would a refused push or a value that went to another end point.
        to.received.clear();
        return from.push(VarData(value), zu::vor::AbsTime(1)) && to.received.size() == 1 &&
               to.received[0].value.compare(VarData(value)) == 0;
    }

    // Observers give paths with the real computer name where the tests write a dot. The expected
    // text is therefore built at run time: machine("\\P\\S") is two backslashes, that name, then
    // \P\S.
    std::string machine(const std::string& rest) const {
        return "\\\\" + Text(subsystem->getComputerNode()->getName()) + rest;
    }

    // Declared before the classes and end points because they all take a reference to it. Members
    // are built in this order and destroyed in reverse, so the log outlives everything that writes
    // to it. The library likewise follows the class it is given.
    CallLog calls;
    FakeMonadClass tagClass{calls};
    FakeMonadClass fakeClass{calls};
    FakeMonadLibrary library{fakeClass};
    End user{"user", calls};
    End user2{"user2", calls};
    End slave{"slave", calls};
    End src{"src", calls};
    End other{"other", calls};
    // Set in SetUp and owned by the tree, not by the fixture.
    Node* p = nullptr;
    std::vector<ConnectionPtr> connections;
};

// Starts with P alone in the tree, so one connectOutput() has to make A, B and T and then wire T.
// The log is cleared after the connection is made to leave only what that call causes.
TEST_F(OnDemand, ConnectOutputMakesAMissingSlaveATemporaryTagInTemporaryFolders) {
    OnDemandConnection& c = make(u"\\\\.\\P\\A\\B\\T", true);
    calls.clear();

    EXPECT_TRUE(c.connectOutput());

    // Both levels of the path are checked, not just the nearest one. The made nodes carry
    // configuration type 200, which tells them from the monads configured by the fixture under
    // type 400.
    for (const char16_t* name : {u"\\\\.\\P\\A", u"\\\\.\\P\\A\\B"}) {
        SCOPED_TRACE(Text(zu::vor::WideString(name)));
        NodeHandle folder = resolve(name);
        ASSERT_TRUE(Node::IsFolder(folder.get()));
        EXPECT_TRUE(static_cast<Folder*>(folder->getBody())->isTemporary());
        EXPECT_EQ(200u, folder->getConfigType());
    }
    NodeHandle t = resolve(u"\\\\.\\P\\A\\B\\T");
    ASSERT_TRUE(Node::IsMonad(t.get()));
    const Monad& body = *static_cast<Monad*>(t->getBody());
    EXPECT_TRUE(body.isTemporary());
    EXPECT_EQ("Tag", Text(body.getClassName()));
    EXPECT_EQ(200u, t->getConfigType());
    EXPECT_EQ(0u, t->getObjectId());
    // Not a class monad, no saved state, exactly the two attributes keyed by numbers.
    EXPECT_EQ(1u, tagClass.monads.size());
    // The log was emptied just before the call, so this being its first entry shows that the monad
    // is made before any wiring is done.
    EXPECT_EQ("class.newMonad", calls.names().front());
    EXPECT_EQ(VarData::k_Null, tagClass.lastState.getTypeCode());
    const VarData& attributes = tagClass.lastAttributes;
    // Looking up the two keys would not reveal a third attribute, so the entries are counted too.
    int count = 0;
    for (VarData::DictionaryIterator it = attributes.begin(); it != attributes.end(); it.next()) {
        ++count;
    }
    EXPECT_EQ(2, count);
    // Value and type code are compared separately: an equal value held under another type would be
    // caught by the second check.
    EXPECT_EQ(0, attributes.lookup(VarData(10.0)).compare(VarData(2.0)));
    EXPECT_EQ(VarData(2.0).getTypeCode(), attributes.lookup(VarData(10.0)).getTypeCode());
    EXPECT_EQ(0, attributes.lookup(VarData(115.0)).compare(VarData(true)));
    EXPECT_EQ(VarData::k_Bool, attributes.lookup(VarData(115.0)).getTypeCode());

    EXPECT_TRUE(carries(user, slave, 1.5));
    EXPECT_TRUE(c.isOutputWanted());

    // A second call finds the sink there: false, nothing touched.
    calls.clear();
    EXPECT_FALSE(c.connectOutput());
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_EQ(1u, tagClass.monads.size());
    // The refused second call must also leave the existing wiring as it was, so a new value still
    // gets through once.
    EXPECT_TRUE(carries(user, slave, 2.5));
}

// The failed call leaves a wish behind, and that wish is what wires the tag when somebody else
// configures it.
TEST_F(OnDemand, WithoutCreationNothingIsMadeAndATagMadeLaterIsWiredWhenCreated) {
    OnDemandConnection& c = make(u"\\\\.\\P\\A\\T");
    // Taken after the connection exists, so whatever it holds while waiting at the path is already
    // counted. The later comparison then shows only what connectOutput() adds, which must be
    // nothing.
    const int nodes = LiveTreeNodes();
    const int observers = LiveObserverNodes();

    EXPECT_FALSE(c.connectOutput());

    EXPECT_TRUE(c.isOutputWanted());
    EXPECT_EQ(nodes, LiveTreeNodes());
    EXPECT_EQ(observers, LiveObserverNodes());
    EXPECT_EQ(nullptr, p->findChild(u"A"));
    EXPECT_TRUE(tagClass.monads.empty());

    // Nothing is called on the connection between here and the push: configuring T is enough to
    // get it wired.
    monad(folder(p, u"A"), u"T");
    EXPECT_TRUE(carries(user, slave, 3.0));
}

// Creation is switched on in both cases, and still nothing is made. The first path has no process
// to put a tag in; the second leads to a folder that somebody configured, which must not be
// replaced.
TEST_F(OnDemand, NoProcessAboveOrAConfiguredBodyIsNeverMadeIntoATag) {
    Node* f = folder(p, u"F");
    const char16_t* paths[] = {u"\\\\.\\Nowhere\\T", u"\\\\.\\P\\F"};
    for (const char16_t* path : paths) {
        SCOPED_TRACE(Text(zu::vor::WideString(path)));
        OnDemandConnection& c = make(path, true);
        EXPECT_FALSE(c.connectOutput());
        // The input is tried as well, since either direction could lead to making the slave.
        EXPECT_FALSE(c.connectInput());
    }
    EXPECT_TRUE(tagClass.monads.empty());
    // The folder must survive unchanged: still a folder, and not turned into a temporary one.
    EXPECT_TRUE(Node::IsFolder(f));
    EXPECT_FALSE(static_cast<Folder*>(f->getBody())->isTemporary());
}

// The input is wanted while creation is off, so the first call fails and leaves the wish.
// Switching creation on must act on that wish by itself, without another connectInput().
TEST_F(OnDemand, TurningCreationOnWithAWishMakesTheSlaveAtOnce) {
    OnDemandConnection& c = make(u"\\\\.\\P\\A\\T");
    EXPECT_FALSE(c.connectInput());
    c.createTag(true);
    ASSERT_EQ(1u, tagClass.monads.size());
    EXPECT_TRUE(carries(slave, user, 4.0));
}

// A request output is the weaker kind: it drives the slave only as long as nothing else does. Here
// the rival is a connection configured on the tag itself, and the request must return when that is
// removed.
TEST_F(OnDemand, RequestOutputGivesWayToAConfiguredConnectionAndComesBack) {
    Node* f = folder(p, u"F");
    monad(f, u"Src", u"Fake");
    Node* t = monad(f, u"T");
    OnDemandConnection& c = make(u"\\\\.\\P\\F\\T");
    ASSERT_TRUE(c.connectRequestOutput());
    EXPECT_TRUE(carries(user, slave, 1.0));

    // The relative source path is found beside T in folder F: the item "Out" of the monad Src,
    // which answers the end point src. The id is kept because removal needs it.
    const std::uint32_t id =
        static_cast<Monad*>(t->getBody())->addConnection(WendoURL(u"Src.Out"), WendoURL());

    EXPECT_TRUE(c.isRequestOutputWanted());
    // The wish is still on record, but a value from user no longer arrives, while one from src
    // does. The slave has one driver at a time.
    EXPECT_FALSE(carries(user, slave, 2.0));
    EXPECT_TRUE(carries(src, slave, 3.0));

    static_cast<Monad*>(t->getBody())->removeConnection(id);

    // No call was made on the on-demand connection since the removal, so the return comes from its
    // own watching of the slave.
    EXPECT_TRUE(carries(user, slave, 4.0));
    EXPECT_FALSE(carries(src, slave, 5.0));
}

// Two connections to the same slave, from different users. The one asking for full output wins
// over the one that asked for request output, even though it came second.
TEST_F(OnDemand, RequestOutputGivesWayToAnotherConnectionsFullOutput) {
    monad(p, u"T");
    OnDemandConnection& yielding = make(u"\\\\.\\P\\T");
    OnDemandConnection& full = make(u"\\\\.\\P\\T", false, k_Context, &user2);
    ASSERT_TRUE(yielding.connectRequestOutput());
    // The wiring of the first connection is left out of the log, so the four events below are the
    // whole changeover.
    calls.clear();

    EXPECT_TRUE(full.connectOutput());

    // The request hop goes before the full one is made.
    EXPECT_EQ((std::vector<std::string>{"user.disconnectOutput", "slave.disconnectInput",
                                        "user2.connectOutput", "slave.connectInput"}),
              events());
    EXPECT_TRUE(carries(user2, slave, 1.0));
    EXPECT_FALSE(carries(user, slave, 2.0));
    // A request output wanted while the full one is there waits too.
    EXPECT_FALSE(yielding.connectRequestOutput());

    // Giving up the full output frees the slave, and the waiting request output is wired within
    // this call.
    full.disconnectOutput();

    EXPECT_TRUE(carries(user, slave, 3.0));
    EXPECT_FALSE(carries(user2, slave, 4.0));
    // The two wishes end differently: being pushed aside keeps the wish, whereas
    // disconnectOutput() withdraws it.
    EXPECT_TRUE(yielding.isRequestOutputWanted());
    EXPECT_FALSE(full.isOutputWanted());
}

// Runs the same removal twice, first with creation off and then on. The unwiring is the same in
// both; what differs is whether a new slave appears at the path afterwards.
TEST_F(OnDemand, RemovingTheSlaveUnwiresBothWaysAndWithCreationItComesBack) {
    for (bool creates : {false, true}) {
        SCOPED_TRACE(creates);
        Node* t = monad(p, u"T");
        OnDemandConnection& c = make(u"\\\\.\\P\\T", creates);
        ASSERT_TRUE(c.connectInput());
        ASSERT_TRUE(c.connectOutput());
        // The class keeps its list of monads across both passes, so the expected number is taken
        // relative to this one.
        const std::size_t made = tagClass.monads.size();
        calls.clear();

        t->eviscerate(false, false);

        const std::vector<std::string> seen = events();
        // Stops the test before the iterator arithmetic below, which would run past the end if
        // fewer than four events were seen. More than four are allowed here because a slave that
        // comes back is wired again.
        ASSERT_LE(4u, seen.size());
        EXPECT_EQ((std::vector<std::string>{"slave.disconnectOutput", "user.disconnectInput",
                                            "user.disconnectOutput", "slave.disconnectInput"}),
                  std::vector<std::string>(seen.begin(), seen.begin() + 4));
        // Losing the slave does not cancel what was asked for. These wishes are what bring the
        // wiring back in the pass with creation.
        EXPECT_TRUE(c.isInputWanted());
        EXPECT_TRUE(c.isOutputWanted());
        NodeHandle now = resolve(u"\\\\.\\P\\T");
        if (creates) {
            // Back at once as a temporary tag, wired again both ways.
            ASSERT_EQ(made + 1, tagClass.monads.size());
            ASSERT_TRUE(Node::IsMonad(now.get()));
            EXPECT_TRUE(static_cast<Monad*>(now->getBody())->isTemporary());
            EXPECT_TRUE(carries(user, slave, 1.0));
            EXPECT_TRUE(carries(slave, user, 2.0));
        } else {
            // Without creation the four unwirings are all that happens, and the path resolves to a
            // node with a null body.
            EXPECT_EQ(4u, seen.size());
            EXPECT_FALSE(c.getConnectionInfo().isConnected());
            EXPECT_TRUE(Node::IsNullBody(now.get()));
        }
        // The connection and the handle both go before the check. Nothing may then be left at T,
        // not even the temporary tag, so the second pass can configure the name again.
        connections.clear();
        now.reset();
        EXPECT_EQ(nullptr, p->findChild(u"T"));
    }
}

// There is an S in P and another in F, and the user's monad is in F, so the name alone must lead
// to the second. Both are of class "Tag" and answer the same end point, so it is the observer's
// path that tells them apart.
TEST_F(OnDemand, AOneNameSlavePathIsInTheTagsFolderAndFollowsTheFolder) {
    Node* f = folder(p, u"F");
    Node* q = process(u"Q");
    monad(f, u"User", u"Fake");
    monad(p, u"S");
    Node* s = monad(f, u"S");
    OnDemandConnection& c = make(u"S", false, u"\\\\.\\P\\F\\User");
    // A monad's context is its parent.
    EXPECT_EQ(f, c.getSlaveContext().get());
    EXPECT_NE(nullptr, c.getContextObserver());
    ASSERT_TRUE(c.connectOutput());
    EXPECT_EQ(machine("\\P\\F\\S"), Text(c.getObserver().getPath()));

    // Moving the folder takes the user's monad and the slave along together, so they stay beside
    // each other and the wiring must hold under the new path.
    f->moveTo(q);

    EXPECT_EQ(machine("\\Q\\F\\S"), Text(c.getObserver().getPath()));
    EXPECT_TRUE(carries(user, slave, 1.0));

    // The slave moved on its own is no longer at the slave path: let go, waiting there.
    s->moveTo(q);
    EXPECT_FALSE(carries(user, slave, 2.0));
    EXPECT_EQ(machine("\\Q\\F\\S"), Text(c.getObserver().getPath()));
    // Coming back to the awaited path is enough to be wired again, with no new call on the
    // connection.
    s->moveTo(f);
    EXPECT_TRUE(carries(user, slave, 3.0));
}

// Asking about the slave must not create it, even though creation is on. The connection still
// answers each question, with false, 4 and 0, while the tree keeps its size.
TEST_F(OnDemand, AMissingSlaveDoesNotExistAndIsNotMade) {
    OnDemandConnection& c = make(u"\\\\.\\P\\A\\T", true);
    const int nodes = LiveTreeNodes();

    EXPECT_FALSE(c.doesSlaveExist());
    EXPECT_EQ(4u, c.getSlaveOutputStreamTypes());
    EXPECT_EQ(0u, c.getSlaveStreamProperties());
    EXPECT_EQ(nodes, LiveTreeNodes());
    EXPECT_TRUE(tagClass.monads.empty());

    // The slave's own entry is changed to doubles before the tag is made, so the answer further
    // down can be traced to the slave.
    tagClass.answers.entries[""].item.dataType = k_StreamDouble;
    monad(folder(p, u"A"), u"T");
    EXPECT_TRUE(c.doesSlaveExist());
    EXPECT_EQ(static_cast<std::uint32_t>(k_StreamDouble), c.getSlaveOutputStreamTypes());
    NodeHandle t = resolve(u"\\\\.\\P\\A\\T");
    // The slave's connection record serves as the reference for the properties. The last check
    // rules out that the two agree merely because both are zero.
    sig::ConnectionInfo* record = nullptr;
    ASSERT_EQ(NodeBody::k_StatusDone, t->getBody()->getConnectionInfo(record));
    EXPECT_EQ(record->streamInfo.flags, c.getSlaveStreamProperties());
    EXPECT_NE(0u, c.getSlaveStreamProperties());
}

// Neither F nor User exists at first, so the connection must wait on the context as well as on the
// slave. Each change of the context can give the slave another path, and the wish from the failed
// connectOutput() has to survive all of them.
TEST_F(OnDemand, APlaceholderContextIsFollowedUntilItsMonadDecidesTheSlave) {
    OnDemandConnection& c = make(u"S", false, u"\\\\.\\P\\F\\User");
    ASSERT_NE(nullptr, c.getContextObserver());
    EXPECT_EQ(machine("\\P\\F\\User"), Text(c.getContextObserver()->getObserver().getPath()));
    // A placeholder context is its own node.
    EXPECT_EQ(machine("\\P\\F\\User\\S"), Text(c.getObserver().getPath()));
    EXPECT_FALSE(c.connectOutput());

    Node* f = folder(p, u"F");
    // Once User is a monad, its parent takes over as the context. The awaited slave path changes
    // from \P\F\User\S to \P\F\S, where S is then configured and wired.
    Node* userNode = monad(f, u"User", u"Fake");
    EXPECT_EQ(f, c.getSlaveContext().get());
    EXPECT_EQ(machine("\\P\\F\\S"), Text(c.getObserver().getPath()));
    monad(f, u"S");
    EXPECT_TRUE(carries(user, slave, 1.0));

    // Renamed, the context keeps its folder; moved to another folder, the slave is there.
    userNode->rename(u"Renamed");
    EXPECT_EQ(machine("\\P\\F\\Renamed"), Text(c.getContextObserver()->getObserver().getPath()));
    EXPECT_TRUE(carries(user, slave, 2.0));

    Node* g = folder(p, u"G");
    // This S is of class "Fake" and answers the end point other. The pushes at the end can thus
    // tell that the wiring went over to the S in G instead of staying with the one in F.
    monad(g, u"S", u"Fake");
    userNode->moveTo(g);
    EXPECT_EQ(g, c.getSlaveContext().get());
    EXPECT_EQ(machine("\\P\\G\\S"), Text(c.getObserver().getPath()));
    EXPECT_FALSE(carries(user, slave, 3.0));
    EXPECT_TRUE(carries(user, other, 4.0));
}

// A context observer is needed where the slave path depends on a context that may change. An
// absolute slave path does not depend on it, and a process serves as the context itself.
TEST_F(OnDemand, AProcessContextOrAnAbsoluteSlavePathIsNotFollowed) {
    EXPECT_EQ(nullptr, make(u"S", false, u"\\\\.\\P").getContextObserver());
    EXPECT_EQ(nullptr, make(u"\\\\.\\P\\S", false, u"\\\\.\\P\\F\\User").getContextObserver());
    // One leading backslash starts at the context's process: the slave is S in P, not S beside
    // User. The context still decides which process that is, so it is followed.
    OnDemandConnection& rooted = make(u"\\S", false, u"\\\\.\\P\\F\\User");
    EXPECT_NE(nullptr, rooted.getContextObserver());
    EXPECT_EQ(machine("\\P\\S"), Text(rooted.getObserver().getPath()));
}

// Checks that a release takes back everything the connection added: wiring, observer registrations
// and nodes. The slave path is relative, so a context observer has to go too.
TEST_F(OnDemand, ReleaseUnwiresAnnouncesTheFullOutputAndLeavesNothing) {
    Node* f = folder(p, u"F");
    monad(f, u"User", u"Fake");
    monad(f, u"S");
    Watcher atSlave(calls, "atSlave");
    NodeObserver o = watch(u"\\\\.\\P\\F\\S", atSlave);
    // The counts are taken with the test's own observer in place and before the connection is
    // made, so equality at the end means that the connection left nothing behind.
    const int nodes = LiveTreeNodes();
    const int observers = LiveObserverNodes();
    const int wiring = sig::LiveWiringNodes();
    const std::uint32_t registrations = o.getObserverNode()->getObserverCount();

    // Kept as a plain pointer instead of in the fixture's vector, because the test releases it
    // itself and must do so exactly once.
    IConnection* c = subsystem->newConnection(&user, k_StreamVarData, k_UserFlags, WendoURL(u"S"),
                                              WendoURL(u"\\\\.\\P\\F\\User"), true);
    ASSERT_NE(nullptr, static_cast<OnDemandConnection*>(c)->getContextObserver());
    // The observers are told the connection as a NodeObserverRx. An object with several bases can
    // have a different address for each, so the cast to that base comes before the address is
    // reduced to void.
    const void* connector = static_cast<const NodeObserverRx*>(static_cast<OnDemandConnection*>(c));
    ASSERT_TRUE(c->connectInput());
    ASSERT_TRUE(c->connectOutput());
    EXPECT_EQ(registrations + 1, o.getObserverNode()->getObserverCount());
    calls.clear();

    c->release();

    // The input is unwired before the output, and in each the end giving values is let go first.
    // The other observers at the slave hear of it last, when the wiring is already gone.
    EXPECT_EQ(
        (std::vector<std::string>{"slave.disconnectOutput", "user.disconnectInput", "user.disconnectOutput",
                                  "slave.disconnectInput", "atSlave.disconnected"}),
        events());
    // events() drops the arguments, so the one of the announcement is looked up in the full log.
    for (const testsupport::Call& call : calls.calls) {
        if (call.op == "disconnected") {
            EXPECT_EQ(connector, call.argument);
        }
    }
    EXPECT_EQ(registrations, o.getObserverNode()->getObserverCount());
    EXPECT_EQ(nodes, LiveTreeNodes());
    EXPECT_EQ(observers, LiveObserverNodes());
    EXPECT_EQ(wiring, sig::LiveWiringNodes());
}

// The counterpart of the test above: a watcher sits at the slave here too, but giving up a request
// output tells it nothing. The two unwirings are the whole log.
TEST_F(OnDemand, ARequestOutputIsNotAnnouncedWhenReleased) {
    monad(p, u"T");
    Watcher atSlave(calls, "atSlave");
    NodeObserver o = watch(u"\\\\.\\P\\T", atSlave);
    OnDemandConnection& c = make(u"\\\\.\\P\\T");
    ASSERT_TRUE(c.connectRequestOutput());
    calls.clear();

    connections.clear();

    EXPECT_EQ((std::vector<std::string>{"user.disconnectOutput", "slave.disconnectInput"}), events());
}

// A context must name its computer. Both forms without one are refused, the plain relative path
// and the one that starts at a process root.
TEST_F(OnDemand, ARelativeContextPathIsRefusedLeavingNothing) {
    const int nodes = LiveTreeNodes();
    const int observers = LiveObserverNodes();
    for (const char16_t* context : {u"F\\User", u"\\F\\User"}) {
        SCOPED_TRACE(Text(zu::vor::WideString(context)));
        try {
            subsystem->newConnection(&user, k_StreamVarData, k_UserFlags, WendoURL(u"S"), WendoURL(context),
                                     true);
            ADD_FAILURE() << "accepted";
        } catch (const zu::vor::exception::InvalidArgument2& e) {
            EXPECT_STREQ("Invalid argument(s): Bad path", e.what());
        }
        // The constructor's failure must undo what it had already set up. The counts are compared
        // after each path, so a leak is reported under the context that caused it.
        EXPECT_EQ(nodes, LiveTreeNodes());
        EXPECT_EQ(observers, LiveObserverNodes());
    }
}

// Pins the order of the virtual functions, counted from 0. The connection interface begins at 0
// and has createTag at 9; the observer operations begin at 12, which puts notifyCreated at 18 and
// the next two at 19 and 20. Adding or moving a virtual function ahead of these shifts them.
TEST(OnDemandConnectionSlots, InterfaceFirstThenTheObserverOperations) {
    using testsupport::VirtualSlot;
    const std::ptrdiff_t first = VirtualSlot(&OnDemandConnection::notifyRenaming);
    EXPECT_EQ(0, VirtualSlot(&OnDemandConnection::connectInput));
    EXPECT_EQ(9, VirtualSlot(&OnDemandConnection::createTag));
    EXPECT_EQ(12, first);
    EXPECT_EQ(first + 6, VirtualSlot(&OnDemandConnection::notifyCreated));
    EXPECT_EQ(first + 7, VirtualSlot(&OnDemandConnection::notifyTrueConnectionRemoved));
    EXPECT_EQ(first + 8, VirtualSlot(&OnDemandConnection::notifyTrueConnectionCreating));
}

// ---- A slave on another computer, reached through a client plug-in.

// Counts the paths it is asked for; answers its item.
class CountingClient : public plugin::IRealTimeClientPlugIn {
public:
    // The list is shared by reference between the plug-ins, and each adds its own name, so one
    // list shows who was asked, how often and in which order.
    CountingClient(std::vector<std::string>& asked, const std::string& name, IDataItem* item)
        : asked(asked), name(name), item(item) {}
    zu::vor::WideString getName() override { return zu::vor::WideString(name.c_str()); }
    plugin::PlugInType getType() override { return plugin::k_RealTimeClientPlugIn; }
    // Nothing to free: the plug-ins are local objects of the test and outlive the subsystem that
    // uses them.
    void release() override {}
    IDataItem* getDataItem(const WendoURL&, StreamDataType& type, std::uint32_t& flags) override {
        asked.push_back(name);
        type = k_StreamVarData;
        flags = 3;
        return item;
    }

    std::vector<std::string>& asked;
    std::string name;
    IDataItem* item;
};

// Two plug-ins can reach the other computer. The one entered under 5 must serve the connection
// made with that id, and the one under 10000 the connection made without an id.
TEST(OnDemandRemoteSlave, TheClientPlugInIdReachesTheRemoteNode) {
    CallLog calls;
    End item{"item", calls};
    End remote{"remote", calls};
    End remote5{"remote5", calls};
    std::vector<std::string> asked;
    CountingClient byDefault(asked, "default", &remote);
    CountingClient five(asked, "five", &remote5);
    std::unique_ptr<main::PlugInLoader> loader = main::PlugInLoaderTestAccess::makeEmpty();
    main::PlugInLoaderTestAccess::enterClient(*loader, 10000, &byDefault);
    main::PlugInLoaderTestAccess::enterClient(*loader, 5, &five);
    {
        // The inner block ends the connections first and then the subsystem, while the loader,
        // plug-ins and end points outside it are still there. The final counts can then be
        // compared with zero, since no fixture tree exists here.
        QuietSubsystem subsystem;
        subsystem.loadConfiguration(loader.get());
        // The two connections have paths of their own, so neither can profit from what the other
        // has already found at its node.
        const WendoURL path(u"\\\\Other\\P\\T");
        const WendoURL path5(u"\\\\Other\\P\\T5");
        const WendoURL context(u"\\\\.\\P\\User");
        ConnectionPtr byId(
            subsystem.newConnection(&item, k_StreamVarData, k_UserFlags, path5, context, 5, false));
        ConnectionPtr plain(
            subsystem.newConnection(&item, k_StreamVarData, k_UserFlags, path, context, false));

        EXPECT_TRUE(byId->doesSlaveExist());
        // Both connections exist by now, yet one plug-in was asked once. Making a connection asks
        // nobody; the first question about the slave does.
        EXPECT_EQ((std::vector<std::string>{"five"}), asked);
        asked.clear();
        // Connecting needs the remote item too, so the default plug-in is asked at this point and
        // not earlier.
        EXPECT_TRUE(plain->connectInput());
        EXPECT_EQ((std::vector<std::string>{"default"}), asked);
    }
    EXPECT_EQ(0, LiveTreeNodes());
    EXPECT_EQ(0, LiveObserverNodes());
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
