// The common library's growable array for lists that cross an interface. Unlike the standard
// vector: memory comes from the module allocator, every size computation is checked (OutOfRange),
// push_back grows the capacity to 2 × capacity + 1, the constructors, reserve and a growing
// resize allocate exactly what they are asked for, and there is a serialised form (a 32-bit
// count followed by the elements) with an all-or-nothing reader.
//
// Sizes, indexes and capacities are unsigned 32-bit. Elements are contiguous and constructed
// only in [begin, end); a default-constructed vector holds three null pointers. Copies are deep.
// Every operation that builds new storage (growth, reserve, resize, copies, construction) leaves
// the vector as it was when a size check, the allocation or an element's copy fails.
#pragma once

#include "zu/vor/DLLAlloced.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"
#include "zu/vor/Serialize.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace zu {
namespace vor {

namespace vector {

constexpr const char* k_SourceFile = "zu/vor/Vector";
// OutOfRange from at() with an index not below the size.
constexpr std::uint32_t k_ConstAtLine = 762;
constexpr std::uint32_t k_AtLine = 773;

// The capacity push_back grows a full vector to: 2 × capacity + 1. A capacity of 2^31 or more is
// not doubled (the unchecked product does not fit) but only increased by one; 0xFFFFFFFF cannot
// grow (OutOfRange, SafeInteger line 125).
inline std::uint32_t GrownCapacity(std::uint32_t capacity) {
    return (SafeInteger(capacity) * 2u + SafeInteger(1u)).value();
}

} // namespace vector

template <typename T>
class Vector {
public:
    using value_type = T;
    using size_type = std::uint32_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    Vector() noexcept : m_begin(nullptr), m_end(nullptr), m_capacityEnd(nullptr) {}

    // Exactly as many slots as other has elements; nothing for an empty one.
    Vector(const Vector& other) : Vector() {
        Block block(other.size());
        block.copy(other.m_begin, other.m_end);
        adopt(block);
    }

    // Exactly last - first slots, each element copied from the range.
    template <typename It,
              typename = std::enable_if_t<std::is_base_of<
                  std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>::value>>
    Vector(It first, It last) : Vector() {
        Block block(NumericCast<std::uint32_t>(std::distance(first, last)));
        for (; first != last; ++first) {
            block.copy(*first);
        }
        adopt(block);
    }

    // Exactly n slots holding n value-initialised elements.
    explicit Vector(std::uint32_t n) : Vector() {
        Block block(n);
        while (block.size() < n) {
            block.construct();
        }
        adopt(block);
    }

    // Takes other's storage; other is left empty.
    Vector(Vector&& other) noexcept : Vector() { swap(other); }

    ~Vector() {
        Destroy(m_begin, m_end);
        DLLAlloced::deallocate(m_begin);
    }

    // Copy and swap: a failed copy leaves this vector as it was.
    Vector& operator=(const Vector& other) {
        Vector copy(other);
        swap(copy);
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        Vector taken(std::move(other));
        swap(taken);
        return *this;
    }

    void swap(Vector& other) noexcept {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capacityEnd, other.m_capacityEnd);
    }
    friend void swap(Vector& a, Vector& b) noexcept { a.swap(b); }

    // ---- Access.

    iterator begin() noexcept { return m_begin; }
    const_iterator begin() const noexcept { return m_begin; }
    iterator end() noexcept { return m_end; }
    const_iterator end() const noexcept { return m_end; }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(m_end - m_begin); }
    std::uint32_t capacity() const noexcept { return static_cast<std::uint32_t>(m_capacityEnd - m_begin); }
    bool empty() const noexcept { return m_begin == m_end; }
    // Only on a non-empty vector.
    T& back() noexcept { return m_end[-1]; }
    const T& back() const noexcept { return m_end[-1]; }

    // Unchecked: callers keep index below the size.
    T& operator[](std::uint32_t index) noexcept { return m_begin[index]; }
    const T& operator[](std::uint32_t index) const noexcept { return m_begin[index]; }

    // Checked: OutOfRange (zu/vor/Vector) when index is not below the size.
    const T& at(std::uint32_t index) const {
        if (index >= size()) {
            throw exception::OutOfRange(vector::k_SourceFile, vector::k_ConstAtLine);
        }
        return m_begin[index];
    }
    T& at(std::uint32_t index) {
        if (index >= size()) {
            throw exception::OutOfRange(vector::k_SourceFile, vector::k_AtLine);
        }
        return m_begin[index];
    }

    // ---- Changes.

    // Appends a copy of x; a full vector grows to 2 × capacity + 1 slots. x may be an element of
    // this vector: it is copied before the old storage goes.
    void push_back(const T& x) {
        if (m_end != m_capacityEnd) {
            ::new (static_cast<void*>(m_end)) T(x);
            ++m_end;
            return;
        }
        Block block(vector::GrownCapacity(capacity()));
        block.copy(m_begin, m_end);
        block.copy(x);
        adopt(block);
    }

    // Only on a non-empty vector.
    void pop_back() noexcept {
        --m_end;
        m_end->~T();
    }

    // Moves the elements behind [first, last) down by assignment, destroys the tail left over and
    // returns first. The storage stays.
    iterator erase(const_iterator first, const_iterator last) {
        T* const to = m_begin + (first - m_begin);
        if (first != last) {
            T* slot = to;
            for (T* from = m_begin + (last - m_begin); from != m_end; ++from, ++slot) {
                *slot = *from;
            }
            Destroy(slot, m_end);
            m_end = slot;
        }
        return to;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }

    // Destroys every element; the storage stays.
    void clear() noexcept {
        Destroy(m_begin, m_end);
        m_end = m_begin;
    }

    // Moves the elements to storage of exactly n slots when n is above the capacity.
    void reserve(std::uint32_t n) {
        if (n <= capacity()) {
            return;
        }
        Block block(n);
        block.copy(m_begin, m_end);
        adopt(block);
    }

    // Shrinking destroys the elements from index n on and keeps the storage. Growing builds
    // storage of exactly n slots with the old elements followed by copies of value, even when
    // the capacity would have sufficed.
    void resize(std::uint32_t n, const T& value = T()) {
        const std::uint32_t count = size();
        if (n == count) {
            return;
        }
        if (n < count) {
            Destroy(m_begin + n, m_end);
            m_end = m_begin + n;
            return;
        }
        Block block(n);
        block.copy(m_begin, m_end);
        while (block.size() < n) {
            block.copy(value);
        }
        adopt(block);
    }

    // Appends x unless an element equals it without regard to ASCII case (vectors of strings).
    // Returns whether it was appended.
    bool pushBackUnique(const T& x) {
        for (const T& element : *this) {
            if (element.equalsNoCase(x)) {
                return false;
            }
        }
        push_back(x);
        return true;
    }

    // Equal sizes and equal elements pairwise, in order.
    bool operator==(const Vector& other) const {
        if (size() != other.size()) {
            return false;
        }
        for (const T *a = m_begin, *b = other.m_begin; a != m_end; ++a, ++b) {
            if (!(*a == *b)) {
                return false;
            }
        }
        return true;
    }

