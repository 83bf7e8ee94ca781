// Loading the configuration from the store and applying the store's later changes, over store
// fixtures and a recording configuration interface: the calls and their order, the index between
// store objects and engine objects, and the messages of failures.
#include "zu/kestro/plugin/zel/StorageObserver.h"

#include "ConfigurationDouble.h"
#include "zu/kestro/config/zel/ClassConfiguration.h"
#include "zu/kestro/config/zel/ConfigurationFixture.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/vor/Exception.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "vxworksTest.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace zel = zu::kestro::config::zel;
namespace property = zel::property;
using zelload::Calls;
using zu::kestro::plugin::zel::StorageObserver;
using zu::vor::WendoURL;

namespace {

using Events = std::vector<std::string>;

// An access list with one host entry that carries the given name. Tests pass the object's own
// name, so a recorded "setACL(2, [F], 400)" shows that node 2 got the list of F and not that of
// its parent.
zu::security::ACL Acl(const char16_t* host) {
    zu::security::ACL acl(false, false);
    acl.addHostEntry(host, zu::security::AccessRights::fullAccess);
    return acl;
}

// Drives the observer directly. The tests change store objects through the same connection that
// the observer reads, so no commit is needed, and then hand it the notifications themselves.
// Expected texts carry engine ids, counted from 1 in the order in which nodes and connections are
// made.
class Loading : public zelstore::ConfigurationFixture {
protected:
    // With true the interface takes process settings, and newProcess2 and modifyProcess2 are
    // recorded. With false the observer has to fall back to newProcess and modifyProcess, which
    // carry no settings.
    zelload::RecordingConfiguration configuration2{true};
    zelload::RecordingConfiguration configuration1{false};
    std::unique_ptr<zelload::RecordingHost> host;
    std::unique_ptr<zel::Kestro> kestro;
    std::unique_ptr<StorageObserver> observer;

    void SetUp() override {
        ConfigurationFixture::SetUp();
        kestro.reset(new zel::Kestro(zel::Kestro::create(config())));
        make(configuration2);
    }
    void TearDown() override {
        // The observer goes first, since it was given the host and the store's connection. The
        // base fixture, which owns that connection, goes last.
        observer.reset();
        host.reset();
        kestro.reset();
        ConfigurationFixture::TearDown();
    }

    // A new observer over the configuration interface.
    void make(zelload::RecordingConfiguration& over) {
        observer.reset();
        // One queue factory at a time: the old host goes first.
        host.reset();
        host.reset(new zelload::RecordingHost(&over));
        observer.reset(new StorageObserver(host.get(), nullptr, config()));
        recorded = &over;
    }
    // Takes the recorded calls and leaves the list empty, so each check sees what happened since
    // the one before. A bare calls() throws away what the preparation recorded.
    Calls calls() {
        Calls taken;
        taken.swap(recorded->calls);
        return taken;
    }
    Events events() {
        Events taken;
        taken.swap(host->events);
        return taken;
    }
    void load() { observer->loadInitialConfig(*kestro); }

