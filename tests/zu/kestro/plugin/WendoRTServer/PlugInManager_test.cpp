/*
 * Loads the plug-in through its entry function into a fake host and checks its start, its end and
 * what it passes on in between. Host supplies the main queue and the doubles, and load() returns
 * the manager, which the test ends with release(). The start brings up a classic and an XT
 * environment; queue states go from the manager to the classic one first and then to the XT one.
 * The runtime and XT doubles record globally, so tests compare counts and clear the records before
 * the step they look at.
 */
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"

#include "BrowserFakes.h"
#include "PointFakes.h"

#include "qrxxtserverTest.h"
#include "support/RuntimeModules.h"
#include "wendoRuntimeTest.h"
#include "zuRtFs.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IPoster.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/IReceiver.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pointtest;
using zu::kestro::plugin::IPlugIn;
using zu::kestro::plugin::IRealTimeServerPlugIn;
using zu::kestro::plugin::WendoRTServer::PlugInManager;
using zu::vor::WideString;
using EventType = zu::vor::osdep::EventLogger::EventType;

// The engine as the plug-in meets it: the main queue, processed on the test's thread, and the
// services of the point tests' doubles.
class Host : public zu::kestro::plugin::IPlugInRx3, public zu::kestro::IGetInterface {
public:
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        // Id 220 is the one interface the plug-in needs from its host. The cast fixes which of
        // Host's base classes the pointer refers to.
        return id == 220 && answers220 ? static_cast<IPlugInRx2*>(this) : nullptr;
    }
    zu::kestro::message::IQueueFactory* getIQueueFactory() override { return &factory; }
    // An unknown queue makes the plug-in's construction fail.
    std::uint32_t getKestroQueueID() override { return queue->getID() + (unknownQueue ? 1000 : 0); }
    zu::kestro::IConnect* getIConnect() override { return &connect; }
    zu::kestro::IItemBrowser* getIItemBrowser() override { return &tree; }
    zu::kestro::plugin::INodeObserverFactory* getNodeObserverFactory() override { return nullptr; }
    zu::kestro::plugin::ISecurity* getISecurity() override { return nullptr; }
    // Null is enough because the tests here register processes by name but never resolve a
    // database URL.
    zu::kestro::plugin::IProcess* getIProcess() override { return nullptr; }
    zu::vor::Interface* getAlarmSystemInterface() override { return nullptr; }
    // The return type is a reference, so there is no null to give; a call would stop the test run.
    zu::kestro::timer::TimerQ& getTimerQueue() override { std::abort(); } // the plug-in never asks
    void reportSystemEvent(EventType type, const WideString& text) override {
        // Copied by length, so the text stays readable after the call and after the plug-in is
        // gone.
        events.emplace_back(type, std::u16string(text.c_str(), text.size()));
    }
    void registerInterface(zu::vor::Interface*, std::uint32_t) override {}
    zu::kestro::config::IConfiguration* getIConfiguration() override { return nullptr; }
    zu::kestro::plugin::INodeObserverFactory2* getNodeObserverFactory2() override { return &observers; }

    bool answers220 = true;
    bool unknownQueue = false;
    // Must stay above the queue, whose initialiser already calls this factory. The queue is a
    // plain pointer that the fixture releases.
    zu::kestro::message::QueueFactory factory;
    zu::kestro::message::IProcessor* queue = factory.newQueue(true, -1);
    FakeConnect connect;
    FakeObserverFactory observers;
    browsertest::FakeItemBrowser tree;
    std::vector<std::pair<EventType, std::u16string>> events;
};

class PlugInManagerTest : public ::testing::Test {
protected:
    PlugInManagerTest() {
        wendotest::reset();
        qrxxttest::reset();
    }
    ~PlugInManagerTest() override {
        // These statics outlive the test while the factory and the tree they point to are members
        // of Host. They are cleared here, before Host is destroyed, so that the next test does not
        // start with stale pointers. The settings file exists after one test only; removing it
        // otherwise has no effect.
        host.queue->release();
        std::remove(zuRtHostPath("/zu-rt.ini").c_str());
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
        zu::kestro::plugin::WendoRTServer::ItemBrowserMixin::itemBrowser_ = nullptr;
        qrxxttest::reset();
        wendotest::reset();
    }

