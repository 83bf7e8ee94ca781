// The front end's wire form: frames of a 32-bit little-endian body length and the body, whose
// first byte names the frame. Integers are little-endian, texts a 32-bit unit count and the
// UTF-16 units, values the variant value's compact length form. A body over 64 KiB, or one that
// does not parse exactly, is refused: the reader is then finished and its connection closes.
#pragma once

#include "WendoRuntime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wendo {
namespace frame {

constexpr std::uint32_t k_MaxBody = 64u * 1024u;

enum Type : std::uint8_t {
    Subscribe = 1,   // id, mode, flags, url
    Unsubscribe = 2, // id
    Write = 3,       // id, value
    SetState = 4,    // id, mask, flags
    Browse = 5,      // id, url
    Answer = 6,      // id, status
    Data = 7,        // id, mask, quality, status word, time, value when mask bit 1
    Attributes = 8,  // id, details
    BrowseResult = 9 // id, status, entries
};

struct Entry {
    std::u16string name;
    std::uint16_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t accessRights = 0;
    bool operator==(const Entry& o) const {
        return name == o.name && kind == o.kind && typeCode == o.typeCode && accessRights == o.accessRights;
    }
};

struct Frame {
    Type type = Subscribe;
    std::uint32_t id = 0;
    std::uint8_t mode = 0; // 0 default, 1 classic, 2 XT
    std::uint16_t flags = 0;
    std::uint32_t mask = 0;
    std::int32_t status = 0;
    std::uint64_t quality = 0;
    std::uint32_t statusWord = 0;
    std::uint32_t time[4] = {0, 0, 0, 0};
    std::u16string text;
    VarData value;
    std::uint32_t access = 0;
    std::uint32_t firstLimit = 0;
    std::uint32_t secondLimit = 0;
    std::uint8_t thirdFlag = 0;
    std::uint8_t fourthFlag = 0;
    std::vector<Entry> entries;
};

// The whole frame, length included. BoundExceeded-free: a body over k_MaxBody is the caller's
// fault and gives an empty result.
std::vector<std::uint8_t> Encode(const Frame& frame);

// Takes bytes as they arrive and hands out whole frames.
class Reader {
public:
    enum Result { NeedMore, Ready, Refused };
    void feed(const std::uint8_t* data, std::size_t size);
    // Ready with frame filled, NeedMore until a whole frame is there, Refused for good.
    Result next(Frame& frame);

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    bool m_refused = false;
};

// Reads one body; false when it does not parse exactly (frame then unspecified).
bool ParseBody(const std::uint8_t* body, std::size_t size, Frame& frame);

} // namespace frame
} // namespace wendo