    // Fills the fields that kProcessP spells out. The engine object's list is read, extended and
    // written back as a whole, and the observer is told nothing: a test has to call load() or
    // notify.
    zel::Process addProcess(const char16_t* name, bool deployed) {
        zel::Process p = zel::Process::create(config());
        p.setName(name);
        p.setDeployed(deployed);
        p.setACL(Acl(name));
        p.setLogging(true);
        p.setLoggingDatabase({u"m", u"db", u"t"});
        p.setPeriod(2.5);
        p.setPlugInName(u"zel");
        p.setSaveMinutes(5);
        p.setSettings(VarData(u"s"));
        zu::vor::Vector<zel::Process> list = kestro->getProcesses();
        list.push_back(p);
        kestro->setProcesses(list);
        return p;
    }
    // The child has no parent yet, so moveTo finds no old list to clean and just links it to the
    // parent on both sides.
    template <class T>
    T addChild(zel::Node& parent, const char16_t* name) {
        T child = T::create(config());
        child.setName(name);
        child.setACL(Acl(name));
        moveTo(child, parent);
        return child;
    }
    zel::Folder addFolder(zel::Node& parent, const char16_t* name) {
        return addChild<zel::Folder>(parent, name);
    }
    zel::Monad addMonad(zel::Node& parent, const char16_t* name) {
        zel::Monad m = addChild<zel::Monad>(parent, name);
        m.setClassName(u"Tag");
        m.setAttributes(VarData(u"attributes"));
        m.setState(VarData(u"state"));
        return m;
    }
    // Links both sides, the connection to its monad and the monad's list to the connection. The
    // local c hides the fixture's c in this method.
    zel::Connection addConnection(zel::Monad& monad, const char16_t* source, const char16_t* item) {
        zel::Connection c = zel::Connection::create(config());
        c.setFirstURL(WendoURL(source));
        c.setSecondURL(WendoURL(item));
        c.setMonad(monad);
        zu::vor::Vector<zel::Connection> list = monad.getConnections();
        list.push_back(c);
        monad.setConnections(list);
        return c;
    }
    // The node leaves its parent's children for the new parent's.
    static void moveTo(zel::Node& node, zel::Node& parent) {
        try {
            zel::Node old = node.getParent();
            zu::vor::Vector<zel::Node> kept;
            for (const zel::Node& n : old.getChildren())
                if (n.getID() != node.getID())
                    kept.push_back(n);
            old.setChildren(kept);
        } catch (const zu::vor::exception::NotFound&) {
        }
        node.setParent(parent);
        zu::vor::Vector<zel::Node> children = parent.getChildren();
        children.push_back(node);
        parent.setChildren(children);
    }
    // Stands in for the store's delivery. The attribute numbers have to name what the test
    // changed, because the observer chooses its calls by them and not by comparing values.
    void modified(const zel::Object& object, const zel::AttributeSet& attributes) {
        observer->notifyObjectModified(object, attributes);
    }

