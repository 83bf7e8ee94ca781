#include "zu/vor/osdep/IniMemory.h"

#include "zu/vor/osdep/IniMemoryTest.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Failure injection for tests. Atomic because handles may be used on several threads at once.
std::atomic<std::uint32_t> g_attempts{0};
std::atomic<std::uint32_t> g_failAt{0};

bool InjectedFailure() {
    std::uint32_t attempt = g_attempts.fetch_add(1, std::memory_order_relaxed) + 1;
    std::uint32_t failAt = g_failAt.load(std::memory_order_relaxed);
    return failAt != 0 && attempt == failAt;
}

} // namespace

void IniMemFailAllocation(std::uint32_t n) noexcept {
    g_failAt.store(n, std::memory_order_relaxed);
    g_attempts.store(0, std::memory_order_relaxed);
}

std::uint32_t IniMemAllocationCount() noexcept {
    return g_attempts;
}

void* IniMemAlloc(std::size_t size) noexcept {
    if (InjectedFailure()) {
        return nullptr;
    }
    // Never ask for 0 bytes: whether that gives null is up to the runtime library.
    return std::malloc(size == 0 ? 1 : size);
}

void* IniMemRealloc(void* p, std::size_t size) noexcept {
    if (InjectedFailure()) {
        return nullptr;
    }
    return std::realloc(p, size == 0 ? 1 : size);
}

void IniMemFree(void* p) noexcept {
    std::free(p);
}

char* IniMemCopyText(const char* text, std::size_t length) noexcept {
    if (length == static_cast<std::size_t>(-1)) {
        return nullptr;
    }
    char* copy = static_cast<char*>(IniMemAlloc(length + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    if (length != 0) {
        std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    return copy;
}

} // namespace osdep
} // namespace vor
} // namespace zu
