/*
 * Keeps the address and size of one heap block in step and clears the bytes it gains. MemBlockInit
 * comes first, because MemBlockResize relies on both fields.
 */
#include "zu/vor/osdep/MemBlock.h"

#include "zu/vor/osdep/IniMemory.h"

#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

std::int32_t MemBlockInit(MemBlock* block, std::size_t size) noexcept {
    block->data = static_cast<char*>(IniMemAlloc(size));
    if (block->data == nullptr) {
        block->size = 0;
        return -12;
    }
    std::memset(block->data, 0, size);
    block->size = size;
    return 0;
}

std::int32_t MemBlockResize(MemBlock* block, std::size_t size) noexcept {
    if (size == block->size && block->data != nullptr) {
        return 0;
    }
    // The result waits in a local variable, since storing a null in the block would lose the old
    // storage.
    char* data = static_cast<char*>(IniMemRealloc(block->data, size));
    if (data == nullptr) {
        return -12;
    }
    // Growing from 8 to 12 bytes clears bytes 8 to 11; shrinking clears nothing.
    if (size > block->size) {
        std::memset(data + block->size, 0, size - block->size);
    }
    block->data = data;
    block->size = size;
    return 0;
}

void MemBlockFree(MemBlock* block) noexcept {
    IniMemFree(block->data);
    block->data = nullptr;
    block->size = 0;
}

} // namespace osdep
} // namespace vor
} // namespace zu
