// Runs a benchmark's operation once per iteration and reports, per value, the operator new calls
// (allocs/value) and the malloc/realloc blocks (blocks/value), and the value library's objects
// left after the run (objs left, which must be 0).
#pragma once

#include "CountingMalloc.h"
#include "CountingNew.h"

#include "valuelibTest.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchsupport {

template <typename Op>
void MeasureValueAllocations(benchmark::State& state, const Op& op) {
    const std::int32_t liveBefore = valuelibTest::liveValueObjects();
    const std::uint64_t before = Allocations().load();
    const std::uint64_t blocksBefore = HeapBlocks().load();
    for (auto _ : state) {
        op();
    }
    state.counters["allocs/value"] = benchmark::Counter(static_cast<double>(Allocations().load() - before),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["blocks/value"] = benchmark::Counter(
        static_cast<double>(HeapBlocks().load() - blocksBefore), benchmark::Counter::kAvgIterations);
    state.counters["objs left"] = static_cast<double>(valuelibTest::liveValueObjects() - liveBefore);
}

} // namespace benchsupport
