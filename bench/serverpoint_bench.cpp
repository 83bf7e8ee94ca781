// Allocations on the two hot paths of the protocol server:
//   a value the tag's output writes through a server point to its control environment (here one
//   that only counts), which should allocate nothing;
//   a client's write through the thread hop: the runtime thread's call allocates the one message
//   that carries the value, and the message thread then handles it.
// allocs_per_op counts the module allocator and operator new together.
#include "EngineAllocations.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/security/ACL.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace zu::kestro::plugin::WendoRTServer;

using benchsupport::EngineAllocations;

// Refuses every connect request while reporting that its other end exists, so a point built on it
// has a connection object but gets no data path through it. Values in these benchmarks therefore
// enter only by the calls the loops make.
class IdleConnection : public zu::kestro::IConnection {
public:
    bool connectInput() override { return false; }
    void disconnectInput() override {}
    bool connectOutput() override { return false; }
    bool connectRequestOutput() override { return false; }
    void disconnectOutput() override {}
    std::uint32_t getSlaveStreamProperties() override { return 3; }
    bool doesSlaveExist() override { return true; }
    std::uint32_t getSlaveOutputStreamTypes() override { return 0; }
    // Deletes the object itself, so an instance must come from new and must not be touched after
    // this call.
    void release() override { delete this; }
    void createTag(bool) override {}
};

class Connect : public zu::kestro::IConnect {
public:
    zu::kestro::IConnection* newConnection(zu::kestro::IDataItem*, zu::kestro::StreamDataType, std::uint32_t,
                                           const zu::vor::WendoURL&, const zu::vor::WendoURL&,
                                           bool) override {
        // Each call makes a separate object, which lives until someone calls its release(); this
        // class keeps no pointer to it.
        return new IdleConnection;
    }
    zu::security::ACL getEffectiveACL(const zu::vor::WendoURL&) override {
        return zu::kestro::config::GetDefaultACL();
    }
};

// Counts what it is told; finds the one point it holds.
class CountingEnvironment : public IControlEnvironment {
public:
    // There is room for one point: a second add replaces the first, and a removal clears the slot
    // whichever point it names.
    void addPoint(ServerPoint& p) override { point = &p; }
    void removePoint(ServerPoint&) override { point = nullptr; }
    ServerPoint* getPoint(std::intptr_t handle) override {
        // A handle is the point's address as an integer. Comparing it with the held address,
        // instead of casting it back, makes an unknown handle or one of a removed point give
        // nullptr and not a dangling pointer.
        return reinterpret_cast<std::intptr_t>(point) == handle ? point : nullptr;
    }
    void onDataChange(std::intptr_t, std::uint32_t mask, const VarData* value, std::uint64_t, std::uint32_t,
                      const zu::vor::AbsTime*) override {
        ++changes;
        // Keeps the compiler from dropping the arguments as unused, so the work of producing them
        // stays in the measurement.
        benchmark::DoNotOptimize(mask);
        benchmark::DoNotOptimize(value);
    }
    void onAccessChange(std::intptr_t) override {}
    void onAttributeChange(std::intptr_t, const ITEMDETAILS&) override {}
    void flush() override {}

    ServerPoint* point = nullptr;
    std::uint64_t changes = 0;
};

void Fervane_PublishThroughPoint(benchmark::State& state) {
    Connect connect;
    CountingEnvironment environment;
    // Declared after connect and environment, so it is destroyed before the two objects it was
    // given.
    ServerPoint point(1, zu::vor::WendoURL(u"\\\\m\\P\\T"), environment, &connect, nullptr, 0);
    // Argument 0 measures a number and 1 a text. The value is built before the first counter
    // reading, so a text's own storage is not charged to the writes.
    const VarData value(state.range(0) == 0 ? VarData(3.25) : VarData(u"a text value"));
    const zu::vor::AbsTime time(1000);
    const std::uint64_t before = EngineAllocations();
    std::uint64_t ops = 0;
    for (auto _ : state) {
        point.write(value, time);
        ++ops;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(EngineAllocations() - before) / static_cast<double>(ops);
    state.SetItemsProcessed(static_cast<std::int64_t>(ops));
}
BENCHMARK(Fervane_PublishThroughPoint)->Arg(0)->Arg(1)->ArgName("text");

// The calling side and the message thread's handling, counted apart. This thread owns the main
// queue and empties it after each batch of writes.
void Fervane_ClientWriteThroughHop(benchmark::State& state) {
    constexpr int k_batch = 1000;
    zu::kestro::message::QueueFactory factory;
    zu::kestro::message::IProcessor* queue = factory.newQueue(true, -1);
    // These settings are static and outlast this function, so the factory pointer has to be
    // cleared again before the local factory goes away.
    zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
    zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(queue->getID());
    Connect connect;
    CountingEnvironment environment;
    std::uint64_t calling = 0;
    std::uint64_t handling = 0;
    std::uint64_t writes = 0;
    {
        CtrlEnvMessages messages(nullptr, &connect, nullptr);
        auto* point =
            new ServerPoint(1, zu::vor::WendoURL(u"\\\\m\\P\\T"), environment, &connect, nullptr, 0);
        const std::intptr_t handle = reinterpret_cast<std::intptr_t>(point);
        const VarData value(state.range(0) == 0 ? VarData(3.25) : VarData(u"a text value"));
        const zu::security::AccessTokenPtr noToken;
        for (auto _ : state) {
            const std::uint64_t start = EngineAllocations();
            // Nothing is handled during this loop, because the thread that owns the queue is busy
            // here. The difference posted - start is thus the calling side alone: 1000 calls with
            // one allocation each add 1000 to calling, which gives 1.0 per call.
            for (int i = 0; i < k_batch; ++i) {
                messages.requestDataChange(handle, &value, environment, noToken);
            }
            const std::uint64_t posted = EngineAllocations();
            // Runs until process reports nothing more to handle, so no message of this batch leaks
            // into the next one's figures.
            while (queue->process(0)) {
            }
            calling += posted - start;
            handling += EngineAllocations() - posted;
            writes += k_batch;
        }
        // Comes before the delete, since the handle passed in every request is the address of this
        // point.
        messages.unregisterAll();
        delete point;
    }
    state.counters["allocs_per_call"] = static_cast<double>(calling) / static_cast<double>(writes);
    state.counters["allocs_per_handled"] = static_cast<double>(handling) / static_cast<double>(writes);
    // An item is one write, posted and handled, so the reported rate covers both halves although
    // the allocations are split.
    state.SetItemsProcessed(static_cast<std::int64_t>(writes));
    zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
    queue->release();
}
BENCHMARK(Fervane_ClientWriteThroughHop)->Arg(0)->Arg(1)->ArgName("text");

} // namespace
BENCHMARK_MAIN();