    PlugInManager* load() {
        // The entry function gives the base interface. The static cast steps to the real-time
        // interface and the dynamic cast from there to the manager, whose environments the tests
        // inspect. A refused load gives null.
        IPlugIn* plugIn = zu_kestro_plugin_WendoRTServer_GetPlugInInterface(&host);
        return plugIn == nullptr ? nullptr
                                 : dynamic_cast<PlugInManager*>(static_cast<IRealTimeServerPlugIn*>(plugIn));
    }

    testsupport::RuntimeModules modules;
    Host host;
};

TEST_F(PlugInManagerTest, AHostWithoutItsInterfaceGetsNoPlugInAndNoSocketStart) {
    host.answers220 = false;
    // The socket layer's depth is global, so the tests compare it with its value before the load
    // instead of with zero.
    const int depth = wendotest::socketDepth();
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTServer_GetPlugInInterface(&host));
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTServer_GetPlugInInterface(nullptr));
    EXPECT_EQ(depth, wendotest::socketDepth());
    EXPECT_EQ(0, qrxxttest::entryCalls());
    EXPECT_TRUE(host.events.empty());
}

TEST_F(PlugInManagerTest, BothModesStartAndEndInOrder) {
    const int depth = wendotest::socketDepth();
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(depth + 1, wendotest::socketDepth());
    const WideString name = manager->getName();
    EXPECT_EQ(u"WendoRTServer", std::u16string(name.c_str(), name.size()));
    EXPECT_EQ(zu::kestro::plugin::k_RealTimeServerPlugIn, manager->getType());
    // An interface id that the plug-in does not serve gives null and not an error.
    EXPECT_EQ(nullptr, manager->getInterface(static_cast<PlugInManager::InterfaceID>(0)));
    ASSERT_NE(nullptr, manager->getClassicEnvironment());
    EXPECT_TRUE(manager->getClassicEnvironment()->isRegistered());
    ASSERT_NE(nullptr, manager->getXTEnvironment());
    EXPECT_EQ(2, wendotest::counters().environments); // both register with the runtime
    EXPECT_EQ(1, qrxxttest::live().registrations);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(&host.factory, zu::kestro::message::KestroMessageQueueMixin::queueFactory_);
    EXPECT_EQ(host.queue->getID(), zu::kestro::message::KestroMessageQueueMixin::kestroQueueID_);

    // Left registered on purpose: release() has to end this process along with the two
    // environments.
    manager->registerProcess(WideString(u"Plant"));
    manager->release();
    EXPECT_EQ(0, wendotest::counters().processes);
    EXPECT_EQ(0, wendotest::counters().environments);
    const qrxxttest::Live live = qrxxttest::live();
    // One sum covers the roots, registrations and environments that the XT library still holds;
    // each must be back at zero.
    EXPECT_EQ(0, live.roots + live.registrations + live.environments);
    EXPECT_EQ(depth, wendotest::socketDepth());
    const std::vector<std::string> ops = qrxxttest::operations();
    EXPECT_EQ(1, std::count(ops.begin(), ops.end(), std::string("close")));
}

TEST_F(PlugInManagerTest, AFailingXTStartLeavesTheClassicEnvironmentAlone) {
    qrxxttest::entryAnswers(qrxxttest::Entry::Fails, 2); // the environment tries twice
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    EXPECT_NE(nullptr, manager->getClassicEnvironment());
    EXPECT_EQ(nullptr, manager->getXTEnvironment());
    // Both attempts fail, yet the host is told once, and the load still succeeds with the classic
    // environment.
    ASSERT_EQ(1u, host.events.size());
    EXPECT_EQ(zu::vor::osdep::EventLogger::Error, host.events[0].first);
    EXPECT_EQ(u"Failed to initialize QRX XT Server", host.events[0].second);
    manager->release();
    EXPECT_EQ(0, qrxxttest::live().registrations);
}

