// The engine on its own store: the engine object started on the default configuration, with the
// storage service stand-in made from the checked-in seed, the built-in tag library and the
// storage plug-in the engine carries.
#include "zu/kestro/main/Kestro.h"

#include "platform/vxworks/VxTestSupport.h"
#include "support/SeededStore.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/zel/Configuration.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"
#include "zu/kestro/config/zel/ZelGuid.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/monads/tag/TagMonad.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include "zelTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The system events on standard output, without the logger's name.
std::vector<std::string> Events(const std::string& output) {
    std::vector<std::string> events;
    std::istringstream in(output);
    std::string line;
    const std::string name = "ZU Fervane: ";
    while (std::getline(in, line))
        if (line.compare(0, name.size(), name) == 0)
            events.push_back(line.substr(name.size()));
    return events;
}

class EngineOnStore : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();

    void SetUp() override {
        zu::kestro::config::zel::test::resetYom();
        ASSERT_TRUE(testsupport::SeedTheStore(c));
    }
    void TearDown() override {
        EXPECT_EQ(0u, c.liveReferences()) << "a reference was left";
        EXPECT_EQ(0, c.initCount()) << "the libraries were not finalised";
        testsupport::ClearTheStore(c);
    }

    // Builds the engine on a task of its own, its message thread, runs work there with the
    // main queue drained before and after, and takes the engine down again.
    static void RunEngine(const std::function<void(zu::kestro::main::KestroImpl&)>& work) {
        const TASK_ID task = vxsupport::spawn("tEngine", [&work] {
            zu::kestro::main::KestroImpl engine;
            Drain(engine);
            work(engine);
            Drain(engine);
        });
        ASSERT_NE(TASK_ID_ERROR, task);
        ASSERT_TRUE(vxsupport::ended(task));
    }
    static void Drain(zu::kestro::main::KestroImpl& engine) {
        zeltest::controls().waitDelivered(5000);
        while (!engine.getMainQueue()->isEmpty())
            engine.getMainQueue()->process();
    }
};

TEST_F(EngineOnStore, TheDefaultConfigurationLoadsWithoutAnError) {
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    testing::internal::CaptureStdout();
    RunEngine([](zu::kestro::main::KestroImpl&) {});
    const std::string output = testing::internal::GetCapturedStdout();
    const std::vector<std::string> events = Events(output);
    std::vector<std::string> loaded;
    for (const std::string& e : events) {
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
        if (e.find("Loaded process.") != std::string::npos)
            loaded.push_back(e);
    }
    EXPECT_EQ((std::vector<std::string>{"Information: \\\\.\\Plant: Loaded process.",
                                        "Information: \\\\.\\Utility: Loaded process."}),
              loaded)
        << output;
}

bool Is(const zu::vor::WideString& text, const char16_t* expected) {
    return std::u16string(text.c_str(), text.size()) == expected;
}

