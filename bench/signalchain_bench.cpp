// The per-value path of a connection that asks for a change filter and a loop guard: values
// pushed into source -> filter -> guard -> counting sink, each value different from the one
// before so that every one passes. The baseline pushes the same values through two plain
// forwarding streams into the same sink: the same three virtual calls without the adapters'
// work. Doubles, and variant values holding texts. The counter allocs/op counts the operator new
// calls per value; ns/value of the chain over the baseline's is the adapters' cost.
//
// The same filter-and-guard chain built by connect between two end points, and a tag's source
// chain (an untimed VarData source, flags 3, into a timed double sink, flags 399: a loop guard
// and an untimed-to-timed converter) against the same two forwarding calls.
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/CycleWatcher.h"
#include "zu/kestro/sig/Delta.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/StreamTypeOf.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/vor/AbsTime.h"

#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <cstdint>

namespace {

using zu::kestro::IDataItem;
using zu::kestro::IRequestSource;
using zu::kestro::ISink;
using zu::kestro::ISource;
using zu::kestro::IStream;
using zu::kestro::ITimeGroup;
using zu::kestro::ITimeWritable;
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

// The timed end of the tag's chain.
class TimedCountingSink : public ISink, public ITimeWritable<double> {
public:
    IStream* getWritable() override { return static_cast<ITimeWritable<double>*>(this); }
    void onTimeGroupChange(ITimeGroup*) override {}
    __attribute__((noinline)) void write(const double&, const zu::vor::AbsTime&) override { ++values; }
    void writeBreak(const zu::vor::AbsTime&) override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&, const zu::vor::AbsTime&) override {}

    std::uint64_t values = 0;
};

template <typename T, typename Sink>
void Pump(benchmark::State& state, IWritable<T>* head, const Sink& sink, const T (&values)[2]) {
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

// An end point for connect: a data item whose record has the given flags, pushing as a source into
// the stream Head its sink offers, and offering sink as its own sink face.
template <typename Head>
class EndPoint : public IDataItem, public ISource {
public:
    EndPoint(zu::kestro::StreamDataType type, zu::kestro::sig::StreamFlags flags, ISink* sink_ = nullptr)
        : record(this, type, flags), sink(sink_) {}

    ISink* connectInput(ISource*) override { return sink; }
    ISink* connectRequestInput(IRequestSource*) override { return sink; }
    ISink* getSink() override { return sink; }
    ISource* connectOutput(ISink* next) override {
        head = next != nullptr ? dynamic_cast<Head*>(next->getWritable()) : nullptr;
        return this;
    }
    ISource* getSource() override { return this; }
    IRequestSource* connectRequestOutput(ISink* next) override { return connectOutput(next); }
    IRequestSource* getRequestSource() override { return this; }
    void disconnectInput() override {}
    void disconnectOutput() override { head = nullptr; }
    void release() override {}
    void activate() override {}
    void deactivate() override {}
    void escape(IRequestSource::EscapeCommand, const VarData&) override {}
    IStream* getReadable() override { return nullptr; }
    ITimeGroup* getTimeGroup() override { return nullptr; }

    zu::kestro::sig::ConnectionInfo record;
    ISink* sink;
    Head* head = nullptr;
};

// Values pushed from source through the chain connect builds into sink.
template <typename T, typename Sink>
void Connected(benchmark::State& state, zu::kestro::sig::StreamFlags sourceFlags, Sink& sink,
               zu::kestro::StreamDataType sinkType, zu::kestro::sig::StreamFlags sinkFlags,
               const T (&values)[2]) {
    using namespace zu::kestro::sig;
    EndPoint<IWritable<T>> source(zu::kestro::sig::StreamTypeOf<T>::value, sourceFlags);
    EndPoint<IWritable<T>> target(sinkType, sinkFlags, &sink);
    if (!connect(source.record, target.record, false) || source.head == nullptr) {
        state.SkipWithError("not connected");
        return;
    }
    Pump<T>(state, source.head, sink, values);
    disconnect(source.record, target.record);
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

void DoubleConnectedFilterAndGuard(benchmark::State& state) {
    using namespace zu::kestro::sig;
    CountingSink<double> sink;
    Connected<double>(state, k_FlagOutput | k_FlagSourceDelta | k_FlagSourceCycleWatcher, sink,
                      zu::kestro::k_StreamDouble, k_FlagInput, k_Doubles);
}
BENCHMARK(DoubleConnectedFilterAndGuard);

// Numbers in variant values, as a tag's source delivers them.
void VarDataNumberBaseline(benchmark::State& state) {
    const VarData numbers[2] = {VarData(1.0), VarData(2.0)};
    Baseline<VarData>(state, numbers);
}
BENCHMARK(VarDataNumberBaseline);

// Flags 3 into flags 399 (input, output, timed both ways, loop guards both ways): the sink's
// loop guard on the source's VarData, then the converter to timed doubles.
void TagSourceChain(benchmark::State& state) {
    using namespace zu::kestro::sig;
    const VarData numbers[2] = {VarData(1.0), VarData(2.0)};
    TimedCountingSink sink;
    Connected<VarData>(state, k_FlagInput | k_FlagOutput, sink, zu::kestro::k_StreamDouble, 399, numbers);
}
BENCHMARK(TagSourceChain);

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
