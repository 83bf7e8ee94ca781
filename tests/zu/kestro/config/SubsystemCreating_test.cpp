// Creating processes, folders and monads: duplicates, placeholders taken over with their handles
// and observers, the parent checks, the id counter, bodies whose construction fails or re-enters
// the tree.
#include "CreatingFakes.h"
#include "QuietSubsystem.h"
#include "SubsystemFakes.h"

#include "wendo/qystatic/VarData.h"
#include "wendo/qystatic/VarDataExceptions.h"
#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoaderTest.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {
namespace {

using main::PlugInLoaderTestAccess;
using zu::vor::WendoURL;
using zu::vor::WideString;
namespace ex = zu::vor::exception;

// The numbers also appear in text form: the system process tests expect strings such as
// "Alpha:400" for a child of this type.
constexpr std::uint32_t k_Storage = 400;
constexpr std::uint32_t k_Dynamic = 200;

// The what() of the exception of class E that f throws; another class passes on.
template <typename E>
std::string What(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        // The text is copied into the returned string before the exception object is destroyed.
        return e.what();
    }
    // Returned instead of failing here, so that the caller's comparison fails and shows this text
    // beside the expected one.
    return "nothing thrown";
}

// Wires a subsystem to fakes that it reaches through plain pointers: the host, a data logger, and
// a library with one class. The fakes are members of the fixture, so they outlive the subsystem,
// and tests can switch their hooks at any time.
class CreatingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checks that earlier tests left nothing alive, so that a leak is reported where it
        // arises. A failed ASSERT in SetUp also skips the test body.
        ASSERT_EQ(0, LiveTreeNodes());
        ASSERT_EQ(0, LiveObserverNodes());
        ConfigTypeInfo::registerType(ConfigTypeInfo{k_Storage, 0, k_Storage});
        loader = PlugInLoaderTestAccess::makeEmpty();
        // The helper for processes passes data logger id 0, and its announcements arrive at this
        // logger, which is entered under the default id.
        PlugInLoaderTestAccess::enterDataLogger(*loader, Process::k_DefaultDataLoggerId, &logger);
        library.classes.push_back({WideString(u"Fake"), &fake});
        subsystem.reset(new QuietSubsystem(&host));
        MonadLoaderTestAccess::addLibrary(*subsystem->getMonadLoader(), &library, WideString(u"/test.mnd"));
        subsystem->loadConfiguration(loader.get());
    }

    void TearDown() override {
        // The subsystem goes before the loader it was configured with. After that no tree or
        // observer node may be left; a count above zero means a handle, an observer or a node was
        // not released.
        subsystem.reset();
        loader.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
    }

    // Logging and event logging are off here, so a test that finds logging on afterwards knows
    // that a later call changed it.
    std::uint32_t process(const char16_t* name, std::uint32_t type = k_Storage) {
        return subsystem->newProcess(name, false, DatabaseParams(), false, DatabaseParams(),
                                     zu::vor::RelTime(0), 0, 0, type);
    }
    std::uint32_t monad(std::uint32_t parent, const char16_t* name, std::uint32_t type = k_Storage) {
        return subsystem->newMonad(parent, name, u"Fake", VarData(), VarData(), type, false);
    }
    // Yields an empty handle for an id that is not in the index. While the returned handle lives
    // it keeps the node alive too, which matters to tests that wait for a node to disappear.
    NodeHandle byId(std::uint32_t id) { return subsystem->getObjectIndex().findNode(id); }
    // Looking up a path can create a placeholder, so this is not a plain read: the tree may hold
    // an extra node until the handle is dropped.
    NodeHandle resolve(const char16_t* path) { return subsystem->getNode(WendoURL(path), NodeHandle()); }
    // The observer reports to the recorder by reference. Declare the recorder first, so that it is
    // destroyed after the observer.
    NodeObserver observe(const char16_t* path, Recorder& recorder) {
        return NewNodeObserver(*subsystem, WendoURL(path), recorder);
    }
    Node* computer() { return subsystem->getComputerNode().get(); }
    // Reads the counter without using up an id. Tests compare it before and after a call to prove
    // that a refusal consumed none.
    std::uint32_t nextId() { return subsystem->getObjectIndex().getNextId(); }

    FakeHost host;
    HookedDataLogger logger;
    DescribedClass fake;
    ClassLibrary library;
    // Declared after the fakes and before the subsystem, so that even without TearDown the
    // subsystem is destroyed first, then the loader, then the fakes.
    std::unique_ptr<main::PlugInLoader> loader;
    std::unique_ptr<QuietSubsystem> subsystem;
    std::vector<std::string> log;
};

