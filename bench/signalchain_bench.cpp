// The per-value path of a connection that asks for a change filter and a loop guard: values
// pushed into source -> filter -> guard -> counting sink, each value different from the one
// before so that every one passes. The baseline pushes the same values through two plain
// forwarding streams into the same sink: the same three virtual calls without the adapters'
// work. Doubles, and variant values holding texts. The counter allocs/op counts the operator new
// calls per value; ns/value of the chain over the baseline's is the adapters' cost.
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/CycleWatcher.h"
#include "zu/kestro/sig/Delta.h"

#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <cstdint>

namespace {

using zu::kestro::ISink;
using zu::kestro::IStream;
using zu::kestro::ITimeGroup;
using zu::kestro::IWritable;
using zu::kestro::StreamBaseType;

// The end of both chains: counts what arrives. Kept out of line so every call into it is a real
// virtual call, in the baseline as in the chain.
template <typename T>
class CountingSink : public ISink, public IWritable<T> {
public:
    IStream* getWritable() override { return static_cast<IWritable<T>*>(this); }
    void onTimeGroupChange(ITimeGroup*) override {}
    __attribute__((noinline)) void write(const T&) override { ++values; }
    void writeBreak() override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&) override {}

    std::uint64_t values = 0;
};

// A plain forwarding stream: one virtual call on to the next stream.
template <typename T>
class Forward : public IWritable<T> {
public:
    explicit Forward(IWritable<T>* next_) : next(next_) {}
    __attribute__((noinline)) void write(const T& value) override { next->write(value); }
    void writeBreak() override { next->writeBreak(); }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override {
        next->writeEscape(command, payload);
    }

    IWritable<T>* next;
};

template <typename T>
void Pump(benchmark::State& state, IWritable<T>* head, const CountingSink<T>& sink, const T (&values)[2]) {
    benchmark::DoNotOptimize(head);
    const std::uint64_t before = benchsupport::Allocations().load();
    std::uint32_t i = 0;
    for (auto _ : state) {
        head->write(values[i]);
        i ^= 1u;
    }
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations().load() - before), benchmark::Counter::kAvgIterations);
    if (sink.values != static_cast<std::uint64_t>(state.iterations())) {
        state.SkipWithError("a value did not reach the sink");
    }
}

template <typename T>
void Baseline(benchmark::State& state, const T (&values)[2]) {
    CountingSink<T> sink;
    Forward<T> second(&sink);
    Forward<T> first(&second);
    Pump<T>(state, &first, sink, values);
}

template <typename T>
void FilterAndGuard(benchmark::State& state, const T (&values)[2]) {
    CountingSink<T> sink;
    auto* filter = new zu::kestro::sig::DeltaW<T>;
    auto* guard = new zu::kestro::sig::CycleWatcherW<T>;
    guard->connectOutput(&sink);
    filter->connectOutput(guard->getSink());
    Pump<T>(state, dynamic_cast<IWritable<T>*>(filter->getWritable()), sink, values);
    filter->disconnectOutput();
    guard->disconnectOutput();
    filter->release();
    guard->release();
}

const double k_Doubles[2] = {1.0, 2.0};

void DoubleBaseline(benchmark::State& state) {
    Baseline<double>(state, k_Doubles);
}
BENCHMARK(DoubleBaseline);

void DoubleFilterAndGuard(benchmark::State& state) {
    FilterAndGuard<double>(state, k_Doubles);
}
BENCHMARK(DoubleFilterAndGuard);

// Texts of one length that differ in their last letter, in shared value objects made once.
void VarDataTextBaseline(benchmark::State& state) {
    const VarData texts[2] = {VarData("pump 1 running"), VarData("pump 1 stopped")};
    Baseline<VarData>(state, texts);
}
BENCHMARK(VarDataTextBaseline);

void VarDataTextFilterAndGuard(benchmark::State& state) {
    const VarData texts[2] = {VarData("pump 1 running"), VarData("pump 1 stopped")};
    FilterAndGuard<VarData>(state, texts);
}
BENCHMARK(VarDataTextFilterAndGuard);

} // namespace
BENCHMARK_MAIN();
