// A remote data change through a client point, beside a plain self poster:
//   Fervane_ClientDataChange: the runtime's callback side (postDataChange: one message holding a
//   copy of the value) and the message thread's delivery into a sink that only counts, for a
//   number and a text value; allocations counted apart for the two sides;
//   Fervane_PlainSelfPoster: a self poster that posts a message of one int and receives it.
// Each iteration takes one change from post to delivery on this thread, which owns the main queue
// and processes it right after posting: the hop's own work without a thread wake-up (the message
// benchmark measures the wake-up). Allocations count the module allocator and operator new; a copy
// of a text value shares its value object, and "objs left" (which must be 0) shows it released.
#include "EngineAllocations.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/message/IMessage.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/message/SelfPoster.h"
#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include "WendoRuntime.h"
#include "valuelibTest.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using zu::kestro::plugin::WendoRTClient::ClientPoint;

using benchsupport::EngineAllocations;

// Refuses every subscription: the point has no remote variable and no runtime thread behind it,
// which the hop does not use.
class RefusingRealTime : public IWendoRealTime {
public:
    std::int32_t QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return static_cast<std::int32_t>(0x80004002u);
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    std::int32_t Subscribe(const zu::vor::WChar*, std::intptr_t, const ITEMSTATE*,
                           IUnknown** subscription) override {
        *subscription = nullptr;
        return static_cast<std::int32_t>(0x80004005u);
    }
};

class CountingSink : public zu::kestro::ISink, public zu::kestro::IWritable<VarData> {
public:
    zu::kestro::IStream* getWritable() override { return static_cast<zu::kestro::IWritable<VarData>*>(this); }
    void onTimeGroupChange(zu::kestro::ITimeGroup*) override {}
    void write(const VarData& value) override {
        ++values;
        benchmark::DoNotOptimize(&value);
    }
    void writeBreak() override {}
    void writeEscape(zu::kestro::StreamBaseType::EscapeCommand, const VarData& payload) override {
        benchmark::DoNotOptimize(&payload);
    }
    std::uint64_t values = 0;
};

// The main queue on this thread, named in the message system's statics as the plug-in names it.
class MainQueue {
public:
    MainQueue() : queue(factory.newQueue(true, -1)) {
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(&factory);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(queue->getID());
    }
    ~MainQueue() {
        zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(0);
        queue->release();
    }
    void drain() {
        while (queue->process(0)) {
        }
    }

private:
    zu::kestro::message::QueueFactory factory;
    zu::kestro::message::IProcessor* queue;
};

// A change with value, quality and time, as the runtime reports a new value.
void Fervane_ClientDataChange(benchmark::State& state) {
    const std::int32_t liveBefore = valuelibTest::liveValueObjects();
    MainQueue queue;
    RefusingRealTime realTime;
    CountingSink sink;
    std::uint64_t posting = 0;
    std::uint64_t delivering = 0;
    std::uint64_t changes = 0;
    {
        auto* point = new ClientPoint(realTime, zu::vor::WendoURL(u"\\\\m\\P\\T"));
        point->connectOutput(&sink);
        const VarData value(state.range(0) == 0 ? VarData(3.25) : VarData(u"a text value"));
        const zu::vor::AbsTime time(1000);
        for (auto _ : state) {
            const std::uint64_t start = EngineAllocations();
            point->postDataChange(1 | 2 | 4, value, 0, 0, time);
            const std::uint64_t posted = EngineAllocations();
            queue.drain();
            posting += posted - start;
            delivering += EngineAllocations() - posted;
            ++changes;
        }
        point->release();
    }
    if (sink.values != changes) {
        state.SkipWithError("a change was not delivered");
    }
    state.counters["allocs_per_post"] = static_cast<double>(posting) / static_cast<double>(changes);
    state.counters["allocs_per_delivery"] = static_cast<double>(delivering) / static_cast<double>(changes);
    state.counters["objs left"] = static_cast<double>(valuelibTest::liveValueObjects() - liveBefore);
    state.SetItemsProcessed(static_cast<std::int64_t>(changes));
}
BENCHMARK(Fervane_ClientDataChange)->Arg(0)->Arg(1)->ArgName("text");

class PlainPoster : public zu::kestro::message::SelfPoster {
public:
    zu::kestro::message::IMessage* receive(const zu::kestro::message::IMessage* message) override {
        ++received;
        benchmark::DoNotOptimize(message);
        return nullptr;
    }
    std::uint64_t received = 0;
};

void Fervane_PlainSelfPoster(benchmark::State& state) {
    MainQueue queue;
    std::uint64_t allocations = 0;
    std::uint64_t posts = 0;
    PlainPoster poster;
    for (auto _ : state) {
        const std::uint64_t start = EngineAllocations();
        zu::kestro::message::MessagePtr message(new zu::kestro::message::Message<int, false>(0, 1));
        poster.surrenderAndPost(message);
        queue.drain();
        allocations += EngineAllocations() - start;
        ++posts;
    }
    poster.unregister();
    if (poster.received != posts) {
        state.SkipWithError("a message was not delivered");
    }
    state.counters["allocs_per_post"] = static_cast<double>(allocations) / static_cast<double>(posts);
    state.SetItemsProcessed(static_cast<std::int64_t>(posts));
}
BENCHMARK(Fervane_PlainSelfPoster);

} // namespace
BENCHMARK_MAIN();