// A second creation by the same configuration type is an error, not a modification. It must be
// refused before it uses an id, adds a child or reaches the data logger.
TEST_F(CreatingTest, AProcessOfTheSameTypeTwiceIsADuplicate) {
    const std::uint32_t id = process(u"Line1");
    NodeHandle line1 = byId(id);
    ASSERT_TRUE(line1);
    EXPECT_TRUE(Node::IsProcess(line1.get()));
    EXPECT_EQ(k_Storage, line1->getConfigType());
    EXPECT_EQ(line1.get(), computer()->findChild(u"Line1"));
    EXPECT_EQ((std::vector<std::string>{"Line1"}), logger.added) << "announced to the data logger";

    const std::uint32_t next = nextId();
    // The second spelling shows that names are matched without regard to case, while the message
    // repeats the name as the caller wrote it.
    const char16_t* const names[] = {u"Line1", u"LINE1"};
    for (const char16_t* name : names) {
        EXPECT_EQ("The object already exists: Process: " + Text(WideString(name)),
                  What<ex::DuplicateException2>([&] { process(name); }));
    }
    EXPECT_EQ(next, nextId());
    EXPECT_EQ(1u, computer()->getChildren().size());
    EXPECT_EQ(line1.get(), byId(id).get());
    EXPECT_EQ((std::vector<std::string>{"Line1"}), logger.added);
}

TEST_F(CreatingTest, TheTwoProcessFormsPassTheirSettings) {
    // Only the computer is given. The process fills in the empty database name with its own
    // default and leaves the computer as it is.
    DatabaseParams logging{u"Host", u"", u""};
    const std::uint32_t plain = subsystem->newProcess(u"Plain", true, logging, true, DatabaseParams(),
                                                      zu::vor::RelTime(2.5), 0, 0, k_Storage);
    const std::uint32_t withSettings =
        subsystem->newProcess2(u"Set", false, DatabaseParams(), false, DatabaseParams(), zu::vor::RelTime(0),
                               0, 0, VarData(u"s"), k_Dynamic);
    const Process& first = dynamic_cast<const Process&>(*byId(plain)->getBody());
    EXPECT_TRUE(first.getConfiguredLogging());
    EXPECT_TRUE(first.getConfiguredEventLogging());
    EXPECT_EQ("Host", Text(first.getLoggingDatabase().computer));
    EXPECT_EQ("Default_Database", Text(first.getLoggingDatabase().database)) << "the process's defaults";
    // The plain form has no argument for logger settings, so they stay null; the second form
    // stores the value it is given.
    EXPECT_EQ(VarData::k_Null, first.getDataLoggerSettings().getTypeWord());
    const Process& second = dynamic_cast<const Process&>(*byId(withSettings)->getBody());
    EXPECT_EQ(0, VarData(u"s").compare(second.getDataLoggerSettings()));
    EXPECT_EQ(k_Dynamic, byId(withSettings)->getConfigType());
}

TEST_F(CreatingTest, IdsFollowOneAnotherAcrossNodesAndConnections) {
    const std::uint32_t first = nextId();
    const std::uint32_t p = process(u"P");
    const std::uint32_t f = subsystem->newFolder(p, u"F", k_Storage);
    // Connections draw from the same counter as nodes. Giving the id back right away does not make
    // it free again: with P at n and F at n+1, the connection takes n+2 and M gets n+3.
    const std::uint32_t connection = subsystem->registerConnection(nullptr);
    subsystem->unregisterConnection(connection);
    const std::uint32_t m =
        subsystem->newMonad(WendoURL(u"\\\\.\\P\\F"), u"M", u"fake", VarData(), VarData(), k_Storage, false);
    const std::uint32_t g = subsystem->newFolder(WendoURL(u"\\\\.\\P"), u"G", k_Storage);
    EXPECT_EQ((std::vector<std::uint32_t>{first, first + 1, first + 2, first + 3, first + 4}),
              (std::vector<std::uint32_t>{p, f, connection, m, g}));
    EXPECT_TRUE(Node::IsFolder(byId(f).get()));
    EXPECT_TRUE(Node::IsFolder(byId(g).get()));
    EXPECT_FALSE(dynamic_cast<const Folder&>(*byId(f)->getBody()).isTemporary());
    EXPECT_TRUE(Node::IsMonad(byId(m).get()));
    EXPECT_EQ(byId(f).get(), byId(m)->getParent());
    EXPECT_EQ((std::vector<std::string>{"newMonad"}), fake.made);
}

