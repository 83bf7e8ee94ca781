// Shared by the tests of the subsystem's changing and browsing operations: a started subsystem
// whose storage plug-in (type 400) takes saved monad state and whose server plug-in logs the
// processes it is told of, two fake monad classes ("Fake" and "Other"), and a configured tree
// built directly on the nodes:
//
//   \\.\P       process, 400          \\.\Q      process, 400
//   \\.\P\F     folder, 400           \\.\Q\F    folder, 400
//   \\.\P\F\M   monad "Fake", 400     \\.\R      folder, 400, below the computer
//   \\.\P\G     folder, 200
//   \\.\P\D     monad "Fake", 200
//
// every node with an object id, and M with one configured connection. A snapshot text of the
// tree, the index and the connections, and recorders on every path, tell whether an operation
// changed anything.
#pragma once

#include "FakeMonads.h"
#include "QuietSubsystem.h"
#include "SubsystemFakes.h"

#include "support/wiring/CallLog.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoaderTest.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/monad/IMonadLibrary.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/security/ACL.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/WendoURL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {

constexpr std::uint32_t k_Storage = 400;
constexpr std::uint32_t k_Dynamic = 200;
constexpr std::uint32_t k_Engine = 0xFFFFFFFFu;

class LoggingServer : public plugin::IRealTimeServerPlugIn {
public:
    explicit LoggingServer(Log& log) : log(log) {}
    zu::vor::WideString getName() override { return u"server"; }
    plugin::PlugInType getType() override { return plugin::k_RealTimeServerPlugIn; }
    void release() override {}
    void registerProcess(const zu::vor::WideString& name) override {
        log.push_back("register " + Text(name));
    }
    void unregisterProcess(const zu::vor::WideString& name) override {
        log.push_back("unregister " + Text(name));
    }

private:
    Log& log;
};

// "Fake" and "Other", each a fake class of its own.
class TwoClassLibrary : public monad::IMonadLibrary {
public:
    TwoClassLibrary(FakeMonadClass& fake, FakeMonadClass& other) : fake(fake), other(other) {}
    ~TwoClassLibrary() override = default;

    monad::IMonadClass* getClass(const zu::vor::WideString& name) override {
        if (name.equalsNoCase(u"Fake")) {
            return &fake;
        }
        return name.equalsNoCase(u"Other") ? &other : nullptr;
    }
    zu::vor::Vector<zu::vor::WideString> getClassNames() override {
        zu::vor::Vector<zu::vor::WideString> names;
        names.push_back(zu::vor::WideString(u"Fake"));
        names.push_back(zu::vor::WideString(u"Other"));
        return names;
    }
    void release() override {}

    FakeMonadClass& fake;
    FakeMonadClass& other;
};

inline zu::vor::WendoURL Path(const char16_t* text) {
    return zu::vor::WendoURL(text);
}

// Calls, expecting exactly that exception class and text.
template <typename Call>
void ExpectThrown(Call call, const std::type_info& type, const std::string& what, const std::string& label) {
    try {
        call();
        ADD_FAILURE() << label << ": nothing thrown";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(type.name()), typeid(e).name()) << label << ": " << e.what();
        EXPECT_EQ(what, e.what()) << label;
    }
}

class ConfiguredTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, LiveTreeNodes());
        ASSERT_EQ(0, LiveObserverNodes());
        storage.reset(new FakeConfigurationPlugIn(plugInLog, "zel", k_Storage, k_ConfigCapabilitySavesState));
        loader = main::PlugInLoaderTestAccess::makeEmpty();
        main::PlugInLoaderTestAccess::enterConfiguration(*loader, k_Storage, storage.get());
        main::PlugInLoaderTestAccess::enterServer(*loader, 10, &server);
        subsystem.reset(new QuietSubsystem(&host));
        MonadLoaderTestAccess::addLibrary(*subsystem->getMonadLoader(), &library,
                                          zu::vor::WideString(u"/two.mnd"));
        subsystem->loadConfiguration(loader.get());

        p = addProcess(u"P", k_Storage);
        f = add(p, u"F", new Folder(false), k_Storage);
        m = addMonad(f, u"M", k_Storage);
        g = add(p, u"G", new Folder(false), k_Dynamic);
        d = addMonad(p, u"D", k_Dynamic);
        q = addProcess(u"Q", k_Storage);
        qf = add(q, u"F", new Folder(false), k_Storage);
        r = add(computer(), u"R", new Folder(false), k_Storage);
        connection = monadOf(m).addConnection(Path(u"\\\\.\\Q\\Src"), Path(u"In"));
        plugInLog.clear();
        serverLog.clear();
        calls.calls.clear();
    }

    void TearDown() override {
        observers.clear();
        subsystem.reset();
        loader.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
    }

    Node* computer() { return subsystem->getComputerNode().get(); }
    std::uint32_t id(Node* node) const { return node->getObjectId(); }
    // The text of the computer's path from the root, before the paths that events carry.
    std::string machine() { return Text(computer()->getURL(zu::vor::WendoURL::k_MachineURL)); }
    NodeHandle find(std::uint32_t objectId) { return subsystem->getObjectIndex().findNode(objectId); }

    // A configured node with an object id; its body keeps it.
    Node* add(Node* parent, const char16_t* name, NodeBody* body, std::uint32_t type) {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        subsystem->getObjectIndex().addNode(made.get());
        made->setBody(body, type);
        return made.get();
    }
    Node* addProcess(const char16_t* name, std::uint32_t type) {
        NodeHandle made(new Node(name, subsystem.get(), computer()));
        subsystem->getObjectIndex().addNode(made.get());
        made->setBody(new Process(made.get(), 0, DatabaseParams(), DatabaseParams(), zu::vor::RelTime(0), 0,
                                  false, false, VarData()),
                      type);
        return made.get();
    }
    Node* addMonad(Node* parent, const char16_t* name, std::uint32_t type) {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        subsystem->getObjectIndex().addNode(made.get());
        made->setBody(
            new Monad(made.get(), *subsystem->getMonadLoader(), u"Fake", VarData(), VarData(), false, false),
            type);
        return made.get();
    }

    static Monad& monadOf(Node* node) { return dynamic_cast<Monad&>(*node->getBody()); }

    // Records the events of the path as "<tag> <event>".
    void observe(const char16_t* path, const std::string& tag) {
        recorders.emplace_back(new Recorder(eventLog, tag));
        observers.push_back(NewNodeObserver(*subsystem, Path(path), *recorders.back()));
    }
    // Every configured path and one that names nothing.
    void observeAll() {
        const char16_t* paths[] = {u"\\\\.\\P",    u"\\\\.\\P\\F", u"\\\\.\\P\\F\\M",
                                   u"\\\\.\\P\\G", u"\\\\.\\P\\D", u"\\\\.\\Q",
                                   u"\\\\.\\Q\\F", u"\\\\.\\R",    u"\\\\.\\P\\Nothing"};
        for (const char16_t* path : paths) {
            observe(path, Text(zu::vor::WideString(path)));
        }
    }

    // The tree below the root (path, owner, id, body class, own list, connections), the index
    // and the number of live nodes.
    std::string snapshot() {
        std::string text;
        describe(subsystem->getRootNode(), text);
        const ObjectIndex& index = subsystem->getObjectIndex();
        for (std::uint32_t i = 1; i < index.getNextId(); ++i) {
            NodeHandle found = index.findNode(i);
            Monad* owner = index.findConnectionOwner(i);
            text += std::to_string(i) +
                    (found ? " node " + Text(found->getURL(zu::vor::WendoURL::k_LocalMachineURL)) : "") +
                    (owner != nullptr ? " connection" : "") + "\n";
        }
        return text + "live " + std::to_string(LiveTreeNodes());
    }

    testsupport::CallLog calls;
    FakeMonadClass fakeClass{calls};
    FakeMonadClass otherClass{calls};
    TwoClassLibrary library{fakeClass, otherClass};
    Log plugInLog;
    Log serverLog;
    LoggingServer server{serverLog};
    std::unique_ptr<FakeConfigurationPlugIn> storage;
    FakeHost host;
    std::unique_ptr<main::PlugInLoader> loader;
    std::unique_ptr<QuietSubsystem> subsystem;
    std::vector<std::string> eventLog;
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<NodeObserver> observers;

    Node* p = nullptr;
    Node* f = nullptr;
    Node* m = nullptr;
    Node* g = nullptr;
    Node* d = nullptr;
    Node* q = nullptr;
    Node* qf = nullptr;
    Node* r = nullptr;
    std::uint32_t connection = 0;

private:
    static void describe(const Node* node, std::string& text) {
        const NodeBody& body = *node->getBody();
        text += Text(node->getURL(zu::vor::WendoURL::k_LocalMachineURL)) + " " +
                std::to_string(node->getConfigType()) + " " + std::to_string(node->getObjectId()) + " " +
                typeid(body).name() + (node->hasOwnACL() ? " acl" : "");
        if (const Monad* monad = dynamic_cast<const Monad*>(&body)) {
            text += " connections " + std::to_string(monad->getConnections().size());
        }
        text += "\n";
        for (const Node::ChildMap::value_type& child : node->getChildren()) {
            describe(child.second, text);
        }
    }
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
