// Shared by the process tests: a subsystem on a host whose timer queue, when asked for, runs on a
// queue of the test's thread with the wall clock pinned (ticks are delivered with pass()), the
// plug-in loader's test seam, and processes configured below the computer with chosen settings.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/timer/TimerTestSupport.h"
#include "zu/vor/RelTime.h"

#include "QuietSubsystem.h"
#include "SubsystemFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace config {
namespace test {

// The type registry lives as long as the executable: every test registers types of its own.
inline std::uint32_t FreshProcessType() {
    static std::uint32_t next = 9000;
    return next += 10;
}

// A host whose timer queue is the test's, once one is set.
class TimerHost : public FakeHost {
public:
    timer::TimerQ& getTimerQueue() override { return queue != nullptr ? *queue : FakeHost::getTimerQueue(); }
    timer::TimerQ* queue = nullptr;
};

// What a process is built or modified with.
struct ProcessSettings {
    std::uint32_t minutes = 0;
    DatabaseParams loggingDatabase;
    DatabaseParams alarmDatabase;
    zu::vor::RelTime dataLoggerTime = zu::vor::RelTime(0);
    std::uint32_t dataLoggerId = 0;
    bool logging = false;
    bool eventLogging = false;
    VarData dataLoggerSettings;
};

class ProcessFixture : public timertest::TimerQueueTest {
protected:
    void SetUp() override {
        TimerQueueTest::SetUp();
        ASSERT_EQ(0, LiveTreeNodes());
        ASSERT_EQ(0, LiveObserverNodes());
        loader = main::PlugInLoaderTestAccess::makeEmpty();
    }

    void TearDown() override {
        // The processes release their timers before the timer queue goes.
        subsystem.reset();
        loader.reset();
        EXPECT_EQ(0, LiveTreeNodes());
        EXPECT_EQ(0, LiveObserverNodes());
        TimerQueueTest::TearDown();
    }

    // The subsystem, started with the loader; with or without the test's timer queue.
    void start(bool withTimerQueue = true) {
        if (withTimerQueue) {
            host.queue = &makeTimerQ();
        }
        subsystem.reset(new QuietSubsystem(&host));
        subsystem->loadConfiguration(loader.get());
    }

    Node* computer() { return subsystem->getComputerNode().get(); }

    Node* configureProcess(const char16_t* name, std::uint32_t type,
                           const ProcessSettings& s = ProcessSettings()) {
        NodeHandle made(new Node(name, subsystem.get(), computer()));
        made->setBody(new Process(made.get(), s.minutes, s.loggingDatabase, s.alarmDatabase, s.dataLoggerTime,
                                  s.dataLoggerId, s.logging, s.eventLogging, s.dataLoggerSettings),
                      type);
        return made.get();
    }

    static Process& body(Node* node) { return dynamic_cast<Process&>(*node->getBody()); }

    static bool modify(Node* node, const ProcessSettings& s) {
        return body(node).modify(s.logging, s.loggingDatabase, s.eventLogging, s.alarmDatabase,
                                 s.dataLoggerTime, s.dataLoggerId, s.minutes, s.dataLoggerSettings);
    }

    TimerHost host;
    std::unique_ptr<main::PlugInLoader> loader;
    std::unique_ptr<Subsystem> subsystem;
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