TEST_F(PlugInManagerTest, TheXTModeOffStartsTheClassicEnvironmentOnly) {
    // Written before the load, since the plug-in picks its modes while it starts. The temporary
    // stream closes at the end of the statement, so the text is in the file by then.
    std::ofstream(zuRtHostPath("/zu-rt.ini"), std::ios::binary | std::ios::trunc)
        << "[wendo]\nGlobal.DisableWendoXT=True\n";
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    EXPECT_NE(nullptr, manager->getClassicEnvironment());
    EXPECT_EQ(nullptr, manager->getXTEnvironment());
    // With the mode off the XT library is not even entered, unlike a failed start, and no event is
    // expected of it.
    EXPECT_EQ(0, qrxxttest::entryCalls());
    manager->release();
}

// The classic environment hears of a state before the XT one: when the XT library is told, the
// classic registration has had its whole status change already.
std::size_t ClassicStatusCalls() {
    // Counts the calls on the classic registration since the records were last cleared. One status
    // change makes three: begin, code and end.
    std::size_t n = 0;
    for (const wendotest::Call& call : wendotest::calls()) {
        n += call.object == "registration" ? 1 : 0;
    }
    return n;
}

TEST_F(PlugInManagerTest, QueueStatesReachBothEnvironmentsAsStatusCodes) {
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    std::vector<std::size_t> classicBeforeXT;
    // Runs at the moment the XT double records a call, which is how the order between two separate
    // doubles can be seen. A later look at both lists could not show it.
    qrxxttest::onRecord([&classicBeforeXT](const qrxxttest::Call& call) {
        if (call.op == "status") {
            classicBeforeXT.push_back(ClassicStatusCalls());
        }
    });
    // The hook holds this test's locals: it ends however the test leaves.
    struct EndHook {
        ~EndHook() { qrxxttest::onRecord(nullptr); }
    } endHook;
    // Pairs of queue state and expected code. The normal state 0 comes last, so it is also seen as
    // a return from the two others.
    const std::pair<std::int32_t, std::int64_t> cases[] = {{1, 0x0ABC7000}, {2, 0x0ABC7001}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Both records start empty for each state, so the counts below belong to one change. The
        // hook stays in place across this reset, as the later passes depend on it.
        wendotest::clearCalls();
        qrxxttest::reset();
        manager->stateChanged(0, static_cast<PlugInManager::MessageQueueState>(c.first));
        // The code between the begin and the end of a status change.
        std::vector<std::int64_t> classic;
        for (const wendotest::Call& call : wendotest::calls()) {
            if (call.object == "registration") {
                classic.push_back(call.second);
            }
        }
        // The middle one of the three calls carries the code: for state 1 that is 0x0ABC7000.
        ASSERT_EQ(3u, classic.size());
        EXPECT_EQ(c.second, classic[1]);
        const std::vector<qrxxttest::Call> xt = qrxxttest::calls();
        ASSERT_EQ(1u, xt.size());
        EXPECT_EQ("status", xt[0].op);
        EXPECT_EQ(c.second, xt[0].first);
        ASSERT_EQ(1u, classicBeforeXT.size());
        // Three means that the whole classic status change, its end included, came before the XT
        // library was told.
        EXPECT_EQ(3u, classicBeforeXT[0]);
        classicBeforeXT.clear();
    }
    qrxxttest::onRecord(nullptr);
    wendotest::clearCalls();
    qrxxttest::reset();
    // A state without a code must reach neither environment, not even as a begin and end without a
    // change.
    manager->stateChanged(0, static_cast<PlugInManager::MessageQueueState>(5));
    EXPECT_TRUE(wendotest::calls().empty());
    EXPECT_TRUE(qrxxttest::calls().empty());
    manager->release();
}

// A receiver of the main queue that takes whatever comes.
class Sink : public zu::kestro::message::IReceiver {
public:
    // Null means no answer; the messages exist just to fill the queue.
    zu::kestro::message::IMessage* receive(const zu::kestro::message::IMessage*) override { return nullptr; }
};

