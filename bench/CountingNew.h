// A replacement of the global operator new that counts its calls, for benchmarks that report
// allocations per operation. Include it in exactly one file of a benchmark executable: it defines
// the replacement functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<std::uint64_t>& Allocations() {
    static std::atomic<std::uint64_t> count(0);
    return count;
}

} // namespace benchsupport

void* operator new(std::size_t size) {
    benchsupport::Allocations().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

// The pair of the counting operator new above, which takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
