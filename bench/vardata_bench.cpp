// The variant value on its hot paths: copying a shared text, and writing and reading the
// serialised form of a 1000-member dictionary, compact and not, beside a memcpy of the same size.
// The counter allocs/op counts the operator new calls made per operation (the value library
// allocates its objects and containers there).
#include "wendo/qystatic/VarData.h"

#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <cstring>
#include <vector>

namespace {

// Wide keys of 8 to 16 units; values cycling double, bool, code 17, short narrow text and a
// 4-element sequence.
VarData MakeDictionary() {
    // i % 5 picks the kind of value, which gives 200 members of each. The 1000 keys are all
    // different: two of the same length spell different numbers, and the rest differ in length.
    VarData d = VarData::makeDictionary();
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // Room for the longest key, 16 units when i % 9 is 8, and its terminator.
        char16_t key[17];
        const std::uint32_t length = 8 + i % 9;
        std::uint32_t n = i;
        for (std::uint32_t k = 0; k < length; ++k) {
            // Writes i in base 26 from the right, with a as zero and as padding: i = 27 has length
            // 8 and gives aaaaaabb.
            key[length - 1 - k] = static_cast<char16_t>(u'a' + n % 26);
            n /= 26;
        }
        key[length] = 0;
        VarData value;
        switch (i % 5) {
        case 0:
            value.setDouble(i * 0.25);
            break;
        case 1:
            // i runs 1, 6, 11 and so on here, changing parity each time: false, true, false.
            value.setBool(i % 2 == 0);
            break;
        case 2:
            value.setUInt64(0x8000000000000000ull + i);
            break;
        case 3:
            value.setAnsiString("short text");
            break;
        default:
            for (std::uint32_t e = 0; e < 4; ++e) {
                value.setElement(e, VarData(static_cast<double>(e + i)));
            }
            break;
        }
        d.set(VarData(key), value);
    }
    return d;
}

void SharedTextCopy(benchmark::State& state) {
    const VarData text("a shared text value");
    // Read after the text exists, so that making it is not counted.
    const std::uint64_t before = benchsupport::Allocations().load();
    for (auto _ : state) {
        VarData copy(text);
        benchmark::DoNotOptimize(copy);
    }
    // kAvgIterations divides the difference by the iterations run: 3000 calls over 1000 passes
    // would show as 3.
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations().load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(SharedTextCopy);

void Serialize(benchmark::State& state) {
    const bool compact = state.range(0) != 0;
    const VarData d = MakeDictionary();
    std::vector<std::uint8_t> buffer(d.getSerializedSize(compact));
    const std::uint64_t before = benchsupport::Allocations().load();
    for (auto _ : state) {
        // The size is worked out again on each pass because serialize takes it as an argument, so
        // the time covers both steps.
        const std::uint32_t size = d.getSerializedSize(compact);
        std::uint8_t* pos = buffer.data();
        d.serialize(pos, buffer.data() + buffer.size(), size, compact);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations().load() - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(buffer.size()));
    state.SetLabel(std::to_string(buffer.size()) + " bytes");
}
BENCHMARK(Serialize)->ArgName("compact")->Arg(1)->Arg(0);

void Deserialize(benchmark::State& state) {
    const bool compact = state.range(0) != 0;
    const VarData d = MakeDictionary();
    std::vector<std::uint8_t> buffer(d.getSerializedSize(compact));
    std::uint8_t* pos = buffer.data();
    // Written once, ahead of the timing, and with the same compact flag the reader is given below,
    // so that both agree on the form.
    d.serialize(pos, buffer.data() + buffer.size(), static_cast<std::uint32_t>(buffer.size()), compact);
    // The element behind the length word.
    const std::uint8_t* element = buffer.data() + 4;
    // The 4 bytes come off the size too, which keeps the reader's limit at the end of the buffer:
    // 1000 bytes in all would leave 996 from offset 4.
    const std::uint32_t elementSize = static_cast<std::uint32_t>(buffer.size() - 4);
    const std::uint64_t before = benchsupport::Allocations().load();
    for (auto _ : state) {
        std::uint32_t used = 0;
        // The result is destroyed within the pass, so the time includes freeing the whole
        // dictionary, while the counter sees only the operator new calls.
        VarData back = VarData::deserialize(element, elementSize, used, compact);
        benchmark::DoNotOptimize(back);
    }
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations().load() - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * elementSize);
    state.SetLabel(std::to_string(elementSize) + " bytes");
}
BENCHMARK(Deserialize)->ArgName("compact")->Arg(1)->Arg(0);

void MemcpySameSize(benchmark::State& state) {
    const bool compact = state.range(0) != 0;
    const VarData d = MakeDictionary();
    // The dictionary only supplies the size; the bytes copied are a constant fill.
    const std::vector<std::uint8_t> source(d.getSerializedSize(compact), 0x5A);
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        // The source never changes, so each pass writes the same bytes; the clobber makes the
        // compiler treat the memory as read, without which it could drop repeated copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(source.size()));
    state.SetLabel(std::to_string(source.size()) + " bytes");
}
BENCHMARK(MemcpySameSize)->ArgName("compact")->Arg(1)->Arg(0);

} // namespace
BENCHMARK_MAIN();