// A client may hold or watch a path before anything is configured there. Creating the object must
// fill that very node, so that the client's handle turns valid and its observer is told.
TEST_F(CreatingTest, APlaceholderInUseBecomesTheObject) {
    struct Case {
        const char* what;
        const char16_t* path;
        std::function<std::uint32_t()> create;
    };
    const std::uint32_t p = process(u"P");
    subsystem->newFolder(p, u"F", k_Storage);
    // The names for the process and the folder differ in case from the observed paths, yet they
    // must lead to the same placeholder and not to a sibling.
    const Case cases[] = {
        {"process", u"\\\\.\\Line1", [&] { return process(u"LINE1"); }},
        {"folder", u"\\\\.\\P\\G", [&] { return subsystem->newFolder(p, u"g", k_Storage); }},
        {"monad", u"\\\\.\\P\\F\\M", [&] { return monad(byId(p)->findChild(u"F")->getObjectId(), u"M"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Recorder recorder(log, "o");
        NodeObserver observer = observe(c.path, recorder);
        NodeHandle held = resolve(c.path);
        ASSERT_TRUE(held);
        ASSERT_FALSE(held->exists()) << "a placeholder, or a remote node below the computer";
        // Drops whatever was reported while the observer and the handle were set up, so that the
        // log holds just the events of the creation.
        log.clear();
        const std::uint32_t id = c.create();
        EXPECT_EQ(held.get(), byId(id).get()) << "the client's node, and its handle, kept";
        EXPECT_TRUE(held->exists());
        // The observer first sees the placeholder go and then the object arrive, so code that
        // reacts to events must be ready for a removal before the creation.
        EXPECT_EQ((std::vector<std::string>{"o removing", "o removed", "o created"}), log);
    }
}

// The held node is used again, but its identity is not: the object gets a fresh id, and the old id
// finds nothing, even though both belonged to the same Node.
TEST_F(CreatingTest, AProcessRemovedButHeldGetsANewIdWhenMadeAgain) {
    const std::uint32_t old = process(u"Line1");
    NodeHandle held = byId(old);
    // The handle keeps the node in the tree as a placeholder; without it the second creation would
    // have no old node to take over.
    subsystem->removeNode(old, false, k_Storage);
    ASSERT_FALSE(held->exists());
    const std::uint32_t fresh = process(u"Line1");
    EXPECT_NE(old, fresh);
    EXPECT_EQ(held.get(), byId(fresh).get());
    EXPECT_FALSE(byId(old));
    EXPECT_TRUE(Node::IsProcess(held.get()));
}

// Separates two refusals: a parent that does not exist as an object, which includes placeholders
// and remote nodes, and a parent that exists but is of the wrong kind, such as a monad or the
// computer.
TEST_F(CreatingTest, ParentsThatCannotTakeTheObject) {
    const std::uint32_t p = process(u"P");
    const std::uint32_t m = monad(p, u"M");
    // Held for the whole test, so the remote node is part of the node count taken below and does
    // not come and go with the calls.
    NodeHandle remote = resolve(u"\\\\Other\\Q");
    ASSERT_TRUE(remote);
    ASSERT_FALSE(remote->exists());
    const WendoURL computerPath = computer()->getURL(WendoURL::k_MachineURL);
    const std::string noParent = "The object does not exist: Parent Node";
    const std::string folderIn = "Invalid argument(s): Parent must be a folder or process";
    const std::string monadIn = "Invalid argument(s): The parent of a monad must be a process/folder.";
    // Exactly one of the two texts is filled in per case, and the loop picks the expected
    // exception class by which one it is.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string nonexistent; // the detail of NonexistentException2, or
        std::string invalid;     // of InvalidArgument2
    };
    // The id is captured by value because the parameter is gone once this outer function returns;
    // the fixture and the outer variables can be captured by reference. The three helpers below
    // follow the same pattern.
    auto folderBy = [&](std::uint32_t id) { return [&, id] { subsystem->newFolder(id, u"N", k_Storage); }; };
    auto folderAt = [&](const WendoURL& at) {
        return [&, at] { subsystem->newFolder(at, u"N", k_Storage); };
    };
    auto monadBy = [&](std::uint32_t id) {
        return [&, id] { subsystem->newMonad(id, u"N", u"Fake", VarData(), VarData(), k_Storage, false); };
    };
    auto monadAt = [&](const WendoURL& at) {
        return [&, at] { subsystem->newMonad(at, u"N", u"Fake", VarData(), VarData(), k_Storage, false); };
    };
    const Case cases[] = {
        {"folder, unknown id", folderBy(9999), noParent, ""},
        {"folder, id 0", folderBy(0), noParent, ""},
        {"folder, placeholder", folderAt(WendoURL(u"\\\\.\\Nowhere")), noParent, ""},
        {"folder, remote", folderAt(WendoURL(u"\\\\Other\\Q")), noParent, ""},
        {"folder, relative path", folderAt(WendoURL(u"P")), noParent, ""},
        {"folder under a monad", folderBy(m), "", folderIn},
        {"folder under the computer", folderAt(computerPath), "", folderIn},
        {"monad, unknown id", monadBy(9999), noParent, ""},
        {"monad, placeholder", monadAt(WendoURL(u"\\\\.\\Nowhere")), noParent, ""},
        {"monad, remote", monadAt(WendoURL(u"\\\\Other\\Q")), noParent, ""},
        {"monad under a monad", monadBy(m), "", monadIn},
        {"monad under the computer", monadAt(computerPath), "", monadIn},
    };
    const std::uint32_t next = nextId();
    // Some calls resolve a path such as \\.\Nowhere and so may make a placeholder on the way. The
    // count has to be back at this value after the refusal.
    const int nodes = LiveTreeNodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.nonexistent.empty()) {
            EXPECT_EQ(c.nonexistent, What<ex::NonexistentException2>(c.call));
        } else {
            EXPECT_EQ(c.invalid, What<ex::InvalidArgument2>(c.call));
        }
        EXPECT_EQ(next, nextId());
        EXPECT_EQ(nodes, LiveTreeNodes()) << "no node left behind";
    }
    EXPECT_EQ((std::vector<std::string>{"newMonad"}), fake.made);
}

