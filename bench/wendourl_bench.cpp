// Every client request, tree lookup and configured source names its node with a URL: parsing,
// writing and comparing one are on the hot path. A six-element machine URL, ns per operation.
#include "zu/vor/WendoURL.h"

#include <benchmark/benchmark.h>

namespace {

using zu::vor::WendoURL;

const char16_t* const k_Text = u"\\\\PC1\\Main\\Area\\Line\\Tag.Value";

void WendoURL_Parse(benchmark::State& state) {
    for (auto _ : state) {
        WendoURL url(k_Text);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(WendoURL_Parse);

void WendoURL_ToString(benchmark::State& state) {
    const WendoURL url(k_Text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(url.toString());
    }
}
BENCHMARK(WendoURL_ToString);

void WendoURL_Equal(benchmark::State& state) {
    const WendoURL a(k_Text);
    // Equal, but for the case of every name: the comparison has to fold each letter.
    const WendoURL b(u"\\\\pc1\\MAIN\\area\\LINE\\tag.VALUE");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(WendoURL_Equal);

} // namespace

BENCHMARK_MAIN();
