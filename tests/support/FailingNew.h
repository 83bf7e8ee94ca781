// A replacement of the global operator new that fails one chosen allocation, for tests of what
// a failure at each step leaves behind. Include it in one source of a test executable only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// The thread checker's runtime brings its own operator new, which this one cannot replace: the
// allocation failures are not injected there.
#if defined(__SANITIZE_THREAD__)
#define ZU_TEST_FAILING_NEW 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZU_TEST_FAILING_NEW 0
#endif
#endif
#ifndef ZU_TEST_FAILING_NEW
#define ZU_TEST_FAILING_NEW 1
#endif

// The allocation that fails next: 0 none, 1 the next one, 2 the one after it, ...
static std::atomic<int> g_failAllocation{0};

#if ZU_TEST_FAILING_NEW

void* operator new(std::size_t size) {
    if (g_failAllocation.load() > 0 && g_failAllocation.fetch_sub(1) == 1) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// The pair of the operator new above, which takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#pragma GCC diagnostic pop
#endif