// The class is looked up first, so the message names the class even where the parent is missing
// too. Equal node and observer counts show that the path in the third call was not even resolved.
TEST_F(CreatingTest, AnUnknownClassIsRefusedBeforeTheParentIsLookedAt) {
    const std::uint32_t p = process(u"P");
    const int nodes = LiveTreeNodes();
    const int observers = LiveObserverNodes();
    const std::function<void()> calls[] = {
        [&] { subsystem->newMonad(p, u"M", u"Nope", VarData(), VarData(), k_Storage, false); },
        [&] { subsystem->newMonad(9999, u"M", u"Nope", VarData(), VarData(), k_Storage, false); },
        [&] {
            subsystem->newMonad(WendoURL(u"\\\\.\\Q\\R"), u"M", u"Nope", VarData(), VarData(), k_Storage,
                                true);
        },
    };
    for (const auto& call : calls) {
        EXPECT_EQ("The object does not exist: Nope", What<ex::NonexistentException2>(call));
        EXPECT_EQ(nodes, LiveTreeNodes());
        EXPECT_EQ(observers, LiveObserverNodes()) << "the path was not resolved";
    }
    EXPECT_TRUE(fake.made.empty());
}

// The name decides, not the kind of object: a monad cannot take the name of a folder. The text
// says "Monad" for folders as well, so callers cannot read the kind from it.
TEST_F(CreatingTest, FoldersAndMonadsOfTheSameTypeTwiceAreDuplicates) {
    const std::uint32_t p = process(u"P");
    subsystem->newFolder(p, u"F", k_Storage);
    monad(p, u"M");
    const std::uint32_t next = nextId();
    EXPECT_EQ("The object already exists: Monad: f",
              What<ex::DuplicateException2>([&] { subsystem->newFolder(p, u"f", k_Storage); }));
    EXPECT_EQ("The object already exists: Monad: F", What<ex::DuplicateException2>([&] { monad(p, u"F"); }));
    EXPECT_EQ("The object already exists: Monad: m", What<ex::DuplicateException2>([&] { monad(p, u"m"); }));
    EXPECT_EQ(next, nextId());
    // The one entry comes from the monad made at the start, so a duplicate is refused before the
    // class is asked to build anything.
    EXPECT_EQ((std::vector<std::string>{"newMonad"}), fake.made);
}

// When the caller's type may take over the existing object, newFolder returns that object's id
// without looking at its kind. The caller gets a monad here, so a returned id does not prove that
// a folder exists.
TEST_F(CreatingTest, AFolderOverAnObjectOfAnotherTypeTakesItOver) {
    const std::uint32_t p = process(u"P");
    const std::uint32_t m = monad(p, u"M", k_Dynamic);
    const std::uint32_t next = nextId();
    EXPECT_EQ(m, subsystem->newFolder(p, u"m", k_Storage));
    EXPECT_EQ(next, nextId());
    NodeHandle taken = byId(m);
    EXPECT_TRUE(Node::IsMonad(taken.get())) << "no folder made";
    EXPECT_EQ(k_Storage, taken->getConfigType());
    EXPECT_EQ(1u, byId(p)->getChildren().size());
}

// Each of the three creating calls refuses the empty name with the same text and before an id is
// used. The one child left under the computer is P.
TEST_F(CreatingTest, EmptyNamesAreRefused) {
    const std::uint32_t p = process(u"P");
    const std::uint32_t next = nextId();
    const std::string refused = "Invalid argument(s): name is not a valid name for a node.";
    EXPECT_EQ(refused, What<ex::InvalidArgument2>([&] { process(u""); }));
    EXPECT_EQ(refused, What<ex::InvalidArgument2>([&] { subsystem->newFolder(p, u"", k_Storage); }));
    EXPECT_EQ(refused, What<ex::InvalidArgument2>([&] { monad(p, u""); }));
    EXPECT_EQ(next, nextId());
    EXPECT_EQ(1u, computer()->getChildren().size());
}

