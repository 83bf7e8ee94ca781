#include "zu/kestro/config/Connection.h"

#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/vor/WendoURL.h"

#include "TreeFixture.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"

#include <gtest/gtest.h>

#include <functional>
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
using End = testsupport::FakeEndPoint<double, false>;
using zu::vor::WendoURL;

// A monad-like end: its record is made on the first request, for the fake end point, and
// dropped by notifyDisconnected once nothing is connected to it.
class EndBody : public NodeBody {
public:
    explicit EndBody(End& end) : end(end) {}

    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& out) override {
        if (!record) {
            record.reset(
                new sig::ConnectionInfo(&end, end.record.streamInfo.inputType, end.record.streamInfo.flags));
        }
        out = record.get();
        return k_StatusDone;
    }
    void notifyDisconnected() override {
        end.log.add(end.name, "notifyDisconnected");
        if (onDisconnected) {
            onDisconnected();
        }
        if (record && !record->isConnected()) {
            record.reset();
        }
    }

    End& end;
    std::function<void()> onDisconnected;
    std::unique_ptr<sig::ConnectionInfo> record;
};

// Writes "<tag>.<event>" into the call log, so that path events and wiring calls show in one
// order. An action may run inside the connection events.
class Watcher : public NodeObserverRx {
public:
    Watcher(CallLog& log, const std::string& tag) : log(log), tag(tag) {}

    void notifyRemoving() override { log.add(tag, "removing"); }
    void notifyCreated() override { log.add(tag, "created"); }
    void notifyTrueConnectionCreating(const NodeObserverRx* c) override {
        log.add(tag, "connecting").argument = c;
        if (onConnecting) {
            std::function<void()> run = std::move(onConnecting);
            onConnecting = nullptr;
            run();
        }
    }
    void notifyTrueConnectionRemoved(const NodeObserverRx* c) override {
        log.add(tag, "disconnected").argument = c;
    }

    std::function<void()> onConnecting;

private:
    CallLog& log;
    std::string tag;
};

class ConfiguredConnection : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        p = process(u"P");
        f = folder(p, u"F");
    }

    void TearDown() override {
        connections.clear();
        TreeTest::TearDown();
    }

    Node* end(Node* parent, const char16_t* name, End& fake) {
        return configure(parent, name, new EndBody(fake));
    }
    EndBody& bodyOf(Node* node) { return *static_cast<EndBody*>(node->getBody()); }

    // A connection owned by the monad at sinkMonad: the sink resolves against it, the source
    // against its parent.
    Connection& connect(const WendoURL& source, const WendoURL& sink, Node* sinkMonad) {
        connections.emplace_back(new Connection(*subsystem, source, sink, NodeHandle(sinkMonad),
                                                NodeHandle(sinkMonad->getParent())));
        return *connections.back();
    }

    NodeObserver watch(const char16_t* path, Watcher& watcher) {
        return NewNodeObserver(*subsystem, WendoURL(path), watcher);
    }

    // The calls that change connections and the events of watchers and bodies, in order.
    std::vector<std::string> events() const {
        static const std::set<std::string> kept = {"connectOutput",      "connectInput", "disconnectOutput",
                                                   "disconnectInput",    "removing",     "created",
                                                   "notifyDisconnected", "connecting",   "disconnected"};
        std::vector<std::string> out;
        for (const testsupport::Call& c : calls.calls) {
            if (kept.count(c.op) != 0) {
                out.push_back(c.who + "." + c.op);
            }
        }
        return out;
    }

    // What the first such call was given.
    const void* argumentOf(const std::string& who, const std::string& op) const {
        for (const testsupport::Call& c : calls.calls) {
            if (c.who == who && c.op == op) {
                return c.argument;
            }
        }
        return nullptr;
    }

    // True when a value pushed at source reaches sink.
    static bool carries(End& source, End& sink, double value) {
        sink.received.clear();
        return source.push(value) && sink.received.size() == 1 && sink.received[0].op == "write" &&
               sink.received[0].value == value;
    }

    Node* p = nullptr;
    Node* f = nullptr;
    CallLog calls;
    End src{"src", calls};
    End sink{"sink", calls};
    End other{"other", calls};
    std::vector<std::unique_ptr<Connection>> connections;
};

