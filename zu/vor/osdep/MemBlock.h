// A growable, zero-filled byte block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

struct MemBlock {
    char* data;       // zero-filled storage; null before MemBlockInit and after MemBlockFree
    std::size_t size; // bytes at data
};

// Gives the block size zero bytes. 0, or -12 when memory runs out (the block is then empty).
std::int32_t MemBlockInit(MemBlock* block, std::size_t size) noexcept;

// Resizes the block, keeping its contents and zero-filling new bytes; the same size does
// nothing. 0, or -12 when memory runs out (the block is then unchanged).
std::int32_t MemBlockResize(MemBlock* block, std::size_t size) noexcept;

// Releases the storage and leaves the block empty.
void MemBlockFree(MemBlock* block) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
