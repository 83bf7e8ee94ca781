// The 16-byte identifier of storage objects, users, groups and domains.
//
// Text form: 38 units, "{" 8-4-4-4-12 hexadecimal digits "}", groups Data1, Data2, Data3,
// Data4[0..1], Data4[2..7], each most significant digit first; read in either case.
// Serialised form: 16 bytes, Data1, Data2 and Data3 little-endian, then Data4 as it is.
// A default-constructed Guid is the null value {5DCB1616-8ADE-4496-8D70-895D84034A17}; the
// all-zero Guid is not null.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {

class Guid {
public:
    // The null Guid. constexpr, so that Guids built during static initialisation are null too.
    constexpr Guid() noexcept
        : Data1(0x5DCB1616u), Data2(0x8ADEu),
          Data3(0x4496u), Data4{0x8D, 0x70, 0x89, 0x5D, 0x84, 0x03, 0x4A, 0x17} {}

    // From its fields, Data1 first; constexpr, so that fixed ids are constant-initialised.
    constexpr Guid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint8_t b0, std::uint8_t b1,
                   std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6,
                   std::uint8_t b7) noexcept
        : Data1(d1), Data2(d2), Data3(d3), Data4{b0, b1, b2, b3, b4, b5, b6, b7} {}

    // Parses the text form. BadGuidString (file "zu/vor/Guid"): line 228 when the text is not
    // exactly 38 units long, line 251 for any unit out of place.
    explicit Guid(const WideString& text);

    bool operator==(const Guid& other) const noexcept;
    bool operator!=(const Guid& other) const noexcept { return !(*this == other); }
    // Field by field as numbers: Data1, Data2, Data3, then the bytes of Data4 in order.
    bool operator<(const Guid& other) const noexcept;

    bool isNull() const noexcept;

    // Host byte order in memory; only the serialised form fixes a byte order.
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// Always 16.
std::uint32_t GetSerializedSize(const Guid& value) noexcept;
// BufferOverflow (no source, line 0) when fewer than 16 bytes of room remain; nothing written.
void Serialize(const Guid& value, std::uint8_t*& cursor, const std::uint8_t* end);
// DeserializationError (no source, line 0) when fewer than 16 bytes remain; the Guid and the
// cursor keep their values.
void Deserialize(Guid& value, const std::uint8_t*& cursor, const std::uint8_t* end);

// Appends the byte as two upper-case hexadecimal digits, high half first.
void AppendChar(WideString& text, unsigned char byte);

} // namespace vor
} // namespace zu
