#include "zu/vor/DLLAlloced.h"

#include <cstdlib>
#include <new>

namespace zu {
namespace vor {

void* DLLAlloced::allocate(std::size_t size) {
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
    void* q = std::realloc(p, size);
    if (q == nullptr && size != 0) {
        throw std::bad_alloc();
    }
    return q;
}

void* DLLAlloced::rawRealloc(void* p, std::size_t size) noexcept {
    return std::realloc(p, size);
}

} // namespace vor
} // namespace zu
