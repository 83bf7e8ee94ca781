// The engine as the control environments meet it through the protocol runtime stand-in: the
// main queue processed on the test's thread (which is therefore the engine thread), the thread
// hop's message set over the point doubles and the item browser double, and process "P" registered with the
// runtime so that it routes the clients' URLs to the environment "KestroCtrlEnv". The runtime's in-process
// clients play the network's clients on the runtime's threads.
#pragma once

#include "BrowserFakes.h"
#include "PointFakes.h"
#include "zu/kestro/message/MessageTestSupport.h"

#include "protocolruntimeTest.h"
#include "wendoRuntimeTest.h"

#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManagerTest.h"
#include "zu/vor/osdep/CountedWideString.h"
#include "zu/vor/osdep/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace envtest {

using namespace pointtest;
using zu::kestro::plugin::WendoRTServer::CtrlEnvMessages;
using zu::kestro::plugin::WendoRTServer::PlugInManagerTestAccess;

// Process "P" of the runtime: every URL resolves to the environment "KestroCtrlEnv".
class Process : public IPMProcess {
public:
    std::int32_t QueryInterface(const IID& iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IPMPROCESS ? this : nullptr;
        return *out != nullptr ? wendo::k_OK : wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return 1; } // the fixture owns it
    std::uint32_t Release() override { return 1; }
    std::int32_t NewBrowser(IWendoBrowserReceiver*, IWendoBrowser** browser) override {
        *browser = nullptr;
        return wendo::k_NotImplemented;
    }
    std::int32_t ResolveURL(RUWHY, const zu::vor::WChar*, RURESPONSE* response) override {
        response->environmentName = zu::vor::osdep::AllocCountedWideString(u"KestroCtrlEnv");
        return wendo::k_OK;
    }
};

class RuntimeFixture : public ::testing::Test {
protected:
    RuntimeFixture() {
        wendotest::reset();
        queue = factory.newQueue(true, -1);
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(queue->getID());
        manager = PlugInManagerTestAccess::make(zu::vor::osdep::GetCurrentThreadID());
        messages = std::make_unique<CtrlEnvMessages>(manager.get(), &connect, &observers);
        zu::kestro::plugin::WendoRTServer::ItemBrowserMixin::itemBrowser_ = &tree;
        connect.node = node.get();
        node->hasValue = true;
        node->value = VarData(2.5);
        EXPECT_EQ(0, RegisterProcess(u"P", u"fervsrv", u"5.5.0.49152", &process, &processRegistration));
    }
    ~RuntimeFixture() override {
        if (processRegistration != nullptr) {
            processRegistration->EndRegistration();
            processRegistration->Release();
        }
        messages->unregisterAll();
        queue->release();
        messages.reset();
        zu::kestro::plugin::WendoRTServer::ItemBrowserMixin::itemBrowser_ = nullptr;
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
        wendotest::reset();
    }

    // Processes the engine's queue on this thread until done() holds; false after 10 s.
    bool pumpUntil(const std::function<bool()>& done) { return msgtest::PumpUntil(*queue, done); }
    // The client's next report, the engine running meanwhile.
    bool next(wendotest::Client& client, wendotest::Report& report) {
        return pumpUntil([&] { return client.nextReport(report, 1); });
    }
    // Everything the client asked for has been made and the engine has handled it.
    void settle(wendotest::Client& client) {
        bool idle = false;
        msgtest::Task wait([&] {
            client.waitIdle();
            idle = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return wait.isFinished(); }));
        while (queue->process(0)) {
        }
        EXPECT_TRUE(idle);
    }
    std::size_t writes() const {
        std::size_t n = 0;
        for (const auto& r : node->received) {
            n += r.op == "write" ? 1 : 0;
        }
        return n;
    }

    zu::kestro::message::QueueFactory factory;
    zu::kestro::message::IProcessor* queue = nullptr;
    PlugInManagerTestAccess::Ptr manager;
    testsupport::CallLog log;
    std::unique_ptr<Node> node = std::make_unique<Node>("tag", log);
    FakeConnect connect;
    FakeObserverFactory observers;
    browsertest::FakeItemBrowser tree;
    std::unique_ptr<CtrlEnvMessages> messages;
    Process process;
    IWendoProcessRegistration* processRegistration = nullptr;
};

} // namespace envtest