private:
    static void Destroy(T* first, T* last) noexcept {
        for (; first != last; ++first) {
            first->~T();
        }
    }

    // Storage being built. Until it is adopted, its destructor destroys the elements built so
    // far and frees it, so a failure part way leaves nothing behind.
    class Block {
    public:
        explicit Block(std::uint32_t slots) : m_begin(nullptr) {
            if (slots != 0) {
                const std::uint32_t bytes =
                    (SafeInteger(slots) * SafeInteger(static_cast<std::uint32_t>(sizeof(T)))).value();
                m_begin = static_cast<T*>(DLLAlloced::allocate(bytes));
            }
            m_end = m_begin;
            m_capacityEnd = m_begin + slots;
        }
        ~Block() {
            Destroy(m_begin, m_end);
            DLLAlloced::deallocate(m_begin);
        }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(m_end - m_begin); }
        void copy(const T& x) {
            ::new (static_cast<void*>(m_end)) T(x);
            ++m_end;
        }
        void copy(const T* first, const T* last) {
            for (; first != last; ++first) {
                copy(*first);
            }
        }
        void construct() {
            ::new (static_cast<void*>(m_end)) T();
            ++m_end;
        }

        T* m_begin;
        T* m_end;
        T* m_capacityEnd;
    };

    // Takes the block's storage; the block takes the old one and releases it when it goes.
    void adopt(Block& block) noexcept {
        std::swap(m_begin, block.m_begin);
        std::swap(m_end, block.m_end);
        std::swap(m_capacityEnd, block.m_capacityEnd);
    }

    T* m_begin;       // first element; null while no storage was ever allocated
    T* m_end;         // one past the last element
    T* m_capacityEnd; // one past the last slot
};

// ---- Serialised form: a 4-byte little-endian count, then each element in its own form. For
// element types with getSerializedSize() const, serialize(std::uint8_t*& cursor, const
// std::uint8_t* end) const and deserialize(const std::uint8_t*& cursor, const std::uint8_t* end).

// 4 + the elements' sizes; OutOfRange (SafeInteger line 125) when the total passes 0xFFFFFFFF.
template <typename T>
std::uint32_t GetSerializedSize(const Vector<T>& v) {
    SafeInteger total(4u);
    for (const T& element : v) {
        total += element.getSerializedSize();
    }
    return total.value();
}

// Writes the count and the elements and advances the cursor. BufferOverflow (no source) when the
// whole form does not fit: nothing is written. Whatever an element's writer throws leaves the
// cursor where it was.
template <typename T>
void Serialize(const Vector<T>& v, std::uint8_t*& cursor, const std::uint8_t* end) {
    const std::uint32_t size = GetSerializedSize(v);
    if (!HasRoom(cursor, end, size)) {
        throw exception::BufferOverflow();
    }
    std::uint8_t* next = cursor;
    Serialize(v.size(), next, end);
    for (std::uint32_t i = 0; i < v.size(); ++i) {
        v.at(i).serialize(next, end);
    }
    cursor = next;
}

// Reads a serialised vector into v and advances the cursor, all or nothing: the elements are read
// into a temporary that replaces v only when every one of them was read. A count above the bytes
// left from the start of the count word is refused (DeserializationError, no source) before
// anything is allocated; each element's reader checks its own bytes.
template <typename T>
void Deserialize(Vector<T>& v, const std::uint8_t*& cursor, const std::uint8_t* end) {
    const std::uint8_t* next = cursor;
    std::uint32_t count = 0;
    Deserialize(count, next, end);
    if (!HasRoom(cursor, end, count)) {
        throw exception::DeserializationError();
    }
    Vector<T> read(count);
    for (T& element : read) {
        element.deserialize(next, end);
    }
    cursor = next;
    v.swap(read);
}

} // namespace vor
} // namespace zu
