// The subsystem's changes of configured nodes: every refusal, by id and by path (the process
// operations by name), with its exception and text, leaving everything as it was; then what
// each change does when it is allowed.
#include "ConfiguredTreeFixture.h"

#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/SubsystemChanging.h"
#include "zu/vor/Exception.h"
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

using zu::vor::WendoURL;
using zu::vor::exception::InvalidArgument2;
using zu::vor::exception::NonexistentException;
using zu::vor::exception::NonexistentException2;
using zu::vor::exception::NotFound;
using zu::vor::exception::NotFound2;

// The conflict rows copy this text into a std::string member, so the rows that expect
// ConfigTypeException depend on one wording and a changed message shows up in each of them.
const char* const k_Conflict = "Configuration conflict with a higher priority configuration.";
// Must stay an id that no object of the tree holds. If a test ever handed out 9999, the rows for a
// missing node would reach a real object and change it.
constexpr std::uint32_t k_Unknown = 9999;

const WendoURL k_P = Path(u"\\\\.\\P");
const WendoURL k_F = Path(u"\\\\.\\P\\F");
const WendoURL k_M = Path(u"\\\\.\\P\\F\\M");
const WendoURL k_G = Path(u"\\\\.\\P\\G");
const WendoURL k_D = Path(u"\\\\.\\P\\D");
const WendoURL k_Q = Path(u"\\\\.\\Q");
// Nothing is configured at this path, but it is absolute, so looking it up can still yield a
// placeholder. That is why addConnection refuses it as a sink that is no monad, not as a missing
// one.
const WendoURL k_Nothing = Path(u"\\\\.\\P\\Nothing");
// Without the machine prefix this path leads to no node at all, even though P has a child F. The
// rows use it where the lookup itself has to come back empty.
const WendoURL k_Relative = Path(u"F");
// Together with M as the sink node these two name the tree's existing connection. The order
// matters to the lookup: removeConnection with the two ends swapped finds no connection and throws
// NotFound.
const WendoURL k_Source = Path(u"\\\\.\\Q\\Src");
const WendoURL k_Sink = Path(u"In");

// The helpers fill in the arguments that a refusal does not depend on, so a row shows just the
// key, the class or data logger, and the caller's type. GoogleTest makes a new fixture object for
// each test, so a change made by one test does not reach the next.
class SubsystemChangingTest : public ConfiguredTreeTest {
protected:
    void modifyMonad(std::uint32_t objectId, const char16_t* className, std::uint32_t type) {
        subsystem->modifyMonad(objectId, className, VarData(), VarData(), type);
    }
    void modifyMonad(const WendoURL& path, const char16_t* className, std::uint32_t type) {
        subsystem->modifyMonad(path, className, VarData(), VarData(), type);
    }
    // Key is an object id or a process name. Callers wrap a name in WideString because a bare
    // literal would be deduced as an array of char16_t and leave the choice of overload to a
    // conversion further down.
    template <typename Key>
    void modifyProcess(const Key& key, std::uint32_t type, std::uint32_t dataLoggerId = 0) {
        // The first flag turns configured logging on. The conflict rows also pass data logger 77,
        // so a change that slipped past the refusal would have something to alter in the process.
        subsystem->modifyProcess(key, true, DatabaseParams(), false, DatabaseParams(), zu::vor::RelTime(0),
                                 dataLoggerId, 0, type);
    }
    template <typename Key>
    void modifyProcess2(const Key& key, std::uint32_t type, std::uint32_t dataLoggerId = 0) {
        subsystem->modifyProcess2(key, true, DatabaseParams(), false, DatabaseParams(), zu::vor::RelTime(0),
                                  dataLoggerId, 0, VarData(u"settings"), type);
    }
};

// One refused call in up to two forms, which must end in the same exception type and the same
// text. A null function marks a form to be skipped.
struct Refusal {
    const char* name;
    std::function<void()> byId; // empty: the operation has no such form
    std::function<void()> byPath;
    // A typeid result lives until the program ends, so keeping a reference is enough. The
    // reference makes the struct unassignable but still copyable, which is what the vector's
    // initializer list needs.
    const std::type_info& type;
    std::string what;
};

