// Replaces the global operator new and delete of one benchmark executable with ones that count
// every allocation (the value library takes its objects from operator new too). Include it in
// exactly one source file of the executable.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<std::uint64_t> g_allocations(0);

inline std::uint64_t Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

} // namespace benchsupport

void* operator new(std::size_t size) {
    benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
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
