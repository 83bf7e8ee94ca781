// The engine object on its own store for whole-engine tests: the storage service stand-in made
// from the checked-in seed (ZU_SEED_SOURCE), the engine built and run on a task of its own, its
// message thread, and a client's connection to one of its tags.
#pragma once

#include "platform/vxworks/VxTestSupport.h"
#include "support/SeededStore.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"
#include "zu/kestro/main/Kestro.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/vor/WendoURL.h"

#include "zelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The system events on standard output, without the logger's name.
inline std::vector<std::string> Events(const std::string& output) {
    std::vector<std::string> events;
    std::istringstream in(output);
    std::string line;
    const std::string name = "ZU Fervane: ";
    while (std::getline(in, line))
        if (line.compare(0, name.size(), name) == 0)
            events.push_back(line.substr(name.size()));
    return events;
}

// Generous: the emulator runs several times slower, and the machine is shared; every wait ends
// as soon as what it waits for holds.
constexpr std::uint32_t k_WaitMs = 120000;

class EngineOnStoreTest : public ::testing::Test {
protected:
    zeltest::Controls& c = zeltest::controls();

    void SetUp() override {
        zu::kestro::config::zel::test::resetYom();
        ASSERT_TRUE(SeedTheStore(c));
    }
    void TearDown() override {
        EXPECT_EQ(0u, c.liveReferences()) << "a reference was left";
        EXPECT_EQ(0, c.initCount()) << "the libraries were not finalised";
        ClearTheStore(c);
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
        zeltest::controls().waitDelivered(k_WaitMs);
        while (!engine.getMainQueue()->isEmpty())
            engine.getMainQueue()->process();
    }
    // Drains the main queue, then goes on processing it as other threads post to it, until done()
    // holds; false when it still does not after k_WaitMs.
    static bool DrainUntil(zu::kestro::main::KestroImpl& engine, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_WaitMs);
        for (;;) {
            Drain(engine);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            engine.getMainQueue()->process(10);
        }
    }
};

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

    // Whether the tag pushed the value to the client.
    bool got(double value) const {
        for (const auto& r : end.received)
            if (r.op == "write" && r.value == value)
                return true;
        return false;
    }

    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> end{"client", log};
    zu::kestro::IConnection* connection = nullptr;
};

} // namespace testsupport