// When the construction throws, the exception reaches the caller, but the new id has already been
// used. With a handle on the path, the placeholder keeps that id; without one, nothing remains.
TEST_F(CreatingTest, AFailingBodyLeavesAPlaceholderWithItsIdWhileHeld) {
    const std::uint32_t p = process(u"P");
    struct Case {
        const char* what;
        const char16_t* path;
        std::function<void()> create;
    };
    const Case cases[] = {
        {"process", u"\\\\.\\Q", [&] { process(u"Q"); }},
        {"monad", u"\\\\.\\P\\M", [&] { monad(p, u"M"); }},
    };
    logger.onAdd = [&] {
        // The logger has recorded the name before this hook runs, so the last entry is the process
        // being added. The condition limits the failure to Q.
        if (logger.added.back() == "Q") {
            throw std::runtime_error("no logging");
        }
    };
    fake.throwing = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool held : {true, false}) {
            NodeHandle client = held ? resolve(c.path) : NodeHandle();
            // The counter gives the id that the failing call is going to use, which is the one way
            // to learn it, since the call returns nothing.
            const std::uint32_t id = nextId();
            EXPECT_THROW(c.create(), std::runtime_error);
            NodeHandle left = byId(id);
            if (held) {
                ASSERT_TRUE(left) << "the placeholder keeps its new id";
                EXPECT_EQ(client.get(), left.get());
                EXPECT_FALSE(left->exists());
                // This handle from the lookup keeps the node alive just as the client's does. Both
                // have to be dropped before the id can disappear.
                left.reset();
                client.reset();
                EXPECT_FALSE(byId(id)) << "gone once nothing needs it";
            } else {
                EXPECT_FALSE(left);
            }
        }
    }
    EXPECT_EQ(1u, computer()->getChildren().size());
    EXPECT_TRUE(byId(p)->getChildren().empty());
}

// Data loggers and monads may look up the very node being built. Dropping such a handle, possibly
// the last one on a node without a body, must not delete the node under the running construction.
TEST_F(CreatingTest, APlugInMayTakeAndDropTheNewNodeDuringTheConstruction) {
    logger.onAdd = [&] {
        NodeHandle seen = resolve(u"\\\\.\\Line1");
        // The body is put in place after the logger has been told, so at this moment the node is
        // found but does not exist as an object yet.
        EXPECT_FALSE(seen->exists());
    };
    const std::uint32_t p = process(u"Line1");
    // The monad's host can already tell its URL while the monad is being made, and that URL
    // resolves within the tree.
    fake.onMake = [&](monad::IMonadRx* host) {
        NodeHandle seen = subsystem->getNode(host->getURL(), NodeHandle());
        EXPECT_EQ(Text(WendoURL(u"\\\\.\\Line1\\M")), Text(seen->getURL(WendoURL::k_LocalMachineURL)));
    };
    const std::uint32_t m = monad(p, u"M");
    EXPECT_TRUE(Node::IsProcess(byId(p).get()));
    EXPECT_TRUE(Node::IsMonad(byId(m).get()));
    EXPECT_EQ(byId(p).get(), byId(m)->getParent());
}

// A creation by another type turns into a modification under the conflict rule. Storage over
// dynamic succeeds and returns the old id; dynamic over storage throws and leaves owner and
// settings as they were.
TEST_F(CreatingTest, AProcessOrMonadOfAnotherTypeIsChangedInTheCallersName) {
    const std::uint32_t line1 = process(u"Line1", k_Dynamic);
    const std::uint32_t m = monad(line1, u"M", k_Dynamic);
    const std::uint32_t next = nextId();
    EXPECT_EQ(line1, subsystem->newProcess(u"LINE1", true, DatabaseParams(), false, DatabaseParams(),
                                           zu::vor::RelTime(0), 0, 0, k_Storage));
    NodeHandle taken = byId(line1);
    EXPECT_EQ(k_Storage, taken->getConfigType());
    EXPECT_EQ("Line1", Text(taken->getName())) << "the name stays";
    EXPECT_TRUE(dynamic_cast<const Process&>(*taken->getBody()).getConfiguredLogging());
    EXPECT_EQ(m, monad(line1, u"m"));
    EXPECT_EQ(k_Storage, byId(m)->getConfigType());
    // Neither takeover used an id: both calls returned existing objects.
    EXPECT_EQ(next, nextId());
    EXPECT_EQ(1u, computer()->getChildren().size());

    // Back the other way the conflict rule refuses, and nothing changes.
    const std::uint32_t other = process(u"Other", k_Storage);
    const std::uint32_t n = monad(other, u"N", k_Storage);
    // Cleared so that the check at the end speaks of the refused calls and not of the monads made
    // before them.
    fake.made.clear();
    EXPECT_THROW(subsystem->newProcess(u"Other", true, DatabaseParams(), true, DatabaseParams(),
                                       zu::vor::RelTime(0), 0, 0, k_Dynamic),
                 ConfigTypeException);
    EXPECT_THROW(monad(other, u"N", k_Dynamic), ConfigTypeException);
    EXPECT_EQ(k_Storage, byId(other)->getConfigType());
    // The refused call asked for logging, so the flag being off shows that the rule was checked
    // before a setting was written.
    EXPECT_FALSE(dynamic_cast<const Process&>(*byId(other)->getBody()).getConfiguredLogging());
    EXPECT_EQ(k_Storage, byId(n)->getConfigType());
    EXPECT_TRUE(fake.made.empty());
}