// Whether the engine's tree holds a node at the path.
bool Holds(zu::kestro::main::KestroImpl& engine, const char16_t* path) {
    try {
        engine.getIConfiguration()->getACL(zu::vor::WendoURL(path));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The first node of the name among the children, depth first.
zu::kestro::config::zel::Node Find(const zu::kestro::config::zel::Node& parent, const char16_t* name) {
    for (const zu::kestro::config::zel::Node& child : parent.getChildren()) {
        if (Is(child.getName(), name))
            return child;
        try {
            return Find(child, name);
        } catch (const std::out_of_range&) {
        }
    }
    throw std::out_of_range("no such node");
}

// The configured connections of the monad at the path in the engine's tree.
std::size_t ConfiguredConnections(zu::kestro::main::KestroImpl& engine, const char16_t* path) {
    namespace config = zu::kestro::config;
    auto* subsystem = dynamic_cast<config::Subsystem*>(engine.getIConnect());
    const config::NodeHandle node = subsystem->getNode(zu::vor::WendoURL(path), config::NodeHandle());
    const auto* monad = dynamic_cast<const config::Monad*>(node->getBody());
    return monad != nullptr ? monad->getConnections().size() : 0;
}

// Whether the tag at the path in the engine's tree is on scan; false for no tag.
bool OnScan(zu::kestro::main::KestroImpl& engine, const char16_t* path) {
    namespace config = zu::kestro::config;
    auto* subsystem = dynamic_cast<config::Subsystem*>(engine.getIConnect());
    const config::NodeHandle node = subsystem->getNode(zu::vor::WendoURL(path), config::NodeHandle());
    const auto* monad = dynamic_cast<const config::Monad*>(node->getBody());
    const auto* tag =
        monad != nullptr ? dynamic_cast<const zu::monads::tag::TagMonad*>(monad->getMonad()) : nullptr;
    return tag != nullptr && tag->isOnScan();
}

TEST_F(EngineOnStore, AnotherClientsBatchIsApplied) {
    namespace zel = zu::kestro::config::zel;
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    testing::internal::CaptureStdout();
    bool before = false;
    bool renamed = false;
    bool oldName = true;
    bool undeployed = true;
    std::size_t connections[2] = {0, 0};
    bool scanned[2] = {false, true};
    RunEngine([&](zu::kestro::main::KestroImpl& engine) {
        before = Holds(engine, u"\\\\.\\Plant\\Tank\\Pump") && Holds(engine, u"\\\\.\\Utility");
        scanned[0] = OnScan(engine, u"\\\\.\\Plant\\Tank\\Pump");
        connections[0] = ConfiguredConnections(engine, u"\\\\.\\Plant\\Tank\\Label");
        {
            // Another client of the store: its own connection.
            zel::Configuration other;
            zel::Kestro kestro = other.findKestro();
            for (zel::Process process : kestro.getProcesses()) {
                if (Is(process.getName(), u"Utility"))
                    process.setDeployed(false);
                if (!Is(process.getName(), u"Plant"))
                    continue;
                zel::Monad pump(Find(process, u"Pump"));
                pump.setName(u"Motor");
                VarData attributes = pump.getAttributes();
                attributes.set(VarData(105.0), VarData(false)); // off scan
                pump.setAttributes(attributes);
                zel::Monad label(Find(process, u"Label"));
                zel::Connection connection = zel::Connection::create(other);
                connection.setFirstURL(zu::vor::WendoURL(u"\\\\.\\Plant\\Mirror"));
                connection.setSecondURL(zu::vor::WendoURL(u""));
                connection.setMonad(label);
                zu::vor::Vector<zel::Connection> connections = label.getConnections();
                connections.push_back(connection);
                label.setConnections(connections);
            }
            other.commit();
        }
        Drain(engine);
        renamed = Holds(engine, u"\\\\.\\Plant\\Tank\\Motor");
        oldName = Holds(engine, u"\\\\.\\Plant\\Tank\\Pump");
        undeployed = !Holds(engine, u"\\\\.\\Utility");
        scanned[1] = OnScan(engine, u"\\\\.\\Plant\\Tank\\Motor");
        connections[1] = ConfiguredConnections(engine, u"\\\\.\\Plant\\Tank\\Label");
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(before);
    EXPECT_TRUE(renamed) << output;
    EXPECT_FALSE(oldName) << output;
    EXPECT_TRUE(undeployed) << output;
    EXPECT_TRUE(scanned[0]);
    EXPECT_FALSE(scanned[1]) << output;
    EXPECT_EQ(connections[0] + 1, connections[1]) << output;
    for (const std::string& e : Events(output))
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
}

// A restart on the store the first run left: the same processes load again, and the store holds
// the classes of the last start only.
TEST_F(EngineOnStore, ARestartLoadsTheSameTreeAndReplacesTheClasses) {
    namespace zel = zu::kestro::config::zel;
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    std::size_t classes[2] = {0, 0};
    std::size_t loaded = 0;
    for (std::size_t run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        RunEngine([](zu::kestro::main::KestroImpl&) {});
        for (const std::string& e : Events(testing::internal::GetCapturedStdout())) {
            EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
            loaded += e.find("Loaded process.") != std::string::npos ? 1 : 0;
        }
        zel::Configuration store;
        for (const ZELGUID& id : c.objects())
            if (store.getObject(zel::ToGuid(id)).getType() == zel::Object::k_Class)
                ++classes[run];
        EXPECT_EQ(classes[run], store.findKestro().getClasses().size());
    }
    EXPECT_EQ(4u, loaded);
    EXPECT_NE(0u, classes[0]);
    EXPECT_EQ(classes[0], classes[1]);
}

// The stored state of the monad of the name in the process, read through a client of its own.
VarData StoredState(const char16_t* processName, const char16_t* name) {
    namespace zel = zu::kestro::config::zel;
    zel::Configuration store;
    for (zel::Process process : store.findKestro().getProcesses())
        if (Is(process.getName(), processName))
            return zel::Monad(Find(process, name)).getState();
    throw std::out_of_range("no such process");
}

// A client's connection to a tag of the engine, both ways, as a server plug-in makes one.
class TagClient {
public:
    TagClient(zu::kestro::main::KestroImpl& engine, const char16_t* path) {
        namespace sig = zu::kestro::sig;
        connection = engine.getIConnect()->newConnection(
            &end, zu::kestro::k_StreamDouble,
            sig::k_FlagInput | sig::k_FlagOutput | sig::k_FlagTimedInput | sig::k_FlagTimedOutput,
            zu::vor::WendoURL(path), zu::vor::WendoURL(u"\\\\.\\Plant"), false);
    }
    ~TagClient() {
        if (connection != nullptr)
            connection->release();
    }
    TagClient(const TagClient&) = delete;
    TagClient& operator=(const TagClient&) = delete;

    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> end{"client", log};
    zu::kestro::IConnection* connection = nullptr;
};

// A value a client writes into a tag that keeps its state is saved when the engine stops, and
// the tag starts with it on the same store.
TEST_F(EngineOnStore, AWrittenValueIsSavedAtShutDownAndHeldAgainAfterARestart) {
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    testing::internal::CaptureStdout();
    bool written = false;
    RunEngine([&](zu::kestro::main::KestroImpl& engine) {
        TagClient client(engine, u"\\\\.\\Plant\\Tank\\Level");
        ASSERT_NE(nullptr, client.connection);
        ASSERT_TRUE(client.connection->connectOutput());
        written = client.end.push(42.5, zu::vor::AbsTime(1000));
        Drain(engine);
        client.connection->disconnectOutput();
    });
    EXPECT_TRUE(written);
    const VarData stored = StoredState(u"Plant", u"Level");
    EXPECT_EQ(42.5, stored.toDouble());

    bool read = false;
    double value = 0.0;
    RunEngine([&](zu::kestro::main::KestroImpl& engine) {
        TagClient client(engine, u"\\\\.\\Plant\\Tank\\Level");
        ASSERT_NE(nullptr, client.connection);
        ASSERT_TRUE(client.connection->connectInput());
        zu::vor::AbsTime time(0);
        read = client.end.pull(value, time);
        client.connection->disconnectInput();
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(read);
    EXPECT_EQ(42.5, value);
    for (const std::string& e : Events(output))
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
}

// The store hands every commit to every observer, the engine's own among them. The engine's
// own state commit reaches the store and gives no batch: nothing posted once the engine's own
// messages are done, no event, the tree as it was.
TEST_F(EngineOnStore, TheEnginesOwnCommitsDoNotComeBackAsBatches) {
    namespace config = zu::kestro::config;
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    testing::internal::CaptureStdout();
    bool posted = true;
    bool tree = false;
    double stored = 0.0;
    RunEngine([&](zu::kestro::main::KestroImpl& engine) {
        auto* subsystem = dynamic_cast<config::Subsystem*>(engine.getIConnect());
        ASSERT_NE(nullptr, subsystem);
        const config::NodeHandle level =
            subsystem->getNode(zu::vor::WendoURL(u"\\\\.\\Plant\\Tank\\Level"), config::NodeHandle());
        ASSERT_TRUE(static_cast<bool>(level));
        subsystem->saveState(level->getObjectId(), VarData(7.25), level->getConfigType());
        subsystem->commit(level->getConfigType());
        Drain(engine); // what the dirty mark posted
        ASSERT_TRUE(zeltest::controls().waitDelivered(5000));
        posted = !engine.getMainQueue()->isEmpty();
        stored = StoredState(u"Plant", u"Level").toDouble();
        Drain(engine);
        tree = Holds(engine, u"\\\\.\\Plant\\Tank\\Level") && Holds(engine, u"\\\\.\\Plant\\Tank\\Pump") &&
               Holds(engine, u"\\\\.\\Utility");
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(7.25, stored);
    EXPECT_FALSE(posted) << output;
    EXPECT_TRUE(tree) << output;
    for (const std::string& e : Events(output))
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
}

} // namespace
