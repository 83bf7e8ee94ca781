/*
 * Implements sharing with copy on write: a buffer is one pointer to a counted block, which in turn
 * points to the bytes, so a filled buffer stands on two allocations. Copying and assigning touch
 * only the count. The functions that change the size call makePrivate first when the count is
 * above 1, and release frees both allocations with the last reference. The used size is not
 * stored; it is the distance from data to end, so those two pointers must be changed together.
 */
#include "zu/vor/AutoBuffer.h"

#include "zu/vor/SafeInteger.h"
#include "zu/vor/osdep/AtomicInt32.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zu {
namespace vor {

struct AutoBuffer::Block {
    osdep::AtomicInt32 count; // buffers sharing the block
    std::uint8_t* data;       // null until the first allocation
    std::uint32_t capacity;   // bytes allocated at data
    std::uint8_t* end;        // one past the last used byte
};

namespace {

void* Allocate(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// grow calls this only for a size above the capacity, so the size is never 0 and a null result
// means failure.
void* Reallocate(void* p, std::size_t size) {
    void* q = std::realloc(p, size);
    if (q == nullptr) {
        throw std::bad_alloc();
    }
    return q;
}

} // namespace

AutoBuffer::AutoBuffer(const AutoBuffer& other) noexcept : m_block(other.m_block) {
    if (m_block != nullptr) {
        m_block->count.increment();
    }
}

AutoBuffer& AutoBuffer::operator=(const AutoBuffer& other) noexcept {
    Block* const taken = other.m_block;
    if (taken != nullptr) {
        taken->count.increment();
    }
    release();
    m_block = taken;
    return *this;
}

AutoBuffer::~AutoBuffer() {
    release();
}

std::uint8_t* AutoBuffer::data() noexcept {
    return m_block == nullptr ? nullptr : m_block->data;
}

const std::uint8_t* AutoBuffer::data() const noexcept {
    return m_block == nullptr ? nullptr : m_block->data;
}

std::uint32_t AutoBuffer::size() const noexcept {
    return m_block == nullptr ? 0 : static_cast<std::uint32_t>(m_block->end - m_block->data);
}

std::uint32_t AutoBuffer::capacity() const noexcept {
    return m_block == nullptr ? 0 : m_block->capacity;
}

void AutoBuffer::grow(std::uint32_t n) {
    // Checked before anything changes, a shared block included.
    const std::uint32_t newSize = (SafeInteger(size()) + n).value();
    if (m_block == nullptr) {
        m_block = ::new (Allocate(sizeof(Block))) Block{osdep::AtomicInt32(1), nullptr, 0, nullptr};
    } else if (m_block->count.isGreaterThan(1)) {
        // The private copy has no spare room: with 10 bytes used of 64, its capacity is 10, and
        // growing by 4 reallocates to 14.
        makePrivate();
    }
    if (newSize > m_block->capacity) {
        const std::uint32_t used = size();
        // A failed reallocation leaves the old bytes where they were.
        std::uint8_t* const bytes = static_cast<std::uint8_t*>(Reallocate(m_block->data, newSize));
        m_block->data = bytes;
        // The bytes may have moved, so end is rebuilt from the count taken before the
        // reallocation.
        m_block->end = bytes + used;
        m_block->capacity = newSize;
    }
    m_block->end += n;
}

void AutoBuffer::shrink(std::uint32_t n) {
    if (m_block == nullptr) {
        return;
    }
    if (m_block->count.isGreaterThan(1)) {
        makePrivate();
    }
    m_block->end -= n;
}

void AutoBuffer::release() noexcept {
    if (m_block != nullptr) {
        if (m_block->count.decrement() == 0) {
            std::free(m_block->data);
            m_block->~Block();
            std::free(m_block);
        }
        m_block = nullptr;
    }
}

// A block of its own holding exactly the used bytes; the old block stays with its other sharers.
void AutoBuffer::makePrivate() {
    const std::uint32_t used = size();
    Block* const fresh = ::new (Allocate(sizeof(Block))) Block{osdep::AtomicInt32(1), nullptr, 0, nullptr};
    // With nothing used, data stays null and no zero-size allocation is made, whose null result
    // would pass for a failure.
    if (used != 0) {
        try {
            fresh->data = static_cast<std::uint8_t*>(Allocate(used));
        } catch (...) {
            fresh->~Block();
            std::free(fresh);
            throw;
        }
        std::memcpy(fresh->data, m_block->data, used);
    }
    fresh->capacity = used;
    fresh->end = fresh->data + used;
    // Let go only after the copy, since the bytes are read through m_block; if the other sharers
    // have left meanwhile, this frees the old block.
    release();
    m_block = fresh;
}

} // namespace vor
} // namespace zu
