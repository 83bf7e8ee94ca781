// Counts the blocks taken from malloc and realloc, for benchmarks that report the heap blocks of
// string buffers and value objects per operation (operator new alone misses the string buffers).
// Include it in exactly one file of a benchmark executable linked with
// -Wl,--wrap=malloc -Wl,--wrap=realloc: it defines the wrappers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace benchsupport {

inline std::atomic<std::uint64_t>& HeapBlocks() {
    static std::atomic<std::uint64_t> count(0);
    return count;
}

} // namespace benchsupport

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_realloc(void* p, std::size_t size);

void* __wrap_malloc(std::size_t size) {
    benchsupport::HeapBlocks().fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}

void* __wrap_realloc(void* p, std::size_t size) {
    benchsupport::HeapBlocks().fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}
}