    zelload::RecordingConfiguration* recorded = nullptr;
};

// The record of a process named P from addProcess on the interface with settings. Loading adds the
// id, as in " -> 1". A process of another name or plug-in name gives another text.
const char* const kProcessP = "newProcess2(P, true, m|db|t, false, ||, 2.5s, 400, 5, s, 400)";

TEST_F(Loading, TheFirstActiveProjectGivesTheSystemProcess) {
    auto project = [&](bool active, const char16_t* acl) {
        zel::Project p = zel::Project::create(config());
        p.setActive(active);
        p.setACL(Acl(acl));
        return p;
    };
    auto configuration = [&](const char16_t* name, const VarData& value) {
        zel::ClassConfiguration c = zel::ClassConfiguration::create(config());
        c.setClassName(name);
        c.setValue(value);
        return c;
    };
    // The inactive project stands first in the list and must be passed over; of the two active
    // ones the earlier wins. The access list [first] tells which was used, since the inactive one
    // has the same class configurations.
    zel::Project inactive = project(false, u"inactive");
    zel::Project first = project(true, u"first");
    zel::Project second = project(true, u"second");
    zu::vor::Vector<zel::ClassConfiguration> configurations;
    configurations.push_back(configuration(u"Tag", VarData(1.0)));
    configurations.push_back(configuration(u"Alarm", VarData(u"x")));
    // Tag is configured twice, with 1 and then 2. The later value wins, hence Tag=2 in the
    // expected call.
    configurations.push_back(configuration(u"Tag", VarData(2.0)));
    first.setClassConfigurations(configurations);
    inactive.setClassConfigurations(configurations);
    zu::vor::Vector<zel::Project> projects;
    projects.push_back(inactive);
    projects.push_back(first);
    projects.push_back(second);
    kestro->setProjects(projects);
    load();
    EXPECT_EQ((Calls{"loadSystemProcess({Alarm=x, Tag=2}, [first], 400)"}), calls());
    EXPECT_EQ(Events(), events());
}

TEST_F(Loading, AProcessLoadsItselfThenItsChildrenInOrder) {
    zel::Process p = addProcess(u"P", true);
    zel::Folder f = addFolder(p, u"F");
    zel::Monad m = addMonad(f, u"M");
    const zel::Connection c1 = addConnection(m, u"\\\\.\\Q\\Source1", u"Input");
    addConnection(m, u"\\\\.\\Q\\Source2", u"Output");
    addFolder(p, u"G");
    addMonad(p, u"N");
    zel::Process q = addProcess(u"Q", false);
    addFolder(q, u"H");
    load();
    // A node is made first, because its ACL, connections and children all need its id. M gets id
    // 3, its connections 4 and 5 follow before the sibling G gets 6. Q is not deployed, so neither
    // it nor H appears.
    EXPECT_EQ((Calls{std::string(kProcessP) + " -> 1", "setACL(1, [P], 400)", "newFolder(1, F, 400) -> 2",
                     "setACL(2, [F], 400)", "newMonad(2, M, Tag, attributes, state, 400, false) -> 3",
                     "setACL(3, [M], 400)", "addConnection(\\\\.\\Q\\Source1, 3, Input, 400) -> 4",
                     "addConnection(\\\\.\\Q\\Source2, 3, Output, 400) -> 5", "newFolder(1, G, 400) -> 6",
                     "setACL(6, [G], 400)", "newMonad(1, N, Tag, attributes, state, 400, false) -> 7",
                     "setACL(7, [N], 400)"}),
              calls());
    EXPECT_EQ((Events{"0 \\\\.\\P: Loaded process."}), events());
    EXPECT_EQ(m.getID(), observer->findGuid(3));
    EXPECT_EQ(c1.getID(), observer->findGuid(4));
    // An id that was never given out yields the null GUID, not an exception.
    EXPECT_EQ(zu::vor::Guid(), observer->findGuid(99));
}

TEST_F(Loading, WithoutSettingsTheFormsWithoutSettingsAreUsed) {
    make(configuration1);
    zel::Process p = addProcess(u"P", true);
    // With this plug-in name the number before the save minutes is 0, where kProcessP has 400 for
    // a process that names zel.
    p.setPlugInName(u"Elsewhere");
    load();
    EXPECT_EQ((Calls{"newProcess(P, true, m|db|t, false, ||, 2.5s, 0, 5, 400) -> 1", "setACL(1, [P], 400)"}),
              calls());
    p.setSaveMinutes(9);
    // One attribute changed, yet the whole definition is sent again with the new 9 in it.
    modified(p, {15});
    EXPECT_EQ((Calls{"modifyProcess(1, true, m|db|t, false, ||, 2.5s, 0, 9, 400)"}), calls());

    make(configuration2);
    load();
    calls();
    modified(p, {13});
    EXPECT_EQ((Calls{"modifyProcess2(1, true, m|db|t, false, ||, 2.5s, 0, 9, s, 400)"}), calls());
    // Values outside the definition's fields change nothing: the text and the flag as such.
    modified(p, {3, 16, 17});
    EXPECT_EQ(Calls(), calls());
}

TEST_F(Loading, DeployingLoadsTheSubtreeAndUndeployingForgetsIt) {
    zel::Process q = addProcess(u"P", false);
    zel::Folder f = addFolder(q, u"F");
    zel::Monad m = addMonad(f, u"M");
    const zel::Connection c = addConnection(m, u"\\\\.\\Q\\S", u"Input");
    load();
    EXPECT_EQ(Calls(), calls());
    // A folder below the undeployed process has no parent in the engine: nothing, silently.
    observer->notifyObjectAdded(f);
    // A removal of an object never loaded does nothing.
    observer->notifyObjectRemoved(f.getID());
    EXPECT_EQ(Calls(), calls());

    q.setDeployed(true);
    modified(q, {17});
    EXPECT_EQ((Calls{std::string(kProcessP) + " -> 1", "setACL(1, [P], 400)", "newFolder(1, F, 400) -> 2",
                     "setACL(2, [F], 400)", "newMonad(2, M, Tag, attributes, state, 400, false) -> 3",
                     "setACL(3, [M], 400)", "addConnection(\\\\.\\Q\\S, 3, Input, 400) -> 4"}),
              calls());
    EXPECT_EQ((Events{"0 \\\\.\\P: Loaded process."}), events());

    // One removeNode on the process is enough for the engine, but the observer must drop the
    // entries of the whole subtree itself, ids 1 to 4. The repeated notification and the late
    // removal of the monad then find nothing to do.
    q.setDeployed(false);
    modified(q, {17});
    EXPECT_EQ((Calls{"removeNode(1, true, 400)"}), calls());
    for (std::uint32_t id = 1; id <= 4; ++id)
        EXPECT_EQ(zu::vor::Guid(), observer->findGuid(id)) << id;
    modified(q, {17});
    observer->notifyObjectRemoved(m.getID());
    EXPECT_EQ(Calls(), calls());

    q.setDeployed(true);
    modified(q, {17});
    // Four objects and three access lists make seven calls; the connection has no ACL. Ids are not
    // used again: the process is 5, the folder 6, the monad 7 and the connection 8.
    EXPECT_EQ(7u, calls().size());
    EXPECT_EQ(c.getID(), observer->findGuid(8));
}

TEST_F(Loading, AMonadMovedOutOfTheLoadedTreeAndBack) {
    zel::Process p = addProcess(u"P", true);
    zel::Folder f = addFolder(p, u"F");
    zel::Monad m = addMonad(f, u"M");
    zel::Connection c = addConnection(m, u"\\\\.\\Q\\S", u"Input");
    zel::Process q = addProcess(u"Q", false);
    zel::Folder h = addFolder(q, u"H");
    load();
    calls();
    events();

    // H lies below an undeployed process and has no engine id, so for the engine this move is a
    // removal. The connection, id 4, has to be forgotten with its monad.
    moveTo(m, h);
    modified(m, {1});
    EXPECT_EQ((Calls{"removeNode(3, true, 400)"}), calls());
    EXPECT_EQ(zu::vor::Guid(), observer->findGuid(3));
    EXPECT_EQ(zu::vor::Guid(), observer->findGuid(4));

    moveTo(m, f);
    // Parent and name are both reported, but the monad is made anew with its current name, so no
    // rename or move follows. It gets id 5 and its connection 6.
    modified(m, {1, 5});
    EXPECT_EQ((Calls{"newMonad(2, M, Tag, attributes, state, 400, false) -> 5", "setACL(5, [M], 400)",
                     "addConnection(\\\\.\\Q\\S, 5, Input, 400) -> 6"}),
              calls());
    // The connection's entry is the new one: a change replaces the engine's new connection.
    c.setFirstURL(WendoURL(u"\\\\.\\Q\\T"));
    modified(c, {20});
    EXPECT_EQ((Calls{"removeObject(6, 400)", "addConnection(\\\\.\\Q\\T, 5, Input, 400) -> 7"}), calls());

    // Within the loaded tree a move is a move.
    zel::Folder g = addFolder(p, u"G");
    observer->notifyObjectAdded(g);
    calls();
    // Both parents are known now: M is 5 and G became 8 when it was added. The monad keeps its id,
    // and its connection stays as it is.
    moveTo(m, g);
    modified(m, {1});
    EXPECT_EQ((Calls{"moveNode(5, 8, 400)"}), calls());
    EXPECT_EQ(Events(), events());
}

TEST_F(Loading, ConnectionsAddedOrChangedLaterKeepTheStartUpOrder) {
    zel::Process p = addProcess(u"P", true);
    zel::Monad m = addMonad(p, u"M");
    zel::Connection c1 = addConnection(m, u"\\\\.\\Q\\Source1", u"Input");
    load();
    EXPECT_EQ("addConnection(\\\\.\\Q\\Source1, 2, Input, 400) -> 3", calls().back());

    // Adding the connection to the store tells the observer nothing. The notification on the next
    // line makes it known to the engine, with source, monad and item in the order used at load.
    const zel::Connection c2 = addConnection(m, u"\\\\.\\Q\\Source2", u"Output");
    observer->notifyObjectAdded(c2);
    EXPECT_EQ((Calls{"addConnection(\\\\.\\Q\\Source2, 2, Output, 400) -> 4"}), calls());
    // Already known: nothing.
    observer->notifyObjectAdded(c2);
    EXPECT_EQ(Calls(), calls());

    // A connection is not changed in place. The old one, 3, is removed and a new one made as 5,
    // and the index has to follow to the new id.
    c1.setSecondURL(WendoURL(u"Other"));
    modified(c1, {21});
    EXPECT_EQ((Calls{"removeObject(3, 400)", "addConnection(\\\\.\\Q\\Source1, 2, Other, 400) -> 5"}),
              calls());
    EXPECT_EQ(c1.getID(), observer->findGuid(5));

    observer->notifyObjectRemoved(c2.getID());
    EXPECT_EQ((Calls{"removeObject(4, 400)"}), calls());
    EXPECT_EQ(zu::vor::Guid(), observer->findGuid(4));
}

TEST_F(Loading, UndeployingAProcessWhoseChildListNamesItselfEnds) {
    zel::Process p = addProcess(u"P", true);
    zel::Folder f = addFolder(p, u"F");
    addMonad(f, u"M");
    load();
    calls();
    // P now stands in its own list and in that of F. A walk that followed children without
    // noticing what it has already dropped would go from P to F and back to P without end.
    zu::vor::Vector<zel::Node> children = p.getChildren();
    children.push_back(p);
    p.setChildren(children);
    zu::vor::Vector<zel::Node> below = f.getChildren();
    below.push_back(p);
    f.setChildren(below);

    p.setDeployed(false);
    modified(p, {17});
    EXPECT_EQ((Calls{"removeNode(1, true, 400)"}), calls());
    for (std::uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(zu::vor::Guid(), observer->findGuid(id)) << id;
}

TEST_F(Loading, NodeChangesInOneBatch) {
    zel::Process p = addProcess(u"P", true);
    zel::Folder f = addFolder(p, u"F");
    zel::Monad m = addMonad(f, u"M");
    load();
    calls();
    events();

    observer->notifyBeginObservation();
    m.setName(u"M2");
    m.setAttributes(VarData(u"changed"));
    // Name and attributes are reported together and give two calls, the rename first. The monad is
    // read at this moment, so the call still carries the old state "state".
    modified(m, {5, 34});
    m.setState(VarData(u"saved"));
    // A change of state alone gives no call. The value "saved" reaches the engine with the next
    // modifyMonad, the one caused by the new class name.
    modified(m, {35});
    m.setACL(Acl(u"other"));
    m.setClassName(u"Alarm");
    modified(m, {4, 32});
    f.setName(u"F2");
    modified(f, {5});
    p.setName(u"P2");
    modified(p, {5});
    observer->notifyEndObservation();
    EXPECT_EQ(
        (Calls{"beginUpdates(400)", "renameNode(3, M2, 400)", "modifyMonad(3, Tag, changed, state, 400)",
               "setACL(3, [other], 400)", "modifyMonad(3, Alarm, changed, saved, 400)",
               "renameNode(2, F2, 400)", "renameNode(1, P2, 400)", "endUpdates(400)"}),
        calls());

    // Objects of other kinds change nothing.
    zel::Project project = zel::Project::create(config());
    modified(project, {67});
    modified(*kestro, {24});
    EXPECT_EQ(Calls(), calls());
    EXPECT_EQ(Events(), events());
}

TEST_F(Loading, FailuresGiveTheirMessages) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    zel::Process p = addProcess(u"P", true);
    zel::Folder f = addFolder(p, u"F");
    zel::Monad m = addMonad(f, u"M");
    zel::Monad n = addMonad(f, u"N");
    // Makes an action that throws with the given text. Set under a call's name in failing, it is
    // run for each such call until the map is cleared, so every step below clears it before
    // preparing the next.
    auto refuse = [](const char* what) { return [what] { throw std::runtime_error(what); }; };
    // Both monads fail and each has its own event, while the process still reports that it is
    // loaded: a child that fails does not stop its siblings or its parent.
    configuration2.failing["newMonad"] = refuse("refused");
    load();
    configuration2.failing.clear();
    EXPECT_EQ((Events{"2 \\\\.\\P\\F\\M: Failed to load Node: refused",
                      "2 \\\\.\\P\\F\\N: Failed to load Node: refused", "0 \\\\.\\P: Loaded process."}),
              events());
    EXPECT_NE(std::string::npos, console.take().find("zu/kestro/plugin/zel/StorageObserver(447)"));

    // The folder's own form; the path is read after the change.
    configuration2.failing["renameNode"] = refuse("no rename");
    f.setName(u"F2");
    // The store already holds F2 while the engine refused the rename, so the message names
    // \\.\P\F2.
    modified(f, {5});
    EXPECT_EQ((Events{"2 Unable to modify Folder: \\\\.\\P\\F2:no rename"}), events());
    EXPECT_NE(std::string::npos, console.take().find("StorageObserver(721)"));
    configuration2.failing.clear();
    zel::Monad k = addMonad(f, u"K");
    // Added while no failure is set, so that K gets into the index. A change to a node that was
    // never loaded would not reach renameNode. The folder and the monad word their messages
    // differently.
    observer->notifyObjectAdded(k);
    configuration2.failing["renameNode"] = refuse("no rename");
    modified(k, {5});
    EXPECT_EQ((Events{"2 \\\\.\\P\\F2\\K: Unable to modify I/O Server: no rename"}), events());
    EXPECT_NE(std::string::npos, console.take().find("StorageObserver(705)"));
    configuration2.failing.clear();

    // A connection has no path of its own: no prefix, and the path failure is reported.
    configuration2.failing["addConnection"] = refuse("no connection");
    const zel::Connection connection = addConnection(k, u"\\\\.\\Q\\S", u"Input");
    observer->notifyObjectAdded(connection);
    EXPECT_EQ((Events{"2 Failed to add connection: no connection"}), events());
    std::string text = console.take();
    EXPECT_NE(std::string::npos, text.find("StorageObserver(471)")) << text;
    EXPECT_NE(std::string::npos, text.find("StorageObserver(49)")) << text;
    configuration2.failing.clear();

    // A process.
    configuration2.failing["newProcess2"] = refuse("no process");
    // Created undeployed and then switched, so that the process arrives through the deployment
    // change and not through load().
    zel::Process q = addProcess(u"Q", false);
    q.setDeployed(true);
    modified(q, {17});
    EXPECT_EQ((Events{"2 \\\\.\\Q: Failed to load Process: no process"}), events());
    EXPECT_NE(std::string::npos, console.take().find("StorageObserver(326)"));
    configuration2.failing.clear();

    // An object that went away, or a reference that holds nothing: silent.
    configuration2.failing["newFolder"] = [] { throw zu::vor::exception::NotFound2("gone", "x", 1); };
    observer->notifyObjectAdded(addFolder(p, u"G"));
    configuration2.failing["newMonad"] = [] { throw zu::vor::exception::NonexistentException("x", 1); };
    observer->notifyObjectAdded(addMonad(p, u"O"));
    // This connection was created without a monad, so the observer finds no parent for it and
    // stays silent.
    observer->notifyObjectAdded(zel::Connection::create(config()));
    EXPECT_EQ(Events(), events());
    EXPECT_EQ("", console.take());

    // The first step of the load, on a new observer.
    make(configuration2);
    // The first read of a reference list fails. load() reports this as an event and returns,
    // unlike a failure to register with the store, which it throws.
    c.failCall("IzelFastObject::GetReferenceArray", 1, static_cast<ZELSTATUS>(0x80004005u), 0);
    load();
    EXPECT_EQ(
        (Events{"2 Failed to load initial configuration: A CzelException was encountered (0x80004005)"}),
        events());
    EXPECT_NE(std::string::npos, console.take().find("StorageObserver(201)"));
}

TEST_F(Loading, UnusableObjectsGiveOneMessagePerBatch) {
    const zu::vor::osdep::ScopedConsoleLevels levels(1, true);
    vxtest::ConsoleCapture console;
    const zel::Object a = zel::Object::create(config(), zel::KstMonadID);
    const zel::Object b = zel::Object::create(config(), zel::KstFolderID);
    const std::string failure = std::string("2 ") + zu::kestro::plugin::zel::k_ZELFailureMsg;
    for (int batch = 0; batch < 2; ++batch) {
        observer->notifyBeginObservation();
        // Two failures are set, one for each notification below, yet one event is expected. The
        // second round shows that the next batch reports again: the message is held back within a
        // batch, not for good.
        c.failCall("IzelObject::GetGuid", 2, static_cast<ZELSTATUS>(0x80004005u), 0);
        observer->notifyObjectAdded(a);
        modified(b, {5});
        observer->notifyEndObservation();
        EXPECT_EQ((Events{failure}), events()) << batch;
    }

    // A class the engine does not know, and a plain node.
    const zel::Object unknown =
        zel::Object::create(config(), zu::vor::Guid(0x1234, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    observer->notifyObjectAdded(unknown);
    modified(unknown, {5});
    const std::string text = console.take();
    EXPECT_NE(std::string::npos,
              text.find("StorageObserver(500): Release Assertion failed: zel::Object::Type == k_error"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("StorageObserver(744): Release Assertion failed: zel::Object::Type == k_Error"))
        << text;
    zel::Process p = addProcess(u"P", true);
    load();
    events();
    calls();
    // A plain node has a valid place in the tree and a path, but is neither folder nor monad nor
    // process. It gives an event with its path and no call to the engine.
    zel::Node node = zel::Node::create(config(), zel::KstNodeID);
    node.setName(u"Plain");
    moveTo(node, p);
    observer->notifyObjectAdded(node);
    EXPECT_EQ((Events{"2 \\\\.\\P\\Plain: Invalid Object"}), events());
    EXPECT_EQ(Calls(), calls());
}

TEST_F(Loading, AFailedStartLoadsNothing) {
    addProcess(u"P", true);
    c.failCall("IzelStorage::AddObserver", 1, static_cast<ZELSTATUS>(0x80004005u), 0);
    // Registering as an observer comes before the first call to the configuration, so a refusal
    // leaves the engine untouched. The deployed process is there to show that it was not loaded.
    EXPECT_THROW(load(), CzelException);
    EXPECT_EQ(Calls(), calls());
}

// The whole road: another client deploys a process and commits; the batch reaches the engine
// thread through the main queue and is applied between the update brackets.
TEST_F(Loading, ACommitOfAnotherClientIsApplied) {
    zel::Process p = addProcess(u"P", false);
    addFolder(p, u"F");
    // The other client has its own connection and would not find the process before this commit.
    config().commit();
    // P is undeployed, so the load records nothing. It registers the observer with the store,
    // without which the other client's commit would not arrive.
    load();
    ZELGUID otherId{};
    IzelStorage* other = c.newClient(&otherId);
    IzelObject* raw = nullptr;
    ASSERT_EQ(0, other->GetObject(zel::ToZelGuid(p.getID()), &raw));
    {
        // The wrapper holds a reference of its own, so the raw one is released at once. The block
        // ends the wrapper before its client is released below.
        zel::Process theirs(raw);
        raw->Release();
        theirs.setDeployed(true);
    }
    IzelUnknown* done = nullptr;
    ASSERT_EQ(0, other->Commit(0, &done));
    if (done != nullptr)
        done->Release();
    other->Release();
    // The store delivers on its own time, and a delivery only posts to the main queue. Draining
    // before the wait is over could find the queue empty; draining here applies the batch on the
    // test's own thread.
    ASSERT_TRUE(c.waitDelivered(10000));
    host->drain();
    EXPECT_EQ((Calls{"beginUpdates(400)", std::string(kProcessP) + " -> 1", "setACL(1, [P], 400)",
                     "newFolder(1, F, 400) -> 2", "setACL(2, [F], 400)", "endUpdates(400)"}),
              calls());
}

} // namespace
