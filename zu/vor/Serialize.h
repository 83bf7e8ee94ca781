// The building blocks of every binary form: numbers little-endian, written and read byte by byte
// with shifts whatever the host's byte order, at a byte cursor that a writer or reader advances.
// Every bounded writer and reader tests the room between cursor and end before it touches a byte
// and throws without writing, consuming or moving the cursor when the room is too small:
// BufferOverflow for a writer, DeserializationError for a reader, both without source file and
// with line 0.
//
// Cursors are std::uint8_t pointers taken by reference: a writer's cursor is `std::uint8_t*&`,
// a reader's `const std::uint8_t*&`; end is one past the last usable byte. Objects with a binary
// form of their own offer GetSerializedSize, Serialize and Deserialize with the same arguments.
//
// The serialised wide string: a 4-byte count n of the UTF-8 bytes that follow, then the text in
// UTF-8 as the codec of UTF8.h writes it (one sequence per unit, no terminator, no byte-order
// mark). Its serialised size is 4 + n.
#pragma once

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/StringBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

namespace zu {
namespace vor {

// True when n bytes lie between cursor and end; a cursor beyond end has no room at all.
inline bool HasRoom(const std::uint8_t* cursor, const std::uint8_t* end, std::size_t n) noexcept {
    return !std::less<const std::uint8_t*>()(end, cursor) && n <= std::size_t(end - cursor);
}

namespace serialize {

// The unsigned integer with the size of T.
template <std::size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
    using type = std::uint8_t;
};
template <>
struct UnsignedOfSize<2> {
    using type = std::uint16_t;
};
template <>
struct UnsignedOfSize<4> {
    using type = std::uint32_t;
};
template <>
struct UnsignedOfSize<8> {
    using type = std::uint64_t;
};

template <typename T>
constexpr bool IsNumber = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;

// The value's bits as a number, so that its bytes can be taken by shifts. A floating-point
// value's bits are its IEEE representation.
template <typename T>
std::uint64_t BitsOf(T value) noexcept {
    using U = typename UnsignedOfSize<sizeof(T)>::type;
    if constexpr (std::is_integral<T>::value) {
        return static_cast<U>(value);
    } else {
        U bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
}
template <typename T>
T FromBits(std::uint64_t bits) noexcept {
    using U = typename UnsignedOfSize<sizeof(T)>::type;
    const U narrow = static_cast<U>(bits);
    if constexpr (std::is_integral<T>::value) {
        return static_cast<T>(narrow);
    } else {
        T value;
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    }
}

// The integers that have a bounded writer and reader: 2, 4 and 8 bytes.
template <typename T>
using IfWireInteger = std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                           (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                                       int>;

} // namespace serialize

// Stores the low byteCount bytes of the value at destination, least significant first.
// byteCount is at most sizeof(T); 0 writes nothing.
template <typename T>
void WriteLittleEndian(std::uint32_t byteCount, std::uint8_t* destination, T value) noexcept {
    static_assert(serialize::IsNumber<T>, "numbers only");
    const std::uint64_t bits = serialize::BitsOf(value);
    for (std::uint32_t i = 0; i < byteCount && i < sizeof(T); ++i) {
        destination[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Replaces the low byteCount bytes of value by the bytes at source, least significant first;
// the others keep their values. byteCount is at most sizeof(T); 0 changes nothing.
template <typename T>
void ReadLittleEndian(std::uint32_t byteCount, T& value, const std::uint8_t* source) noexcept {
    static_assert(serialize::IsNumber<T>, "numbers only");
    std::uint64_t bits = serialize::BitsOf(value);
    for (std::uint32_t i = 0; i < byteCount && i < sizeof(T); ++i) {
        bits &= ~(std::uint64_t(0xFF) << (8 * i));
        bits |= std::uint64_t(source[i]) << (8 * i);
    }
    value = serialize::FromBits<T>(bits);
}

// Writes a 2-, 4- or 8-byte integer little-endian and advances the cursor by its size.
template <typename T, serialize::IfWireInteger<T> = 0>
void Serialize(T value, std::uint8_t*& cursor, const std::uint8_t* end) {
    if (!HasRoom(cursor, end, sizeof(T))) {
        throw exception::BufferOverflow();
    }
    WriteLittleEndian(sizeof(T), cursor, value);
    cursor += sizeof(T);
}

// Reads a 2-, 4- or 8-byte integer and advances the cursor; returns the bytes consumed.
template <typename T, serialize::IfWireInteger<T> = 0>
std::uint32_t Deserialize(T& value, const std::uint8_t*& cursor, const std::uint8_t* end) {
    if (!HasRoom(cursor, end, sizeof(T))) {
        throw exception::DeserializationError();
    }
    ReadLittleEndian(sizeof(T), value, cursor);
    cursor += sizeof(T);
    return sizeof(T);
}

// 4 + the UTF-8 length of the text; the text is measured up to 2^32 - 5 bytes, so that the sum
// always fits 32 bits.
std::uint32_t GetSerializedSize(const WideString& value) noexcept;

// Writes the serialised string and advances the cursor by its size. BufferOverflow (no source)
// when the room is too small: nothing is written.
void Serialize(const WideString& value, std::uint8_t*& cursor, const std::uint8_t* end);

// Reads a serialised string into value and advances the cursor past it. DeserializationError
// (no source) when the count or the bytes it announces do not lie inside the buffer;
// InvalidSequence (from the codec) for malformed UTF-8. On failure the string and the cursor
// keep their values.
void Deserialize(WideString& value, const std::uint8_t*& cursor, const std::uint8_t* end);

} // namespace vor
} // namespace zu