const WendoURL k_Itself;

TEST_F(ConfiguredConnection, JoinsExistingEndsAfterTellingOnlyTheSinkPath) {
    Node* source = end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Watcher atSink(calls, "atSink");
    Watcher atFolder(calls, "atFolder");
    Watcher atSource(calls, "atSource");
    Watcher below(calls, "below");
    NodeObserver o1 = watch(u"\\\\.\\P\\F\\Mon", atSink);
    NodeObserver o2 = watch(u"\\\\.\\P\\F", atFolder);
    NodeObserver o3 = watch(u"\\\\.\\P\\F\\Src", atSource);
    NodeObserver o4 = watch(u"\\\\.\\P\\F\\Mon\\X", below);

    Connection& c = connect(WendoURL(u"Src"), k_Itself, monad);

    EXPECT_TRUE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"atSink.connecting", "src.connectOutput", "sink.connectInput"}),
              events());
    EXPECT_EQ(&c.getSinkItem(), argumentOf("atSink", "connecting"));
    EXPECT_TRUE(carries(src, sink, 2.5));
    EXPECT_TRUE(bodyOf(source).record->sinks->count(bodyOf(monad).record.get()) == 1);
}

TEST_F(ConfiguredConnection, WaitsForASourceMadeLater) {
    Node* monad = end(f, u"Mon", sink);
    Connection& c = connect(WendoURL(u"\\\\.\\P\\G\\Src"), k_Itself, monad);
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(events().empty());
    // The lookups left no placeholder behind.
    EXPECT_EQ(nullptr, p->findChild(u"G"));

    Node* g = folder(p, u"G");
    EXPECT_FALSE(c.isConnected());
    end(g, u"Src", src);

    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 7.0));
}

TEST_F(ConfiguredConnection, EndsThatOfferNoRecordLeaveItUnconnected) {
    Node* monad = end(f, u"Mon", sink);
    end(f, u"Src", src);
    const WendoURL sources[] = {WendoURL(u"..\\F"), WendoURL(u"\\\\.\\P"), WendoURL(u"Missing"),
                                WendoURL(u"\\\\.\\Q\\T")};
    for (const WendoURL& source : sources) {
        SCOPED_TRACE(Text(source));
        Connection& c = connect(source, k_Itself, monad);
        EXPECT_FALSE(c.isConnected());
    }
    // A sink path that names the folder.
    Connection& toFolder = connect(WendoURL(u"Src"), WendoURL(u"..\\..\\F"), monad);
    EXPECT_FALSE(toFolder.isConnected());
    EXPECT_TRUE(events().empty());
}

TEST_F(ConfiguredConnection, RemovingTheSourceDisconnectsThenTellsTheSinkPathThenBothNodes) {
    Node* source = end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Connection& c = connect(WendoURL(u"Src"), k_Itself, monad);
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon", atSink);
    calls.clear();

    source->eviscerate(false, false);

    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "atSink.disconnected",
                                        "src.notifyDisconnected", "sink.notifyDisconnected"}),
              events());
    EXPECT_EQ(&c.getSinkItem(), argumentOf("atSink", "disconnected"));
    // The sink's record went with its last connection.
    EXPECT_FALSE(bodyOf(monad).record);

    // It waits at the path: a new source there connects.
    end(f, u"Src", src);
    EXPECT_TRUE(c.isConnected());
}

TEST_F(ConfiguredConnection, RenamingTheSinkMonadWithARelativeSinkPathKeepsIt) {
    end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Connection& c = connect(WendoURL(u"Src"), k_Itself, monad);
    calls.clear();

    monad->rename(u"Renamed");

    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\P\\F\\Renamed",
              Text(c.getSinkItem().getObserver().getPath()));
    EXPECT_TRUE(carries(src, sink, 1.0));
}