// Runs the table against a single tree without rebuilding it between calls. This works because a
// refused call must leave no trace; one that does spoils the comparison for itself and for the
// calls after it.
TEST_F(SubsystemChangingTest, EveryRefusalThrowsItsExceptionAndChangesNothing) {
    Subsystem& s = *subsystem;
    // The row functions capture these ids by reference, so they have to stay in scope until the
    // loop below has run the last call.
    const std::uint32_t P = id(p), F = id(f), M = id(m), G = id(g), Q = id(q);
    // Where a call breaks more than one rule, the expected text fixes which check comes first. For
    // example, renaming an unknown node to an empty name reports the name, and giving a folder a
    // monad class as the dynamic type reports the conflict. Names are matched without regard to
    // case: F cannot become "g" while its sibling G exists. Moving F to Q fails because Q already
    // has a configured child F.
    const std::vector<Refusal> refusals = {
        // The name is checked before the node is looked for.
        {"rename: empty name of an unknown node", [&] { s.renameNode(k_Unknown, u"", k_Storage); },
         [&] { s.renameNode(k_Nothing, u"", k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): newName is not a valid name for a node."},
        {"rename: no node", [&] { s.renameNode(k_Unknown, u"X", k_Storage); },
         [&] { s.renameNode(k_Nothing, u"X", k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Node"},
        {"rename: relative path", nullptr, [&] { s.renameNode(k_Relative, u"X", k_Storage); },
         typeid(NonexistentException2), "The object does not exist: Node"},
        {"rename: conflict", [&] { s.renameNode(F, u"X", k_Dynamic); },
         [&] { s.renameNode(k_F, u"X", k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"rename: a configured sibling has the name", [&] { s.renameNode(F, u"g", k_Storage); },
         [&] { s.renameNode(k_F, u"g", k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): newName is not valid for node at path"},
        {"move: no node", [&] { s.moveNode(k_Unknown, Q, k_Storage); },
         [&] { s.moveNode(k_Nothing, k_Q, k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Node"},
        {"move: no new parent", [&] { s.moveNode(F, k_Unknown, k_Storage); },
         [&] { s.moveNode(k_F, k_Relative, k_Storage); }, typeid(NotFound2), "Not found: newParent"},
        {"move: owners differ, caller of the node's type", [&] { s.moveNode(F, G, k_Storage); },
         [&] { s.moveNode(k_F, k_G, k_Storage); }, typeid(ConfigTypeException), k_Conflict},
        {"move: owners differ, caller of the parent's type", [&] { s.moveNode(F, G, k_Dynamic); },
         [&] { s.moveNode(k_F, k_G, k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"move: owners differ, the engine calls", [&] { s.moveNode(F, G, k_Engine); },
         [&] { s.moveNode(k_F, k_G, k_Engine); }, typeid(ConfigTypeException), k_Conflict},
        {"move: under its own child", [&] { s.moveNode(F, M, k_Storage); },
         [&] { s.moveNode(k_F, k_M, k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): newParent is not a valid parent for the node at path"},
        {"move: the new parent has a configured child of the name", [&] { s.moveNode(F, Q, k_Storage); },
         [&] { s.moveNode(k_F, k_Q, k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): newParent is not a valid parent for the node at path"},
        {"remove: no node", [&] { s.removeNode(k_Unknown, true, k_Storage); },
         [&] { s.removeNode(k_Nothing, true, k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Node"},
        {"remove: conflict", [&] { s.removeNode(F, true, k_Dynamic); },
         [&] { s.removeNode(k_F, true, k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"removeObject: an id never handed out", [&] { s.removeObject(k_Unknown, k_Storage); }, nullptr,
         typeid(NonexistentException), "The object does not exist"},
        {"removeObject: conflict on a node", [&] { s.removeObject(F, k_Dynamic); }, nullptr,
         typeid(ConfigTypeException), k_Conflict},
        {"removeObject: conflict on a connection's monad", [&] { s.removeObject(connection, k_Dynamic); },
         nullptr, typeid(ConfigTypeException), k_Conflict},
        // The class is checked before the node is looked for.
        {"modifyMonad: unknown class of an unknown node", [&] { modifyMonad(k_Unknown, u"Nope", k_Storage); },
         [&] { modifyMonad(k_Nothing, u"Nope", k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Class"},
        {"modifyMonad: no node", [&] { modifyMonad(k_Unknown, u"Fake", k_Storage); },
         [&] { modifyMonad(k_Nothing, u"Fake", k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Monad"},
        {"modifyMonad: conflict", [&] { modifyMonad(M, u"Other", k_Dynamic); },
         [&] { modifyMonad(k_M, u"Other", k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        // The conflict rule is weighed before the body's kind.
        {"modifyMonad: conflict on a folder", [&] { modifyMonad(F, u"Fake", k_Dynamic); },
         [&] { modifyMonad(k_F, u"Fake", k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"modifyMonad: a folder", [&] { modifyMonad(F, u"Fake", k_Storage); },
         [&] { modifyMonad(k_F, u"Fake", k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): Path is not a monad"},
        {"modifyProcess: no process", [&] { modifyProcess(k_Unknown, k_Storage); },
         [&] { modifyProcess(zu::vor::WideString(u"Nope"), k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Process"},
        {"modifyProcess: conflict", [&] { modifyProcess(P, k_Dynamic, 77); },
         [&] { modifyProcess(zu::vor::WideString(u"p"), k_Dynamic, 77); }, typeid(ConfigTypeException),
         k_Conflict},
        {"modifyProcess: not a process", [&] { modifyProcess(F, k_Storage); },
         [&] { modifyProcess(zu::vor::WideString(u"R"), k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): Not a valid process"},
        {"modifyProcess2: no process", [&] { modifyProcess2(k_Unknown, k_Storage); },
         [&] { modifyProcess2(zu::vor::WideString(u"Nope"), k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Process"},
        {"modifyProcess2: conflict", [&] { modifyProcess2(P, k_Dynamic, 77); },
         [&] { modifyProcess2(zu::vor::WideString(u"P"), k_Dynamic, 77); }, typeid(ConfigTypeException),
         k_Conflict},
        {"modifyProcess2: not a process", [&] { modifyProcess2(F, k_Storage); },
         [&] { modifyProcess2(zu::vor::WideString(u"r"), k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): Not a valid process"},
        {"addConnection: no sink node", [&] { s.addConnection(k_Source, k_Unknown, k_Sink, k_Storage); },
         [&] { s.addConnection(k_Source, k_Relative, k_Sink, k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Monad"},
        {"addConnection: conflict", [&] { s.addConnection(k_Source, M, k_Sink, k_Dynamic); },
         [&] { s.addConnection(k_Source, k_M, k_Sink, k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"addConnection: conflict on a folder", [&] { s.addConnection(k_Source, F, k_Sink, k_Dynamic); },
         [&] { s.addConnection(k_Source, k_F, k_Sink, k_Dynamic); }, typeid(ConfigTypeException), k_Conflict},
        {"addConnection: sink a folder", [&] { s.addConnection(k_Source, F, k_Sink, k_Storage); },
         [&] { s.addConnection(k_Source, k_F, k_Sink, k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): sinkMonad must be a monad"},
        // A placeholder is a sink node, but no monad.
        {"addConnection: sink a placeholder", nullptr,
         [&] { s.addConnection(k_Source, k_Nothing, k_Sink, k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): sinkMonad must be a monad"},
        {"removeConnection: no sink node", nullptr,
         [&] { s.removeConnection(k_Source, k_Relative, k_Sink, k_Storage); }, typeid(NonexistentException2),
         "The object does not exist: Connection"},
        {"removeConnection: conflict", nullptr, [&] { s.removeConnection(k_Source, k_M, k_Sink, k_Dynamic); },
         typeid(ConfigTypeException), k_Conflict},
        {"removeConnection: sink a folder", nullptr,
         [&] { s.removeConnection(k_Source, k_F, k_Sink, k_Storage); }, typeid(InvalidArgument2),
         "Invalid argument(s): sinkMonad must be a monad"},
        {"removeConnection: no connection joins the paths", nullptr,
         [&] { s.removeConnection(k_Sink, k_M, k_Source, k_Storage); }, typeid(NotFound), "Not found"},
    };
    // The observers must be in place before the first call. Without them the event log would stay
    // empty whatever the calls did, and the check at the end would prove nothing.
    observeAll();
    // Taken once for the whole table, so small changes cannot add up unnoticed from row to row.
    const std::string before = snapshot();
    for (const Refusal& refusal : refusals) {
        if (refusal.byId) {
            // The suffix tells the two forms apart in a failure message, since both share the
            // row's name.
            ExpectThrown(refusal.byId, refusal.type, refusal.what, std::string(refusal.name) + " (by id)");
            EXPECT_EQ(before, snapshot()) << refusal.name << " (by id)";
        }
        if (refusal.byPath) {
            ExpectThrown(refusal.byPath, refusal.type, refusal.what,
                         std::string(refusal.name) + " (by path)");
            EXPECT_EQ(before, snapshot()) << refusal.name << " (by path)";
        }
    }
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(eventLog.empty()) << eventLog.front();
    // An empty plug-in log shows that no refused removal or modification got as far as having a
    // monad save its state. The server log below does the same for the registration of processes.
    EXPECT_TRUE(plugInLog.empty());
    EXPECT_TRUE(serverLog.empty());
}

TEST_F(SubsystemChangingTest, ConflictRuleIsTheRegistrysRule) {
    // The storage type outranks the dynamic one; the engine changes everything, nothing else
    // changes the engine's nodes.
    EXPECT_NO_THROW(CheckConflictRule(k_Storage, *g, "test", 1));
    // The engine may change F, which belongs to the storage type, while the line below refuses the
    // dynamic type on the same node. The computer node in the last check belongs to the engine, so
    // even the storage type is refused there.
    EXPECT_NO_THROW(CheckConflictRule(k_Engine, *f, "test", 1));
    EXPECT_THROW(CheckConflictRule(k_Dynamic, *f, "test", 1), ConfigTypeException);
    EXPECT_THROW(CheckConflictRule(k_Storage, *computer(), "test", 1), ConfigTypeException);
}

// Watches both ends of the rename. The observer at the old path hears "renaming" with the path to
// come, and the one at the new path hears "renamed" with the path left behind.
TEST_F(SubsystemChangingTest, RenameFollowsTheNodeAndTakesTheCallersType) {
    observe(u"\\\\.\\P\\G", "old");
    // No object is configured at G2 yet; an observer can wait at a path before a node arrives
    // there. It must not block the rename the way a held placeholder does.
    observe(u"\\\\.\\P\\G2", "new");
    subsystem->renameNode(k_G, u"G2", k_Storage);
    EXPECT_EQ("G2", Text(g->getName()));
    // G was of the dynamic type before. The storage type outranks it, so the rename is allowed and
    // the node passes to the caller.
    EXPECT_EQ(k_Storage, g->getConfigType());
    // The id still leads to the same Node object, so handles and pointers to it survive a rename.
    EXPECT_EQ(g, find(id(g)).get());
    EXPECT_EQ((std::vector<std::string>{"old renaming " + machine() + "\\P\\G2",
                                        "new renamed " + machine() + "\\P\\G"}),
              eventLog);
}

// "g" equals "G" when case is ignored, so the call returns without an error but does no work: the
// old spelling stays, no event is sent, and the node is not taken over by the storage type.
TEST_F(SubsystemChangingTest, RenameOfACaseChangeOnlyChangesNothing) {
    observe(u"\\\\.\\P\\G", "G");
    subsystem->renameNode(id(g), u"g", k_Storage);
    EXPECT_EQ("G", Text(g->getName()));
    EXPECT_EQ(k_Dynamic, g->getConfigType());
    EXPECT_TRUE(eventLog.empty());
}

// A placeholder blocks a name while a client holds a handle to it. One that is there merely as the
// parent of another placeholder gives way to the renamed node.
TEST_F(SubsystemChangingTest, RenameOntoAHeldPlaceholderIsRefusedOntoOneKeptByItsChildrenNot) {
    // The handle has to live through the rename below, since it is what makes the placeholder
    // count as in use.
    NodeHandle held = subsystem->getNode(Path(u"\\\\.\\P\\Held"), NodeHandle());
    ExpectThrown([&] { subsystem->renameNode(id(g), u"HELD", k_Storage); }, typeid(InvalidArgument2),
                 "Invalid argument(s): newName is not valid for node at path", "held sibling");
    EXPECT_EQ("G", Text(g->getName()));

    // Only Below is held here. Its parent Kept exists just to carry it, so G can take the name,
    // and looking up "kept" afterwards yields G itself.
    NodeHandle below = subsystem->getNode(Path(u"\\\\.\\P\\Kept\\Below"), NodeHandle());
    subsystem->renameNode(id(g), u"Kept", k_Storage);
    EXPECT_EQ("Kept", Text(g->getName()));
    EXPECT_EQ(g, p->findChild(u"kept"));
    EXPECT_EQ(k_Storage, g->getConfigType());
}

TEST_F(SubsystemChangingTest, RenamedProcessIsRegisteredAnewWithTheServers) {
    subsystem->renameNode(id(q), u"Q2", k_Storage);
    // The order matters: the process leaves the servers under its old name before it is entered
    // under the new one.
    EXPECT_EQ((Log{"unregister Q", "register Q2"}), serverLog);
    EXPECT_EQ(q, computer()->findChild(u"Q2"));
}

// The check for an unchanged parent comes before the conflict rule. The dynamic type may thus
// "move" F to P, where F already is, although the same caller is refused when it moves F under G.
TEST_F(SubsystemChangingTest, MoveUnderTheCurrentParentDoesNothingWhateverTheTypes) {
    observeAll();
    const std::string before = snapshot();
    // The suffix gives 4711 the same type as the constants, which a loop over a braced list
    // requires. The number is a caller type other than the three named ones.
    for (std::uint32_t caller : {k_Storage, k_Dynamic, k_Engine, 4711u}) {
        subsystem->moveNode(id(g), id(p), caller);
        subsystem->moveNode(k_F, k_P, caller);
    }
    EXPECT_EQ(before, snapshot());
    EXPECT_TRUE(eventLog.empty());
}

// Observes M, which is not the node being moved, to show that the events reach the subtree:
// \\.\P\F\M becomes \\.\R\F\M when F goes from P to R.
TEST_F(SubsystemChangingTest, MoveTakesTheNodeAndItsSubtreeAndKeepsTheOwner) {
    observe(u"\\\\.\\P\\F\\M", "old");
    observe(u"\\\\.\\R\\F\\M", "new");
    subsystem->moveNode(k_F, Path(u"\\\\.\\R"), k_Storage);
    EXPECT_EQ(r, f->getParent());
    EXPECT_EQ(nullptr, p->findChild(u"F"));
    // M still hangs below F, so the subtree travels as it is and is not built again under the new
    // parent.
    EXPECT_EQ(f, m->getParent());
    EXPECT_EQ(k_Storage, f->getConfigType());
    EXPECT_EQ((std::vector<std::string>{"old moving " + machine() + "\\R\\F\\M",
                                        "new moved " + machine() + "\\P\\F\\M"}),
              eventLog);
}

TEST_F(SubsystemChangingTest, RemoveWithSavedStateHasEverySavingMonadHandItsStateFirst) {
    fakeClass.answers.hasState = true;
    fakeClass.answers.state = VarData(u"final");
    observe(u"\\\\.\\P\\F\\M", "M");
    observe(u"\\\\.\\P", "P");
    // Read before the removal, because the monad's node may be gone afterwards and the pointer m
    // must not be used then.
    const std::uint32_t monadId = id(m);
    subsystem->removeNode(id(p), true, k_Storage);
    // Only M's type saves state; D's type (200) does not.
    EXPECT_EQ((Log{"zel save " + std::to_string(monadId)}), plugInLog);
    // The subtree goes from the bottom up, and M is completely removed before P starts. A rebuild
    // differs: there no "removed" is sent.
    EXPECT_EQ((std::vector<std::string>{"M removing", "M removed", "P removing", "P removed"}), eventLog);
    EXPECT_EQ(nullptr, computer()->findChild(u"P"));
    EXPECT_EQ((Log{"unregister P"}), serverLog);
}

// The class answers that it has state, so the empty log is the effect of the false argument and
// not of a monad with nothing to save.
TEST_F(SubsystemChangingTest, RemoveWithoutSavedStateSavesNothing) {
    fakeClass.answers.hasState = true;
    subsystem->removeNode(k_P, false, k_Storage);
    EXPECT_TRUE(plugInLog.empty());
    EXPECT_EQ(nullptr, computer()->findChild(u"P"));
}

// Removal takes the object out of the node but not the node from its holders. While a handle
// remains, the node stays as a placeholder with its id and type; M, which nobody holds, goes with
// its id at once.
TEST_F(SubsystemChangingTest, RemovedNodeKeepsItsIdAndTypeWhileHeld) {
    const std::uint32_t folderId = id(f);
    const std::uint32_t monadId = id(m);
    NodeHandle held(f);
    subsystem->removeNode(folderId, false, k_Storage);
    EXPECT_FALSE(held.exists());
    EXPECT_EQ(folderId, held->getObjectId());
    EXPECT_EQ(k_Storage, held->getConfigType());
    EXPECT_EQ(f, find(folderId).get());
    EXPECT_FALSE(find(monadId));
    // Removing it again finds a placeholder.
    ExpectThrown([&] { subsystem->removeNode(folderId, false, k_Storage); }, typeid(NonexistentException2),
                 "The object does not exist: Node", "removed again");
    // Dropping the last handle deletes the placeholder, so the pointer f must not be followed
    // after this line.
    held.reset();
    EXPECT_FALSE(find(folderId));
    EXPECT_EQ(nullptr, p->findChild(u"F"));
}

// Two connections on one monad show that the id selects a single connection. The monad stays, and
// the index forgets the removed id, so a second removal fails just like one for an id never handed
// out.
TEST_F(SubsystemChangingTest, RemoveObjectOfAConnectionRemovesOnlyIt) {
    const std::uint32_t second = subsystem->addConnection(Path(u"\\\\.\\Q\\Other"), id(m), k_Sink, k_Storage);
    subsystem->removeObject(connection, k_Storage);
    ASSERT_EQ(1u, monadOf(m).getConnections().size());
    EXPECT_EQ(second, monadOf(m).getConnections().begin()->first);
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(connection));
    EXPECT_TRUE(find(id(m)).exists());
    ExpectThrown([&] { subsystem->removeObject(connection, k_Storage); }, typeid(NonexistentException),
                 "The object does not exist", "removed again");
}

// removeObject has no argument for saving state. The class would offer state here, yet none is
// asked for.
TEST_F(SubsystemChangingTest, RemoveObjectOfANodeRemovesItWithoutSavingState) {
    fakeClass.answers.hasState = true;
    subsystem->removeObject(id(f), k_Storage);
    EXPECT_EQ(nullptr, p->findChild(u"F"));
    EXPECT_TRUE(plugInLog.empty());
}

// The same class plus a monad that accepts the edit means nothing is rebuilt. Body and monad keep
// their addresses, no release happens and observers hear nothing, while the caller still becomes
// the owner.
TEST_F(SubsystemChangingTest, ModifyMonadOfTheSameClassEditsTheMonadLive) {
    fakeClass.answers.liveEdit = true;
    NodeBody* body = m->getBody();
    FakeMonad* monad = dynamic_cast<FakeMonad*>(monadOf(m).getMonad());
    observe(u"\\\\.\\P\\F\\M", "M");
    VarData attributes = VarData::makeDictionary();
    attributes[VarData(u"k")] = VarData(u"v");
    // The class name is compared without regard to case, so "FAKE" counts as the current class and
    // does not force a rebuild.
    subsystem->modifyMonad(k_M, u"FAKE", attributes, VarData(), k_Engine);
    EXPECT_EQ(body, m->getBody());
    EXPECT_EQ(monad, monadOf(m).getMonad());
    EXPECT_EQ(0, monad->releases);
    EXPECT_EQ(0, attributes.compare(monad->edited));
    EXPECT_EQ(k_Engine, m->getConfigType());
    EXPECT_TRUE(eventLog.empty());
}

// Two ways lead to a rebuild: the monad declines the edit, or the class differs, in which case a
// willing monad does not help. The second case works on the monad that the first one built.
TEST_F(SubsystemChangingTest, ModifyMonadThatCannotBeEditedRebuildsIt) {
    struct Case {
        const char* name;
        const char16_t* className;
        bool liveEdit;
    };
    for (const Case& c : {Case{"edit declined", u"Fake", false}, Case{"another class", u"Other", true}}) {
        SCOPED_TRACE(c.name);
        fakeClass.answers.liveEdit = c.liveEdit;
        fakeClass.answers.hasState = true;
        // The fake is read again after its release further down, so it has to outlive that
        // release.
        FakeMonad* old = dynamic_cast<FakeMonad*>(monadOf(m).getMonad());
        FakeMonadClass& builder = c.className[0] == u'O' ? otherClass : fakeClass;
        // Counted beforehand because the class may have built monads already. With one before the
        // call, two are expected after it: exactly one new monad.
        const std::size_t made = builder.monads.size();
        eventLog.clear();
        plugInLog.clear();
        // Drops the observer of the previous case; otherwise two observers would both report as M
        // in the second case.
        observers.clear();
        observe(u"\\\\.\\P\\F\\M", "M");
        subsystem->modifyMonad(id(m), c.className, VarData(u"attributes"), VarData(u"state"), k_Storage);
        EXPECT_EQ((std::vector<std::string>{"M removing", "M created"}), eventLog);
        EXPECT_EQ((Log{"zel save " + std::to_string(id(m))}), plugInLog);
        EXPECT_EQ(1, old->releases);
        ASSERT_EQ(made + 1, builder.monads.size());
        EXPECT_EQ(builder.last(), monadOf(m).getMonad());
        // The old monad is asked to save, but the new one starts from the state passed by the
        // caller.
        EXPECT_EQ(0, VarData(u"state").compare(builder.lastState));
        EXPECT_TRUE(monadOf(m).getClassName().equalsNoCase(c.className));
        EXPECT_EQ(m, find(id(m)).get());
        // The node and its id survive the rebuild, but the connections do not. Callers that still
        // need them have to add them again.
        EXPECT_TRUE(monadOf(m).getConnections().empty());
    }
}

// The data logger decides between an edit and a rebuild. Here 40000 must count as the logger the
// process already uses, so the body is edited in place and the monads below go on undisturbed.
TEST_F(SubsystemChangingTest, ModifyProcessOfTheSameDataLoggerKeepsTheBody) {
    NodeBody* body = p->getBody();
    observe(u"\\\\.\\P\\F\\M", "M");
    modifyProcess2(zu::vor::WideString(u"p"), k_Engine, 40000);
    EXPECT_EQ(body, p->getBody());
    EXPECT_TRUE(dynamic_cast<Process&>(*p->getBody()).getConfiguredLogging());
    EXPECT_EQ(0, VarData(u"settings").compare(dynamic_cast<Process&>(*p->getBody()).getDataLoggerSettings()));
    EXPECT_EQ(k_Engine, p->getConfigType());
    EXPECT_TRUE(eventLog.empty());
    EXPECT_EQ(m, find(id(m)).get());
}

// Changing to logger 77 replaces the body, and the subtree does not come back. M, F and P hear
// "removing" from the bottom up, but only P hears "created".
TEST_F(SubsystemChangingTest, ModifyProcessOfAnotherDataLoggerRebuildsItsSubtreeAsPlaceholders) {
    fakeClass.answers.hasState = true;
    observe(u"\\\\.\\P\\F\\M", "M");
    observe(u"\\\\.\\P\\F", "F");
    observe(u"\\\\.\\P", "P");
    const std::uint32_t monadId = id(m);
    modifyProcess(id(p), k_Storage, 77);
    EXPECT_EQ(77u, dynamic_cast<Process&>(*p->getBody()).getDataLoggerId());
    EXPECT_EQ((std::vector<std::string>{"M removing", "F removing", "P removing", "P created"}), eventLog);
    EXPECT_EQ((Log{"zel save " + std::to_string(monadId)}), plugInLog);
    EXPECT_TRUE(p->getChildren().empty());
    EXPECT_FALSE(find(monadId));
    // The process keeps its node and id although its body is new, so ids held by clients stay
    // valid for P but not for the monad below it.
    EXPECT_EQ(p, find(id(p)).get());
    EXPECT_EQ((Log{"unregister P", "register P"}), serverLog);
}

// D starts with type 200, so the storage type may change it and takes it over by adding a
// connection. The new id leads through the index to D's body, which is also where the connection
// is stored.
TEST_F(SubsystemChangingTest, AddConnectionMakesTheSinkMonadTheCallers) {
    const std::uint32_t made = subsystem->addConnection(k_Source, k_D, k_Sink, k_Storage);
    EXPECT_EQ(k_Storage, d->getConfigType());
    EXPECT_EQ(d->getBody(), subsystem->getObjectIndex().findConnectionOwner(made));
    EXPECT_EQ(1u, monadOf(d).getConnections().count(made));
}

// The connection is found by source, sink node and sink together, with no id needed. It must
// vanish from the monad and from the index alike.
TEST_F(SubsystemChangingTest, RemoveConnectionRemovesTheOneJoiningThePaths) {
    subsystem->removeConnection(k_Source, k_M, k_Sink, k_Storage);
    EXPECT_TRUE(monadOf(m).getConnections().empty());
    EXPECT_EQ(nullptr, subsystem->getObjectIndex().findConnectionOwner(connection));
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
