// The fan nodes on the per-value path, in one run:
//   a double splitter with N = 1, 8 and 64 active outputs, each into a counting sink, beside a
//   loop that calls write over an array of the same N writable pointers;
//   a write through an untimed and a timed merger input beside one direct call into the sink.
// The counter allocs/value counts operator new and the module allocator per value pushed. On a
// busy machine compare medians of interleaved runs (--benchmark_enable_random_interleaving=true
// --benchmark_repetitions=15).
#include "EngineAllocations.h"

#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Merger.h"
#include "zu/kestro/sig/Splitter.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace zu::kestro;
using namespace zu::kestro::sig;

using benchsupport::EngineAllocations;

// A sink face whose stream counts the values it receives, untimed and timed.
class CountingSink : public ISink, public IWritable<double>, public ITimeWritable<double> {
public:
    explicit CountingSink(bool timed_ = false) : timed(timed_) {}
    ~CountingSink() override = default;
    IStream* getWritable() override {
        return timed ? static_cast<IStream*>(static_cast<ITimeWritable<double>*>(this))
                     : static_cast<IStream*>(static_cast<IWritable<double>*>(this));
    }
    void onTimeGroupChange(ITimeGroup*) override {}
    void write(const double& value) override {
        ++count;
        sum += value;
    }
    void writeBreak() override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&) override {}
    void write(const double& value, const zu::vor::AbsTime&) override {
        ++count;
        sum += value;
    }
    void writeBreak(const zu::vor::AbsTime&) override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&, const zu::vor::AbsTime&) override {}

    bool timed;
    std::uint64_t count = 0;
    double sum = 0;
};

void Finish(benchmark::State& state, std::uint64_t allocationsBefore, std::uint64_t values) {
    state.counters["allocs/value"] = benchmark::Counter(
        static_cast<double>(EngineAllocations() - allocationsBefore) / static_cast<double>(values));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void Splitter(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<CountingSink> sinks(n);
    auto* const splitter = new SplitterW<double>;
    std::vector<IDataItem*> outputs;
    for (CountingSink& sink : sinks) {
        outputs.push_back(splitter->addOutput());
        outputs.back()->connectOutput(&sink);
    }
    IWritable<double>* const in = dynamic_cast<IWritable<double>*>(splitter->getWritable());
    double value = 1.0;
    const std::uint64_t before = EngineAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        in->write(value);
    }
    Finish(state, before, state.iterations() * n);
    benchmark::DoNotOptimize(sinks.front().sum);
    for (IDataItem* output : outputs) {
        output->release();
    }
    splitter->release();
}
BENCHMARK(Splitter)->Arg(1)->Arg(8)->Arg(64);

// The baselines make a real virtual call per value, as the fan nodes do: without this the
// compiler guesses the one implementation it sees here and calls or inlines it directly.
#define ZU_BENCH_VIRTUAL_CALLS __attribute__((optimize("no-devirtualize-speculatively")))

// The baseline: the same sinks' streams called in turn from an array.
ZU_BENCH_VIRTUAL_CALLS void PointerArray(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<CountingSink> sinks(n);
    std::vector<IWritable<double>*> streams;
    for (CountingSink& sink : sinks) {
        streams.push_back(dynamic_cast<IWritable<double>*>(sink.getWritable()));
    }
    benchmark::DoNotOptimize(streams.data());
    double value = 1.0;
    const std::uint64_t before = EngineAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        for (IWritable<double>* stream : streams) {
            stream->write(value);
        }
    }
    Finish(state, before, state.iterations() * n);
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(PointerArray)->Arg(1)->Arg(8)->Arg(64);

template <typename Merger, typename Stream>
void MergerInput(benchmark::State& state, bool timed) {
    CountingSink sink(timed);
    auto* const merger = new Merger;
    IDataItem* const input = merger->addInput();
    merger->connectRequestOutput(&sink);
    Stream* const in = dynamic_cast<Stream*>(input->getSink()->getWritable());
    const zu::vor::AbsTime stamp(1);
    double value = 1.0;
    const std::uint64_t before = EngineAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        if constexpr (std::is_same<Stream, IWritable<double>>::value) {
            in->write(value);
        } else {
            in->write(value, stamp);
        }
    }
    Finish(state, before, state.iterations());
    benchmark::DoNotOptimize(sink.sum);
    input->release();
    merger->release();
}

void MergerInputUntimed(benchmark::State& state) {
    MergerInput<MergerW<double>, IWritable<double>>(state, false);
}
BENCHMARK(MergerInputUntimed);

void MergerInputTimed(benchmark::State& state) {
    MergerInput<MergerTW<double>, ITimeWritable<double>>(state, true);
}
BENCHMARK(MergerInputTimed);

// The baseline: one call into the sink's stream.
ZU_BENCH_VIRTUAL_CALLS void DirectCall(benchmark::State& state) {
    CountingSink sink;
    IWritable<double>* const stream = dynamic_cast<IWritable<double>*>(sink.getWritable());
    benchmark::DoNotOptimize(stream);
    double value = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        stream->write(value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    benchmark::DoNotOptimize(sink.sum);
}
BENCHMARK(DirectCall);

} // namespace

BENCHMARK_MAIN();
