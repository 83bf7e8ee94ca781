// The module's allocator: allocation never returns null, release accepts null.
#pragma once

#include <cstddef>

namespace zu {
namespace vor {

class DLLAlloced {
public:
    // malloc; a null result throws std::bad_alloc, whatever the size.
    static void* allocate(std::size_t size);
    // free; nothing for null.
    static void deallocate(void* p) noexcept;
    // realloc; a null result throws std::bad_alloc unless the size is 0.
    static void* reallocate(void* p, std::size_t size);
    // realloc without the null check, for a first attempt that has a fallback.
    static void* rawRealloc(void* p, std::size_t size) noexcept;

    static void* operator new(std::size_t size) { return allocate(size); }
    static void* operator new[](std::size_t size) { return allocate(size); }
    static void operator delete(void* p) noexcept { deallocate(p); }
    static void operator delete[](void* p) noexcept { deallocate(p); }
    static void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
    static void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
};

} // namespace vor
} // namespace zu