// The main queue, bounded at 20 (close to overflow above 18, normal again below 17), filled and
// emptied twice: the manager hears of both changes while it lives and of nothing once it is gone.
TEST_F(PlugInManagerTest, TheMainQueueTellsTheManagerItsStatesUntilItGoes) {
    // Bounded before the load, so the manager meets the queue with its limits already set.
    host.queue->setMaxSize(20);
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    Sink sink;
    const unsigned int id = host.factory.registerReceiver(host.queue->getID(), &sink);
    zu::kestro::message::IPoster* poster = host.factory.newPoster(id);
    const zu::kestro::message::Message<int, false> m(0, 1);
    const auto fillAndEmpty = [&] {
        // The 19th message takes the queue above 18 and brings the first code. The 20th reaches
        // the bound without passing it, so 0x0ABC7001 does not appear.
        for (int i = 0; i < 20; ++i) {
            poster->post(&m);
        }
        // Handles the messages on this thread until none is left. On the way down the queue falls
        // below 17, which brings the code 0.
        while (host.queue->process(0)) {
        }
    };
    std::vector<std::int64_t> xtCodes;
    const auto collect = [&xtCodes] {
        xtCodes.clear();
        for (const qrxxttest::Call& call : qrxxttest::calls()) {
            if (call.op == "status") {
                xtCodes.push_back(call.first);
            }
        }
    };

    // Drops what the XT library recorded during the load, so that the list holds the two changes
    // alone.
    qrxxttest::reset();
    fillAndEmpty();
    collect();
    EXPECT_EQ((std::vector<std::int64_t>{0x0ABC7000, 0}), xtCodes);

    // The same filling is repeated on the same queue after the end. Both records are cleared
    // first, since release() itself makes calls on the doubles.
    manager->release();
    wendotest::clearCalls();
    qrxxttest::reset();
    fillAndEmpty(); // a receiver left registered would be called here after its end
    collect();
    EXPECT_TRUE(xtCodes.empty());
    EXPECT_TRUE(wendotest::calls().empty());
    poster->release();
    // The sink is a local object, so the queue must forget it before the test returns.
    host.factory.unregisterReceiver(id);
}

// A construction that throws (here: the host names a queue that does not exist) is reported, the
// socket layer's start is undone and the loader gets no plug-in.
TEST_F(PlugInManagerTest, AFailedConstructionIsReportedAndCleansUp) {
    // Set before the load, because the queue id is asked for during construction.
    host.unknownQueue = true;
    const int depth = wendotest::socketDepth();
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTServer_GetPlugInInterface(&host));
    EXPECT_EQ(depth, wendotest::socketDepth());
    ASSERT_EQ(1u, host.events.size());
    EXPECT_EQ(zu::vor::osdep::EventLogger::Error, host.events[0].first);
    EXPECT_EQ(u"Failed to start the protocol server plug-in", host.events[0].second);
    // Neither the runtime nor the XT library may keep anything from the construction that was
    // broken off.
    EXPECT_EQ(0, wendotest::counters().environments);
    const qrxxttest::Live live = qrxxttest::live();
    EXPECT_EQ(0, live.roots + live.registrations + live.environments);
}

TEST_F(PlugInManagerTest, ProcessesByNameCaseIgnored) {
    PlugInManager* manager = load();
    ASSERT_NE(nullptr, manager);
    manager->registerProcess(WideString(u"Plant"));
    EXPECT_EQ(1, wendotest::counters().processes);
    // The duplicate must throw and leave the first registration in force.
    EXPECT_ANY_THROW(manager->registerProcess(WideString(u"Plant")));
    EXPECT_EQ(1, wendotest::counters().processes);
    // An unknown name is ignored, without an exception and without touching Plant.
    manager->unregisterProcess(WideString(u"Other"));
    EXPECT_EQ(1, wendotest::counters().processes);
    manager->unregisterProcess(WideString(u"pLANT"));
    EXPECT_EQ(0, wendotest::counters().processes);
    // The name is free again once its process has ended. This last one is left for release() to
    // end.
    manager->registerProcess(WideString(u"Plant"));
    EXPECT_EQ(1, wendotest::counters().processes);
    manager->release();
    EXPECT_EQ(0, wendotest::counters().processes);
}

} // namespace
