// The frame writer and reader. Bounds are size comparisons against what is left; nothing is
// sized from a count before its bytes are there.
#include "WendoFrame.h"

#include <exception>

namespace wendo {
namespace frame {

namespace {

// Turns frames into bytes and bytes back into frames. Encode writes through Out and ParseBody
// reads through In; their two switches must keep the same fields in the same order for each type,
// since the wire carries no field names. A frame is a four-byte length, then a body of type, id
// and the type's own fields, with integers low byte first. Reader gathers received bytes through
// feed and hands out one frame per call of next, and once it has refused input it stays refused.
class Out {
public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    // The low byte goes first and the wider writers split the same way, so 0x1234 becomes 34 12
    // whatever the host's byte order.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    // The count is in UTF-16 units, not bytes, and no terminator follows: "ab" becomes 02 00 00 00
    // 61 00 62 00.
    void text(const std::u16string& t) {
        u32(static_cast<std::uint32_t>(t.size()));
        for (char16_t c : t) {
            u16(static_cast<std::uint16_t>(c));
        }
    }
    void value(const VarData& v) {
        const std::uint32_t size = v.getSerializedSize(true) - 4;
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        // Taken after the resize, which may move the storage and leave an earlier pointer
        // dangling.
        std::uint8_t* pos = bytes.data() + at;
        v.writeElement(pos, bytes.data() + bytes.size(), size, true);
    }
    std::vector<std::uint8_t> bytes;
};

class In {
public:
    In(const std::uint8_t* p, std::size_t n) : pos(p), left(n) {}
    bool u8(std::uint8_t& v) {
        if (left < 1) {
            return false;
        }
        v = *pos++;
        --left;
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint8_t a = 0, b = 0;
        // Both bytes are checked for up front, so a single leftover byte is refused without being
        // consumed.
        if (left < 2 || !u8(a) || !u8(b)) {
            return false;
        }
        v = static_cast<std::uint16_t>(a | (b << 8));
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint16_t a = 0, b = 0;
        if (left < 4 || !u16(a) || !u16(b)) {
            return false;
        }
        v = static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 16);
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u;
        if (!u32(u)) {
            return false;
        }
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool u64(std::uint64_t& v) {
        std::uint32_t a = 0, b = 0;
        if (left < 8 || !u32(a) || !u32(b)) {
            return false;
        }
        v = static_cast<std::uint64_t>(a) | (static_cast<std::uint64_t>(b) << 32);
        return true;
    }
    bool text(std::u16string& t) {
        std::uint32_t count;
        // Dividing what is left avoids the overflow that doubling count could cause. With 7 bytes
        // left, a count of 3 passes and 4 is refused.
        if (!u32(count) || count > left / 2) {
            return false;
        }
        t.clear();
        t.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t c = 0;
            // The result can be ignored: the check above has shown that all count units are there.
            u16(c);
            t.push_back(static_cast<char16_t>(c));
        }
        return true;
    }
    bool value(VarData& v) {
        // Reading moves a copy, so pos and left stay as they were when readElement throws.
        const std::uint8_t* cursor = pos;
        try {
            VarData::readElement(v, cursor, pos + left, true);
        } catch (const std::exception&) {
            return false;
        }
        left -= static_cast<std::size_t>(cursor - pos);
        pos = cursor;
        return true;
    }
    const std::uint8_t* pos;
    std::size_t left;
};

} // namespace

// Returns the whole frame with its length in front, or an empty vector when the body exceeds
// k_MaxBody; callers must expect the empty one.
std::vector<std::uint8_t> Encode(const Frame& f) {
    Out out;
    out.u32(0); // the length, filled below
    out.u8(f.type);
    out.u32(f.id);
    switch (f.type) {
    case Subscribe:
        out.u8(f.mode);
        out.u16(f.flags);
        out.text(f.text);
        break;
    case Unsubscribe:
        break;
    case Write:
        out.value(f.value);
        break;
    case SetState:
        out.u32(f.mask);
        out.u16(f.flags);
        break;
    case Browse:
        out.text(f.text);
        break;
    case Answer:
        out.u32(static_cast<std::uint32_t>(f.status));
        break;
    case Data:
        out.u32(f.mask);
        out.u64(f.quality);
        out.u32(f.statusWord);
        for (std::uint32_t w : f.time) {
            out.u32(w);
        }
        // Bit 0 of the mask says whether a value follows; ParseBody tests the same bit to know
        // whether to read one.
        if ((f.mask & 1u) != 0) {
            out.value(f.value);
        }
        break;
    case Attributes:
        out.u32(f.mask);
        out.u32(f.access);
        out.u32(f.firstLimit);
        out.u32(f.secondLimit);
        out.u8(f.thirdFlag);
        out.u8(f.fourthFlag);
        break;
    case BrowseResult:
        out.u32(static_cast<std::uint32_t>(f.status));
        out.u32(static_cast<std::uint32_t>(f.entries.size()));
        for (const Entry& e : f.entries) {
            out.text(e.name);
            out.u16(e.kind);
            out.u16(e.typeCode);
            out.u16(e.accessRights);
        }
        break;
    }
    const std::size_t body = out.bytes.size() - 4;
    if (body > k_MaxBody) {
        return std::vector<std::uint8_t>();
    }
    // The length counts the body without its own four bytes. An Unsubscribe has a body of 5 (type
    // and id), so its 9 bytes start with 05 00 00 00.
    for (int i = 0; i < 4; ++i) {
        out.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(body >> (8 * i));
    }
    return out.bytes;
}

// Reads a body without its length prefix. On failure f may be partly filled, so its content counts
// only when the result is true.
bool ParseBody(const std::uint8_t* body, std::size_t size, Frame& f) {
    In r(body, size);
    std::uint8_t type;
    std::uint32_t id;
    if (!r.u8(type) || !r.u32(id)) {
        return false;
    }
    // Clears what an earlier frame left, as callers reuse one Frame across calls and no type sets
    // every field.
    f = Frame{};
    f.id = id;
    bool ok = true;
    switch (type) {
    case Subscribe:
        ok = r.u8(f.mode) && f.mode <= 2 && r.u16(f.flags) && r.text(f.text);
        break;
    case Unsubscribe:
        break;
    case Write:
        ok = r.value(f.value);
        break;
    case SetState:
        ok = r.u32(f.mask) && r.u16(f.flags);
        break;
    case Browse:
        ok = r.text(f.text);
        break;
    case Answer:
        ok = r.i32(f.status);
        break;
    case Data:
        ok = r.u32(f.mask) && r.u64(f.quality) && r.u32(f.statusWord) && r.u32(f.time[0]) &&
             r.u32(f.time[1]) && r.u32(f.time[2]) && r.u32(f.time[3]) &&
             ((f.mask & 1u) == 0 || r.value(f.value));
        break;
    case Attributes:
        ok = r.u32(f.mask) && r.u32(f.access) && r.u32(f.firstLimit) && r.u32(f.secondLimit) &&
             r.u8(f.thirdFlag) && r.u8(f.fourthFlag);
        break;
    case BrowseResult: {
        std::uint32_t count = 0;
        ok = r.i32(f.status) && r.u32(count);
        // Every entry takes at least 10 bytes, so a count beyond that is refused before anything is built.
        ok = ok && count <= r.left / 10;
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            Entry e;
            ok = r.text(e.name) && r.u16(e.kind) && r.u16(e.typeCode) && r.u16(e.accessRights);
            if (ok) {
                f.entries.push_back(e);
            }
        }
        break;
    }
    default:
        return false;
    }
    // Cast only here, after the switch has turned away every number that is not a known type.
    f.type = static_cast<Type>(type);
    // Bytes left over after the last field refuse the frame too.
    return ok && r.left == 0;
}

void Reader::feed(const std::uint8_t* data, std::size_t size) {
    if (m_refused || size == 0) {
        return;
    }
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

// Takes at most one frame, so callers repeat it until NeedMore to drain what a single feed
// brought.
Reader::Result Reader::next(Frame& frame) {
    if (m_refused) {
        return Refused;
    }
    const std::size_t have = m_buffer.size() - m_start;
    if (have < 4) {
        return NeedMore;
    }
    const std::uint8_t* p = m_buffer.data() + m_start;
    std::uint32_t length = 0;
    In(p, 4).u32(length);
    // Checked before waiting for the body, so an oversized length is refused at once instead of
    // being buffered for.
    if (length > k_MaxBody) {
        m_refused = true;
        return Refused;
    }
    // have is at least 4 here, so the subtraction cannot wrap, whereas adding 4 to length could in
    // 32 bits.
    if (length > have - 4) {
        return NeedMore;
    }
    if (!ParseBody(p + 4, length, frame)) {
        m_refused = true;
        return Refused;
    }
    m_start += 4 + static_cast<std::size_t>(length);
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Ready;
}

} // namespace frame
} // namespace wendo
