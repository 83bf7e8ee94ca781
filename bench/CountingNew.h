// For benchmarks: a global operator new that counts its calls, so that a benchmark shows how many
// allocations an operation makes. Include it in exactly one file of a benchmark executable.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport {

// The calls to operator new since the process started. Constant-initialised, so counting works
// from the first allocation on.
inline std::atomic<std::uint64_t> g_newCalls{0};

inline std::uint64_t NewCalls() noexcept {
    return g_newCalls.load(std::memory_order_relaxed);
}

} // namespace benchsupport

// Out of line, so that the compiler does not pair the inlined malloc and free as a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    benchsupport::g_newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

// The pair of the counting operator new above, which takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
