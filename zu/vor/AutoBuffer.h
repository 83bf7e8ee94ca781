// The common library's growable byte buffer for collecting serialised bytes. Copies share one
// counted block, which is copied only when a sharer changes it: grow and shrink first give a
// buffer whose block is shared a private copy of the used bytes. The block never holds more than
// it was asked for: every growth beyond the capacity reallocates to exactly the new size.
//
// The count is changed atomically, so buffers that share a block may live on different threads;
// one AutoBuffer object is used by one thread at a time. Memory comes from the buffer's own
// allocation (malloc, realloc, free); running out throws std::bad_alloc.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {

class AutoBuffer {
public:
    // No block until the first grow.
    AutoBuffer() noexcept : m_block(nullptr) {}
    // Shares other's block.
    AutoBuffer(const AutoBuffer& other) noexcept;
    // Takes a reference to other's block before it lets go of its own, so that assigning a buffer
    // to itself, or to a sharer of its block, frees nothing.
    AutoBuffer& operator=(const AutoBuffer& other) noexcept;
    ~AutoBuffer();

    // The first byte, or null when there is no block or no byte was ever allocated. Write through
    // it only after a grow, which makes the block private.
    std::uint8_t* data() noexcept;
    const std::uint8_t* data() const noexcept;
    // The used bytes.
    std::uint32_t size() const noexcept;
    // The bytes allocated at data().
    std::uint32_t capacity() const noexcept;

    // Appends n bytes of undefined content; the caller fills them from the offset size() gave
    // before the call. OutOfRange (SafeInteger line 125) when the size would pass 0xFFFFFFFF, the
    // buffer unchanged. std::bad_alloc when memory runs out: the content and the size stay.
    void grow(std::uint32_t n);
    // Removes the last n bytes; n is at most size(). The allocation stays.
    void shrink(std::uint32_t n);

private:
    struct Block;

    void release() noexcept;
    void makePrivate();

    Block* m_block;
};

} // namespace vor
} // namespace zu
