// Shared by the configuration tree's tests: a subsystem without host, a recording path
// observer, and texts of names and paths. Every test ends with no tree node and no observer
// node left.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/TreeCountTest.h"
#include "zu/vor/WendoURL.h"

#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace test {

inline std::string Text(const zu::vor::WideString& text) {
    std::string narrow;
    for (zu::vor::WChar c : text) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

inline std::string Text(const zu::vor::WendoURL& path) {
    return Text(path.toString());
}

// Writes "<tag> <event>[ <path>]" into a shared log; an optional action runs inside a chosen
// event, after the entry is written.
class Recorder : public NodeObserverRx {
public:
    Recorder(std::vector<std::string>& log, const std::string& tag) : log(log), tag(tag) {}

    void notifyRenaming(const zu::vor::WendoURL& p) override { record("renaming " + Text(p)); }
    void notifyRenamed(const zu::vor::WendoURL& p) override { record("renamed " + Text(p)); }
    void notifyMoving(const zu::vor::WendoURL& p) override { record("moving " + Text(p)); }
    void notifyMoved(const zu::vor::WendoURL& p) override { record("moved " + Text(p)); }
    void notifyRemoving() override { record("removing"); }
    void notifyRemoved() override { record("removed"); }
    void notifyCreated() override { record("created"); }
    void notifyTrueConnectionCreating(const NodeObserverRx*) override { record("connecting"); }
    void notifyTrueConnectionRemoved(const NodeObserverRx*) override { record("disconnected"); }
    void notifyACLChanged() override { record("acl"); }

    // Runs once, in the first event whose name starts with the given word.
    void onEvent(const std::string& event, std::function<void()> action) {
        trigger = event;
        this->action = std::move(action);
    }

private:
    void record(const std::string& event) {
        log.push_back(tag + " " + event);
        if (action && event.compare(0, trigger.size(), trigger) == 0) {
            std::function<void()> run = std::move(action);
            action = nullptr;
            run();
        }
    }

    std::vector<std::string>& log;
    std::string tag;
    std::string trigger;
    std::function<void()> action;
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, LiveTreeNodes());
        ASSERT_EQ(0, LiveObserverNodes());
        subsystem.reset(new Subsystem(nullptr, nullptr));
    }

    void TearDown() override {
        subsystem.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
    }

    Node* computer() { return subsystem->getComputerNode().get(); }

    // A configured node of the given body under parent, owned by type 400.
    Node* configure(Node* parent, const char16_t* name, NodeBody* body, std::uint32_t type = 400) {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        made->setBody(body, type);
        return made.get();
    }

    // A monad of the class configured under parent, owned by type 400 (the body learns its node
    // at construction).
    Node* configureMonad(Node* parent, const char16_t* name, const char16_t* className = u"Fake") {
        NodeHandle made(new Node(name, subsystem.get(), parent));
        made->setBody(new Monad(made.get(), *subsystem->getMonadLoader(), className, VarData(), VarData(),
                                false, false),
                      400);
        return made.get();
    }

    Node* process(const char16_t* name, Node* parent = nullptr) {
        return ConfigureProcess(*subsystem, parent != nullptr ? parent : computer(), name);
    }
    Node* folder(Node* parent, const char16_t* name) { return configure(parent, name, new Folder(false)); }

    NodeHandle resolve(const char16_t* path) {
        return subsystem->getNode(zu::vor::WendoURL(path), NodeHandle());
    }

    NodeObserver observe(const char16_t* path, Recorder& recorder) {
        return NewNodeObserver(*subsystem, zu::vor::WendoURL(path), recorder);
    }

    std::unique_ptr<Subsystem> subsystem;
    std::vector<std::string> log;
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