TEST_F(ConfiguredConnection, RenamingAnAbsolutelyNamedSourceDisconnectsItUntilRenamedBack) {
    Node* source = end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    const WendoURL configured(u"\\\\.\\P\\F\\Src");
    Connection& c = connect(configured, k_Itself, monad);
    calls.clear();

    source->rename(u"Other");

    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput",
                                        "src.notifyDisconnected", "sink.notifyDisconnected"}),
              events());
    // It waits at the configured path, not at the renamed node.
    ObserverNodeRef waiting = subsystem->getObserverNode(configured, NodeHandle());
    EXPECT_TRUE(c.getSourceItem().getObserver().isObserving(waiting.get()));
    EXPECT_FALSE(carries(src, sink, 1.0));

    source->rename(u"Src");
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(carries(src, sink, 3.0));
}

TEST_F(ConfiguredConnection, RelativeSourceFollowsItsFolderButNotALoneMove) {
    Node* source = end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Node* q = process(u"Q");
    Connection& c = connect(WendoURL(u"Src"), k_Itself, monad);
    calls.clear();

    f->moveTo(q);
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(carries(src, sink, 4.0));

    source->moveTo(p);
    EXPECT_FALSE(c.isConnected());
    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput",
                                        "src.notifyDisconnected", "sink.notifyDisconnected"}),
              events());
    EXPECT_EQ("\\\\" + Text(computer()->getName()) + "\\Q\\F\\Src",
              Text(c.getSourceItem().getObserver().getPath()));

    source->moveTo(f);
    EXPECT_TRUE(c.isConnected());
}

TEST_F(ConfiguredConnection, SecondConnectionToASinkConnectsWhenTheFirstIsDeleted) {
    end(f, u"Src", src);
    end(f, u"Other", other);
    Node* monad = end(f, u"Mon", sink);
    Connection& first = connect(WendoURL(u"Src"), k_Itself, monad);
    Connection& second = connect(WendoURL(u"Other"), k_Itself, monad);
    EXPECT_TRUE(first.isConnected());
    EXPECT_FALSE(second.isConnected());
    EXPECT_TRUE(carries(src, sink, 1.0));
    EXPECT_FALSE(carries(other, sink, 2.0));

    connections.erase(connections.begin());

    EXPECT_TRUE(second.isConnected());
    EXPECT_TRUE(carries(other, sink, 5.0));
    EXPECT_FALSE(carries(src, sink, 6.0));
}

TEST_F(ConfiguredConnection, DeletingAConnectedConnectionDisconnectsBeforeItsRegistrationsEnd) {
    end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon", atSink);
    ObserverNodeRef sinkPath = CountObserverNode(o.getObserverNode());
    connect(WendoURL(u"Src"), k_Itself, monad);
    std::uint32_t registrationsWhenTold = 0;
    bodyOf(monad).onDisconnected = [&] { registrationsWhenTold = sinkPath->getObserverCount(); };
    calls.clear();

    connections.clear();

    EXPECT_EQ((std::vector<std::string>{"src.disconnectOutput", "sink.disconnectInput", "atSink.disconnected",
                                        "src.notifyDisconnected", "sink.notifyDisconnected"}),
              events());
    EXPECT_EQ(2u, registrationsWhenTold);
    EXPECT_EQ(1u, sinkPath->getObserverCount());
}

TEST_F(ConfiguredConnection, AnObserverLettingGoOfTheSinkWhileConnectingLeavesNoStaleRecord) {
    end(f, u"Src", src);
    Node* monad = end(f, u"Mon", sink);
    Watcher atSink(calls, "atSink");
    NodeObserver o = watch(u"\\\\.\\P\\F\\Mon", atSink);
    // As an on-demand connection giving way does: the sink is told a connection left it, and
    // its unconnected record goes.
    atSink.onConnecting = [&] { monad->notifyDisconnected(); };

    Connection& c = connect(WendoURL(u"Src"), k_Itself, monad);

    EXPECT_TRUE(c.isConnected());
    ASSERT_TRUE(bodyOf(monad).record);
    EXPECT_TRUE(bodyOf(monad).record->isConnected());
    EXPECT_TRUE(carries(src, sink, 8.0));
}

} // namespace
} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
