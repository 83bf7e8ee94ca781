// An ordered array of fixed-size elements in one growable block.
//
// Elements are copied in and out by value (the INI parser keeps pointers in them) and are
// addressed by position from 1. A full array grows by exactly the elements inserted.
#pragma once

#include "zu/vor/osdep/MemBlock.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

struct ListMem {
    std::uint32_t capacity;    // elements that fit in the block
    std::uint32_t elementSize; // bytes per element
    std::uint32_t count;       // elements held
    MemBlock elements;         // capacity * elementSize bytes
};

// Status of a position that holds no element (or, for an insert, that is no place to insert).
constexpr std::int32_t kListMemBadPosition = -1;

// Positions with a meaning of their own.
constexpr std::int32_t kListMemAppend = 0;
constexpr std::int32_t kListMemFront = -1;
constexpr std::int32_t kListMemFromFirst = -1;

// 0 when the element at element is equal to key.
using ListMemCompare = std::int32_t (*)(const void* key, const void* element);

// An empty list of elements of elementSize bytes, or null (memory, or an element size of 0).
ListMem* ListMemCreate(std::uint32_t elementSize) noexcept;

// Releases the list; nothing for null. What its elements point to is the caller's.
void ListMemFree(ListMem* list) noexcept;

// Elements held; 0 for null.
std::int32_t ListMemCount(const ListMem* list) noexcept;

// Copies elementSize bytes from element into the list. position: kListMemAppend (0) appends,
// kListMemFront (-1) inserts in front, 1 to count + 1 makes it the element at that position.
// 0, -12 when memory runs out, kListMemBadPosition for any other position.
std::int32_t ListMemInsert(ListMem* list, const void* element, std::int32_t position) noexcept;

// Removes the element at position (1 to count), copying it to out unless out is null, and
// closes the gap. 0 or kListMemBadPosition.
std::int32_t ListMemRemove(ListMem* list, void* out, std::int32_t position) noexcept;

// Copies the element at position (1 to count) to out. 0 or kListMemBadPosition.
std::int32_t ListMemGet(const ListMem* list, void* out, std::int32_t position) noexcept;

// The element at position (1 to count) in place, or null. Valid until the list changes.
void* ListMemAt(const ListMem* list, std::int32_t position) noexcept;

// The first position at or after start (kListMemFromFirst, or any value below 1, starts at the
// first element) whose element compare(key, element) finds equal, or 0 when none does. Without
// a compare function the element's bytes are compared with key (ListMemBlockCompare).
std::int32_t ListMemFind(const ListMem* list, const void* key, std::int32_t start,
                         ListMemCompare compare) noexcept;

// The byte size that ListMemBlockCompare compares; ListMemFind sets it to the element size
// before it compares without a compare function of the caller's.
extern std::uint32_t gListMemBlockCompareSize;

// memcmp of gListMemBlockCompareSize bytes.
std::int32_t ListMemBlockCompare(const void* key, const void* element) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
