// One typed numeric value of the fd encoding with its type, in a single buffer of the module
// allocator that starts with its own size:
//
//   offset 0      4 bytes  total: the size of the used part, 4 + d + v, little-endian
//   offset 4      d bytes  type descriptor (this class writes one-word descriptors, d = 2)
//   offset 4 + d  v bytes  the value, v = valueSize(), always even, zeroed whenever the type is set
//
// The unsigned 64-bit value 1000: 0E 00 00 00 | 01 04 | E8 03 00 00 00 00 00 00.
// The engine builds the two 64-bit integer types (0x400 signed, 0x401 unsigned) and reads any of
// the ten scalar types as a double. A typed object changes type in place: its allocation stays or
// grows, never shrinks. Each object owns its buffer alone; a copy is a deep copy.
//
// No lock: one thread uses an object at a time.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {

struct FlexDataTestAccess;

class FlexData {
public:
    // The empty object: no buffer, every field zero.
    FlexData() noexcept
        : m_begin(nullptr), m_end(nullptr), m_valuePos(nullptr), m_typePos(nullptr), m_valueSize(0) {}
    explicit FlexData(std::uint64_t value);
    explicit FlexData(std::int64_t value);
    FlexData(const FlexData& other);
    FlexData& operator=(const FlexData& other);
    ~FlexData();

    // The first word of the type descriptor as a signed number; 0 without a buffer.
    std::int16_t getTypeCode() const;
    // The scalar value as a double. InvalidArgument (file "zu/vor/FlexData", line 658) for a code
    // outside the ten scalar codes, the empty object's 0 included.
    double toDouble() const;
    // Make the type 0x401 (0x400) unless it already is, then store the number. When the type
    // already matches, only the 8 value bytes change.
    void setUInt64(std::uint64_t value);
    void setInt64(std::int64_t value);

    // The layout, for readers of the buffer. bufferEnd() is the end of the allocation, which can
    // lie beyond the used part.
    const std::uint8_t* bufferBegin() const noexcept { return m_begin; }
    const std::uint8_t* bufferEnd() const noexcept { return m_end; }
    const std::uint8_t* typePos() const noexcept { return m_typePos; }
    const std::uint8_t* valuePos() const noexcept { return m_valuePos; }
    std::uint32_t valueSize() const noexcept { return m_valueSize; }

private:
    friend struct FlexDataTestAccess;

    // Rebuilds the object for a one-word descriptor holding code, with a zeroed value; a value
    // size of 0 becomes, in the caller's variable, the code's scalar size.
    void setType(std::int16_t code, std::uint32_t& valueSize);
    void reset() noexcept;
    void release() noexcept;
    // Lays the buffer out for a descriptor and a value of these sizes; writes the even value size
    // back. With keep and an existing layout the descriptor and value offsets follow the change.
    void resize(std::uint32_t& descriptorSize, std::uint32_t& valueSize, bool keep);
    // Makes the buffer hold at least size bytes (never shrinking the allocation) and writes size
    // into the total word.
    void resizeBuffer(std::uint32_t& size);
    // Changes the used size by delta, keeping the descriptor and value offsets.
    void grow(std::int64_t delta);
    // Accepts begin < p <= end, else SyntaxError (file "zu/vor/FlexData", line 467).
    void checkInBuffer(const std::uint8_t* p) const;
    void zeroRange(std::uint8_t* p, std::uint32_t length);

    std::uint8_t* m_begin;
    std::uint8_t* m_end;
    std::uint8_t* m_valuePos;
    std::uint8_t* m_typePos;
    std::uint32_t m_valueSize;
};

} // namespace vor
} // namespace zu
