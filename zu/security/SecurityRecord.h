// The frame of every serialised security record: a 32-bit total size and a 32-bit mask of the
// fields present, then those fields; a reader reads the fields it knows and moves on to the
// record's start plus its size, so fields added later are skipped. Numbers are little-endian.
//
// Records come from storage and from peers: a reader checks the stored size against the bytes
// left before it trusts it, reads the fields only inside the record, and moves the caller's
// cursor only when the whole record was read.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Serialize.h"
#include "zu/vor/Vector.h"

#include <cstddef>
#include <cstdint>

namespace zu {
namespace security {
namespace record {

constexpr std::uint32_t k_FrameSize = 8;

struct Frame {
    const std::uint8_t* fields; // the first byte behind size and presence
    const std::uint8_t* end;    // the record's start plus its stored size
    std::uint32_t presence;
};

// The frame of the record at cursor, which does not move. DeserializationError when fewer than 8
// bytes remain, or the stored size is below 8 or beyond the bytes left from cursor.
Frame ReadFrame(const std::uint8_t* cursor, const std::uint8_t* end);

// Writes size and presence; the caller has checked that the whole record fits.
void WriteFrame(std::uint32_t size, std::uint32_t presence, std::uint8_t*& cursor, const std::uint8_t* end);

// A count followed by that many records, read into list only when all of them were read. Every
// record takes at least 8 bytes, so a count beyond what the bytes left can hold is refused before
// anything is allocated.
template <typename T>
void ReadList(vor::Vector<T>& list, const std::uint8_t*& cursor, const std::uint8_t* end) {
    const std::uint8_t* next = cursor;
    std::uint32_t count = 0;
    vor::Deserialize(count, next, end);
    if (count > std::size_t(end - next) / k_FrameSize) {
        throw vor::exception::DeserializationError();
    }
    vor::Vector<T> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        T element;
        element.deserialize(next, end);
        read.push_back(element);
    }
    list.swap(read);
    cursor = next;
}

} // namespace record
} // namespace security
} // namespace zu
