// The converters' value rules and the untimed converter on their hot path. For each rule: the
// bare value operations it is made of, the rule as a push half runs it (into a fresh temporary),
// and, for the six pairs of the untimed converter, a value pushed through the converter into a
// sink that discards it. allocs/value counts operator new calls per value (the value library's
// objects included); blocks/value counts every block taken from malloc or realloc, which also
// serve operator new and the string buffers; objs left is the value library's live-object count
// after the run minus before it, which must be 0.
#include "ValueAllocations.h"

#include "valuelibTest.h"
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/ValueConversion.h"
#include "zu/vor/StringBase.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using zu::vor::NarrowString;

namespace {

// A sink whose writable stream of T drops every value.
template <typename T>
class DiscardingSink : public ISink, public IWritable<T> {
public:
    IStream* getWritable() override { return static_cast<IWritable<T>*>(this); }
    void onTimeGroupChange(ITimeGroup*) override {}
    void write(const T& value) override { benchmark::DoNotOptimize(&value); }
    void writeBreak() override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&) override {}
};

// The rule as a push half runs it: a fresh temporary of B per value.
template <typename A, typename B>
void Rule(benchmark::State& state, const A& from) {
    benchsupport::MeasureValueAllocations(state, [&] {
        B to{};
        ValueConversion<A, B>::apply(from, to);
        benchmark::DoNotOptimize(&to);
    });
}

// A value pushed through the untimed converter of (A, B) into a discarding sink.
template <typename A, typename B>
void Push(benchmark::State& state, const A& from) {
    DiscardingSink<B> sink;
    auto* converter = new ConvertWR2WR<A, B>;
    converter->connectOutput(&sink);
    IWritable<A>* const face = dynamic_cast<IWritable<A>*>(converter->getWritable());
    benchsupport::MeasureValueAllocations(state, [&] { face->write(from); });
    converter->disconnectOutput();
    converter->release();
}

const VarData kText("a narrow text value");
const VarData kDouble(0.5);
const VarData kBool(true);
const NarrowString kString("a narrow text value");

void Register() {
    using S = benchmark::State;
    // The bare value operations of each rule.
    benchmark::RegisterBenchmark("Bare/setBool", [](S& s) {
        VarData v;
        benchsupport::MeasureValueAllocations(s, [&] { benchmark::DoNotOptimize(&v.setBool(true)); });
    });
    benchmark::RegisterBenchmark("Bare/setDouble", [](S& s) {
        VarData v;
        benchsupport::MeasureValueAllocations(s, [&] { benchmark::DoNotOptimize(&v.setDouble(0.5)); });
    });
    benchmark::RegisterBenchmark("Bare/VarDataFromString", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] {
            VarData v(kString);
            benchmark::DoNotOptimize(&v);
        });
    });
    benchmark::RegisterBenchmark("Bare/toBool", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] { benchmark::DoNotOptimize(kDouble.toBool()); });
    });
    benchmark::RegisterBenchmark("Bare/toDouble", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] { benchmark::DoNotOptimize(kBool.toDouble()); });
    });
    const auto textOf = [](const VarData& from) {
        return [&from](S& s) {
            benchsupport::MeasureValueAllocations(s, [&] {
                VarData copy(from);
                if (copy.getTypeCode() != VarData::k_AnsiString) {
                    copy.changeType(VarData::k_AnsiString);
                }
                NarrowString text;
                copy.getAnsiString(text);
                benchmark::DoNotOptimize(text.c_str());
            });
        };
    };
    benchmark::RegisterBenchmark("Bare/textOf/narrow", textOf(kText));
    benchmark::RegisterBenchmark("Bare/textOf/double", textOf(kDouble));
    benchmark::RegisterBenchmark("Bare/textOf/bool", textOf(kBool));
    benchmark::RegisterBenchmark("Bare/copyString", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] {
            NarrowString to;
            to.assign(kString.c_str(), kString.size());
            benchmark::DoNotOptimize(to.c_str());
        });
    });
    benchmark::RegisterBenchmark("Bare/copyVarData", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] {
            VarData to;
            to = kText;
            benchmark::DoNotOptimize(&to);
        });
    });

    // The ten rules, VarData to string from three kinds of value.
    benchmark::RegisterBenchmark("Rule/bool>VarData", [](S& s) { Rule<bool, VarData>(s, true); });
    benchmark::RegisterBenchmark("Rule/double>VarData", [](S& s) { Rule<double, VarData>(s, 0.5); });
    benchmark::RegisterBenchmark("Rule/string>VarData",
                                 [](S& s) { Rule<NarrowString, VarData>(s, kString); });
    benchmark::RegisterBenchmark("Rule/VarData>bool", [](S& s) { Rule<VarData, bool>(s, kDouble); });
    benchmark::RegisterBenchmark("Rule/VarData>double", [](S& s) { Rule<VarData, double>(s, kBool); });
    benchmark::RegisterBenchmark("Rule/VarData>string/narrow",
                                 [](S& s) { Rule<VarData, NarrowString>(s, kText); });
    benchmark::RegisterBenchmark("Rule/VarData>string/double",
                                 [](S& s) { Rule<VarData, NarrowString>(s, kDouble); });
    benchmark::RegisterBenchmark("Rule/VarData>string/bool",
                                 [](S& s) { Rule<VarData, NarrowString>(s, kBool); });
    benchmark::RegisterBenchmark("Rule/bool>bool", [](S& s) { Rule<bool, bool>(s, true); });
    benchmark::RegisterBenchmark("Rule/double>double", [](S& s) { Rule<double, double>(s, 0.5); });
    benchmark::RegisterBenchmark("Rule/string>string",
                                 [](S& s) { Rule<NarrowString, NarrowString>(s, kString); });
    benchmark::RegisterBenchmark("Rule/VarData>VarData", [](S& s) { Rule<VarData, VarData>(s, kText); });

    // The six pairs through the untimed converter.
    benchmark::RegisterBenchmark("Push/bool>VarData", [](S& s) { Push<bool, VarData>(s, true); });
    benchmark::RegisterBenchmark("Push/double>VarData", [](S& s) { Push<double, VarData>(s, 0.5); });
    benchmark::RegisterBenchmark("Push/string>VarData",
                                 [](S& s) { Push<NarrowString, VarData>(s, kString); });
    benchmark::RegisterBenchmark("Push/VarData>bool", [](S& s) { Push<VarData, bool>(s, kDouble); });
    benchmark::RegisterBenchmark("Push/VarData>double", [](S& s) { Push<VarData, double>(s, kBool); });
    benchmark::RegisterBenchmark("Push/VarData>string/narrow",
                                 [](S& s) { Push<VarData, NarrowString>(s, kText); });
    benchmark::RegisterBenchmark("Push/VarData>string/double",
                                 [](S& s) { Push<VarData, NarrowString>(s, kDouble); });
    benchmark::RegisterBenchmark("Push/VarData>string/bool",
                                 [](S& s) { Push<VarData, NarrowString>(s, kBool); });
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
