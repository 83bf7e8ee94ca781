/*
 * Passes requests on to the C heap and keeps one count of the calls to allocate and reallocate,
 * which DLLAllocationsForTest reads.
 */
#include "zu/vor/DLLAlloced.h"

#include "zu/vor/DLLAllocedTest.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zu {
namespace vor {

namespace {
// Counted for the allocation figures of the benchmarks; relaxed, so it orders nothing.
std::atomic<std::uint32_t> g_allocations{0};
} // namespace

std::uint32_t DLLAllocationsForTest() noexcept {
    return g_allocations.load(std::memory_order_relaxed);
}

void* DLLAlloced::allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void DLLAlloced::deallocate(void* p) noexcept {
    if (p != nullptr) {
        std::free(p);
    }
}

void* DLLAlloced::reallocate(void* p, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* q = std::realloc(p, size);
    // For size 0 realloc may free the block and return null, which is no failure.
    if (q == nullptr && size != 0) {
        throw std::bad_alloc();
    }
    return q;
}

// Not counted; when a nonzero request gives null, p is still allocated and still the caller's.
void* DLLAlloced::rawRealloc(void* p, std::size_t size) noexcept {
    return std::realloc(p, size);
}

} // namespace vor
} // namespace zu