// The system process's tests: three classes beside the test's own, in a registry order that is
// not the order of the library's list.
class SystemProcessTest : public CreatingTest {
protected:
    void SetUp() override {
        // Comes first because it builds the subsystem whose monad loader is used below.
        CreatingTest::SetUp();
        // Alpha asks for a monad in the system process and describes its attributes: Rate with the
        // default 5.0, and Unset without one. Gamma asks too, but under the name Clock and with no
        // browser. Beta does not ask and must be passed over.
        alpha.systemInstance = true;
        alpha.browser = &alphaBrowser;
        alphaBrowser.add("", monad::k_AttributeKindDictionary, VarData(), {u"Rate", u"Unset"});
        alphaBrowser.add("Rate", monad::k_AttributeKindNumber, VarData(5.0));
        alphaBrowser.add("Unset", monad::k_AttributeKindText, VarData());
        gamma.systemInstance = true;
        gamma.systemInstanceName = u"Clock";
        gamma.browser = nullptr; // no attribute browser at all
        beta.systemInstance = false;
        // The base fixture has already registered this library under another path, and the loader
        // was given a pointer to it. Replacing the list removes the class Fake before the library
        // is added again.
        library.classes.clear();
        library.classes.push_back({WideString(u"Gamma"), &gamma});
        library.classes.push_back({WideString(u"beta"), &beta});
        library.classes.push_back({WideString(u"Alpha"), &alpha});
        MonadLoaderTestAccess::addLibrary(*subsystem->getMonadLoader(), &library, WideString(u"/system.mnd"));
    }

    Node* systemProcess() { return computer()->findChild(k_ProjectProcessName); }

    // Writes each child as name and configuration type, for example "Clock:400", so one comparison
    // covers which monads exist and to whom they belong.
    std::vector<std::string> systemChildren() {
        std::vector<std::string> names;
        for (const auto& child : systemProcess()->getChildren()) {
            names.push_back(Text(child.first) + ":" + std::to_string(child.second->getConfigType()));
        }
        return names;
    }

    DescribedClass alpha;
    DescribedClass beta;
    DescribedClass gamma;
    TableBrowser alphaBrowser;
};

TEST_F(SystemProcessTest, OneClassMonadPerClassThatAsks) {
    zu::security::ACL list(false, false);
    const std::uint32_t first = nextId();
    // The qualified name calls the base class's own function without virtual dispatch, so the test
    // does not depend on what QuietSubsystem does with it.
    subsystem->Subsystem::loadSystemProcess(VarData::makeDictionary(), list, 0xFFFFFFFFu);
    Node* system = systemProcess();
    ASSERT_TRUE(Node::IsProcess(system));
    EXPECT_EQ(first, system->getObjectId());
    // The type passed in is given to the process and to the monads below it; in the child strings
    // 0xFFFFFFFF reads as 4294967295.
    EXPECT_EQ(0xFFFFFFFFu, system->getConfigType());
    EXPECT_TRUE(system->hasOwnACL());
    EXPECT_EQ(list, system->getACL());
    const Process& body = dynamic_cast<const Process&>(*system->getBody());
    EXPECT_TRUE(body.getConfiguredLogging());
    EXPECT_TRUE(body.getConfiguredEventLogging());
    EXPECT_EQ("Default_Database", Text(body.getLoggingDatabase().database));
    EXPECT_EQ(nullptr, body.getSaveTimer());

    EXPECT_EQ((std::vector<std::string>{"Alpha:4294967295", "Clock:4294967295"}), systemChildren());
    // The ids follow the order of creation: the process takes n, Alpha n+1 and Clock n+2, although
    // the library lists Gamma first.
    EXPECT_EQ(first + 1, system->findChild(u"Alpha")->getObjectId()) << "registry order";
    EXPECT_EQ(first + 2, system->findChild(u"Clock")->getObjectId());
    // These monads are built through the call for class monads, not the one used by newMonad, so a
    // class can tell the two apart.
    EXPECT_EQ((std::vector<std::string>{"newClassMonad"}), alpha.made);
    EXPECT_EQ((std::vector<std::string>{"newClassMonad"}), gamma.made);
    EXPECT_TRUE(beta.made.empty());
    EXPECT_EQ(VarData::k_Null, alpha.lastState.getTypeWord());

    // Alpha: the walk's defaults, the member without one left out.
    EXPECT_EQ(VarData::k_Dictionary, alpha.lastAttributes.getTypeCode());
    // Rate is the single entry. Unset has no default and is left out, not stored as null.
    EXPECT_EQ(1u, alpha.lastAttributes.getSize());
    EXPECT_EQ(0, VarData(5.0).compare(alpha.lastAttributes.lookup(VarData(u"Rate"))));
    // Gamma, without browser: no defaults, given to the monad as an empty set.
    EXPECT_EQ(VarData::k_Dictionary, gamma.lastAttributes.getTypeCode());
    EXPECT_EQ(0u, gamma.lastAttributes.getSize());
}

