/*
 * Keeps equal-sized elements packed in one MemBlock and turns the callers' positions, counted from
 * 1, into byte offsets counted from 0. ListMemInsert and ListMemRemove shift the tail so that the
 * elements stay contiguous, while the other accessors check the position and address the element
 * directly. Growth may move the block, so an address from ListMemAt must not be kept across an
 * insertion.
 */
#include "zu/vor/osdep/ListMem.h"

#include "zu/vor/osdep/IniMemory.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace zu {
namespace vor {
namespace osdep {

// ListMemCompare has no size parameter, so the size reaches ListMemBlockCompare through this
// variable, which all lists share.
std::uint32_t gListMemBlockCompareSize = 0;

namespace {

// An index equal to the count gives the place just past the last element, which an append uses.
char* ElementAddress(const ListMem* list, std::uint32_t index) {
    return list->elements.data + std::size_t(index) * list->elementSize;
}

// Position 0 and the negative constants are refused here; they have a meaning only for
// ListMemInsert and ListMemFind.
bool HoldsPosition(const ListMem* list, std::int32_t position) {
    return list != nullptr && position >= 1 && std::uint32_t(position) <= list->count;
}

} // namespace

ListMem* ListMemCreate(std::uint32_t elementSize) noexcept {
    if (elementSize == 0) {
        return nullptr;
    }
    void* storage = IniMemAlloc(sizeof(ListMem));
    if (storage == nullptr) {
        return nullptr;
    }
    ListMem* list = new (storage) ListMem{0, elementSize, 0, MemBlock{nullptr, 0}};
    // The list starts with capacity 0, so the first insertion goes through the growth step.
    if (MemBlockInit(&list->elements, 0) != 0) {
        IniMemFree(list);
        return nullptr;
    }
    return list;
}

void ListMemFree(ListMem* list) noexcept {
    if (list == nullptr) {
        return;
    }
    MemBlockFree(&list->elements);
    IniMemFree(list);
}

std::int32_t ListMemCount(const ListMem* list) noexcept {
    return list == nullptr ? 0 : static_cast<std::int32_t>(list->count);
}

std::int32_t ListMemInsert(ListMem* list, const void* element, std::int32_t position) noexcept {
    if (list == nullptr) {
        return kListMemBadPosition;
    }
    std::uint32_t index; // 0-based place of the new element
    if (position == kListMemAppend) {
        index = list->count;
    } else if (position == kListMemFront) {
        index = 0;
    } else if (position >= 1 && std::uint32_t(position) <= list->count + 1) {
        index = std::uint32_t(position) - 1;
    } else {
        return kListMemBadPosition;
    }
    if (list->count == list->capacity) {
        // Positions are signed 32-bit, and the block size must not wrap.
        std::uint32_t capacity = list->capacity + 1;
        // With 12-byte elements and a 32-bit std::size_t the second limit is 4294967295 / 12 =
        // 357913941 elements.
        if (capacity > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ||
            capacity > std::numeric_limits<std::size_t>::max() / list->elementSize) {
            return -12;
        }
        if (MemBlockResize(&list->elements, std::size_t(capacity) * list->elementSize) != 0) {
            return -12;
        }
        // Updated only after the resize has succeeded, so a failed insertion leaves the elements,
        // count and capacity as they were.
        list->capacity = capacity;
    }
    char* at = ElementAddress(list, index);
    // The ranges overlap, hence memmove. With 3 elements and position 2, index is 1 and two
    // elements move up; an append moves 0 bytes.
    std::memmove(at + list->elementSize, at, std::size_t(list->count - index) * list->elementSize);
    std::memcpy(at, element, list->elementSize);
    ++list->count;
    return 0;
}

std::int32_t ListMemRemove(ListMem* list, void* out, std::int32_t position) noexcept {
    if (!HoldsPosition(list, position)) {
        return kListMemBadPosition;
    }
    std::uint32_t index = std::uint32_t(position) - 1;
    char* at = ElementAddress(list, index);
    if (out != nullptr) {
        std::memcpy(out, at, list->elementSize);
    }
    // Removing position 2 of 5 moves three elements down. The capacity stays, so the next
    // insertion needs no resize.
    std::memmove(at, at + list->elementSize, std::size_t(list->count - index - 1) * list->elementSize);
    --list->count;
    return 0;
}

std::int32_t ListMemGet(const ListMem* list, void* out, std::int32_t position) noexcept {
    if (!HoldsPosition(list, position)) {
        return kListMemBadPosition;
    }
    std::memcpy(out, ElementAddress(list, std::uint32_t(position) - 1), list->elementSize);
    return 0;
}

void* ListMemAt(const ListMem* list, std::int32_t position) noexcept {
    if (!HoldsPosition(list, position)) {
        return nullptr;
    }
    return ElementAddress(list, std::uint32_t(position) - 1);
}

std::int32_t ListMemFind(const ListMem* list, const void* key, std::int32_t start,
                         ListMemCompare compare) noexcept {
    if (list == nullptr) {
        return 0;
    }
    if (compare == nullptr) {
        gListMemBlockCompareSize = list->elementSize;
        compare = ListMemBlockCompare;
    }
    // To find further matches, a caller passes the last result plus 1; a start beyond the count
    // skips the loop and gives 0.
    std::uint32_t index = start < 1 ? 0 : std::uint32_t(start) - 1;
    for (; index < list->count; ++index) {
        if (compare(key, ElementAddress(list, index)) == 0) {
            return static_cast<std::int32_t>(index + 1);
        }
    }
    return 0;
}

std::int32_t ListMemBlockCompare(const void* key, const void* element) noexcept {
    return std::memcmp(key, element, gListMemBlockCompareSize);
}

} // namespace osdep
} // namespace vor
} // namespace zu