// Stored attributes are found by class name and are not merged with the defaults: Rate is missing
// afterwards, although it has a default. The browser is not asked, so new defaults do not reach a
// class that has a stored entry.
TEST_F(SystemProcessTest, AStoredEntryReplacesTheDefaultsWhole) {
    VarData configurations = VarData::makeDictionary();
    VarData stored = VarData::makeDictionary();
    stored.set(VarData(u"Other"), VarData(1.0));
    configurations.set(VarData(u"Alpha"), stored);
    subsystem->Subsystem::loadSystemProcess(configurations, zu::security::ACL(false, true), 400);
    EXPECT_EQ(1u, alpha.lastAttributes.getSize());
    EXPECT_EQ(0, VarData(1.0).compare(alpha.lastAttributes.lookup(VarData(u"Other"))));
    EXPECT_FALSE(alpha.lastAttributes.contains(VarData(u"Rate")));
    EXPECT_TRUE(alphaBrowser.asked.empty()) << "no walk for a stored class";
    EXPECT_EQ((std::vector<std::string>{"Alpha:400", "Clock:400"}), systemChildren());
}

// Nothing is rolled back on a failure. A bad configuration value is noticed after the process has
// been made, and a throwing class leaves the monads made before it in place.
TEST_F(SystemProcessTest, FailuresPassOnAndWhatWasMadeStays) {
    EXPECT_THROW(subsystem->Subsystem::loadSystemProcess(VarData(u"no dictionary"),
                                                         zu::security::ACL(false, true), 0xFFFFFFFFu),
                 TypeErrorException);
    ASSERT_TRUE(Node::IsProcess(systemProcess()));
    EXPECT_TRUE(systemChildren().empty());

    // Starts again with an empty tree. The new subsystem has its own monad loader, so the library
    // has to be added once more.
    subsystem.reset(new QuietSubsystem(&host));
    MonadLoaderTestAccess::addLibrary(*subsystem->getMonadLoader(), &library, WideString(u"/system.mnd"));
    gamma.throwing = true;
    EXPECT_THROW(subsystem->Subsystem::loadSystemProcess(VarData::makeDictionary(),
                                                         zu::security::ACL(false, true), 0xFFFFFFFFu),
                 std::runtime_error);
    // Alpha comes before Gamma in the registry, so it has been made by the time Gamma throws.
    EXPECT_EQ((std::vector<std::string>{"Alpha:4294967295"}), systemChildren());
}

// Uses a plain Subsystem, so the real start runs. It creates the system process after the
// configuration plug-ins have loaded and leaves it out if a process of that name is there by then.
TEST_F(SystemProcessTest, TheStartMakesTheSystemProcessUnlessAPlugInDid) {
    Log plugInLog;
    struct Case {
        const char* what;
        const char16_t* madeByPlugIn; // null: none
    };
    const Case cases[] = {{"no configuration plug-in", nullptr}, {"a plug-in made SYSTEM", u"SYSTEM"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subsystem.reset();
        std::unique_ptr<Subsystem> plain(new Subsystem(&host, nullptr));
        MonadLoaderTestAccess::addLibrary(*plain->getMonadLoader(), &library, WideString(u"/system.mnd"));
        loader = PlugInLoaderTestAccess::makeEmpty();
        FakeConfigurationPlugIn plugIn(plugInLog, "P", FreshType(), 0);
        if (c.madeByPlugIn != nullptr) {
            // Runs inside loadConfiguration, so the process exists before the start looks for it.
            // The upper-case name is still found, since names are matched without regard to case.
            plugIn.onLoad = [&] {
                plain->newProcess(c.madeByPlugIn, false, DatabaseParams(), false, DatabaseParams(),
                                  zu::vor::RelTime(0), 0, 0, plugIn.info.typeId);
            };
            PlugInLoaderTestAccess::enterConfiguration(*loader, plugIn.info.typeId, &plugIn);
        }
        plain->loadConfiguration(loader.get());
        Node* computerNode = plain->getComputerNode().get();
        ASSERT_EQ(1u, computerNode->getChildren().size());
        Node* system = computerNode->findChild(k_ProjectProcessName);
        ASSERT_TRUE(Node::IsProcess(system));
        if (c.madeByPlugIn == nullptr) {
            EXPECT_EQ(0xFFFFFFFFu, system->getConfigType());
            // Alpha and Gamma ask for a monad, beta does not. In the other case the plug-in's
            // process stays empty, so the start does not add class monads to a process it did not
            // make.
            EXPECT_EQ(2u, system->getChildren().size()) << "its class monads";
        } else {
            EXPECT_EQ("SYSTEM", Text(system->getName()));
            EXPECT_TRUE(system->getChildren().empty());
        }
        // The plug-in is declared after the subsystem and would be destroyed before it at the end
        // of the loop body. The explicit reset lets the subsystem go while the plug-in still
        // exists.
        plain.reset();
    }
}

TEST(DefaultAttributes, TheWalkByKind) {
    const VarData seven(7.0);
    struct Case {
        const char* what;
        std::uint32_t kind;
        VarData defaultValue;
        bool children;      // the record lists "a" (default 1.0) and "none" (no default)
        // The text after "dict:" lists the expected keys joined by commas, and nothing after it
        // means an empty dictionary.
        std::string result; // "default", "null", or "dict:<keys>"
    };
    // Kinds 0 to 6 and 9 return their default unchanged, even if the record lists children. Kind 7
    // builds a dictionary from its children and ignores its own default. Kind 8 does the same, but
    // only if it has a default, and is null otherwise. Kinds from 10 up give null.
    const Case cases[] = {
        {"kind 0", 0, seven, true, "default"},
        {"kind 1", 1, seven, false, "default"},
        {"kind 2", 2, seven, false, "default"},
        {"kind 3", 3, seven, false, "default"},
        {"kind 4", 4, seven, false, "default"},
        {"kind 5", 5, seven, false, "default"},
        {"kind 6", 6, seven, false, "default"},
        {"kind 9", 9, seven, false, "default"},
        {"kind 6 without default", 6, VarData(), false, "null"},
        {"dictionary", 7, VarData(), true, "dict:a"},
        {"dictionary, no members", 7, seven, false, "dict:"},
        {"optional dictionary without default", 8, VarData(), true, "null"},
        {"optional dictionary with default", 8, seven, true, "dict:a"},
        {"unknown kind", 10, seven, true, "null"},
        {"unknown kind 0xFFFFFFFF", 0xFFFFFFFFu, seven, true, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableBrowser browser;
        std::vector<const char16_t*> children;
        if (c.children) {
            children = {u"a", u"none"};
        }
        // The two child records are present in each case; what varies is whether "top" lists them.
        // In "dictionary, no members" they must therefore stay out of the result.
        browser.add("top", c.kind, c.defaultValue, children);
        browser.add("top/a", 0, VarData(1.0));
        browser.add("top/none", 2, VarData());
        zu::vor::Vector<WideString> path;
        path.push_back(WideString(u"top"));
        const VarData result = Subsystem::buildDefaultAttributes(browser, path);
        // The walk uses the caller's path as its working space, adding a name on the way down and
        // taking it off on the way back. A name left behind would send the next query to the wrong
        // record.
        EXPECT_EQ("top", PathText(path)) << "the path restored";
        if (c.result == "default") {
            EXPECT_EQ(0, c.defaultValue.compare(result));
            // Compares the type as well as the value, so a default that came back equal but as
            // another type would be noticed.
            EXPECT_EQ(c.defaultValue.getTypeWord(), result.getTypeWord());
        } else if (c.result == "null") {
            EXPECT_EQ(VarData::k_Null, result.getTypeWord());
        } else {
            ASSERT_EQ(VarData::k_Dictionary, result.getTypeCode());
            std::string keys;
            for (auto it = result.begin(); it != result.end(); it.next()) {
                WideString key;
                it.key()->getUnicodeString(key);
                keys += (keys.empty() ? "" : ",") + Text(key);
            }
            // Cuts off the five characters of "dict:". For "dict:" itself the start equals the
            // length, which substr allows, and the result is empty.
            EXPECT_EQ(c.result.substr(5), keys);
        }
    }
}

TEST(DefaultAttributes, NestedDictionariesAskEachPathOnce) {
    TableBrowser browser;
    browser.add("", 7, VarData(), {u"inner", u"empty", u"optional"});
    browser.add("inner", 7, VarData(), {u"x", u"y"});
    browser.add("inner/x", 3, VarData(true));
    // Has no default, so it is asked about but does not appear in inner, which ends up with x
    // alone.
    browser.add("inner/y", 9, VarData());
    browser.add("empty", 7, VarData());
    // Without a default of its own the optional dictionary is null at once. Its child z is not
    // asked about, which is why "optional/z" is missing from the expected list although it has a
    // default.
    browser.add("optional", 8, VarData(), {u"z"});
    browser.add("optional/z", 0, VarData(3.0));
    zu::vor::Vector<WideString> path;
    const VarData result = Subsystem::buildDefaultAttributes(browser, path);
    EXPECT_EQ(0u, path.size());
    // The walk goes depth first: both children of inner are asked before its sibling "empty", and
    // no path is asked twice.
    EXPECT_EQ((std::vector<std::string>{"", "inner", "inner/x", "inner/y", "empty", "optional"}),
              browser.asked)
        << "children in order, each from its parent's path";
    ASSERT_EQ(2u, result.getSize())
        << "an empty dictionary is a value, the optional one without default none";
    const VarData& inner = result.lookup(VarData(u"inner"));
    ASSERT_EQ(1u, inner.getSize());
    EXPECT_EQ(0, VarData(true).compare(inner.lookup(VarData(u"x"))));
    // A required dictionary without members stays in the result as an empty one, whereas a null
    // result is dropped. This gives the size of two: inner and empty.
    EXPECT_EQ(0u, result.lookup(VarData(u"empty")).getSize());
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
