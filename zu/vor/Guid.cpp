/*
 * Parses a Guid from its braced text form, compares and orders Guids, and moves them to and from a
 * 16-byte binary form. Parsing and both binary directions check the available length before
 * touching any field, and throw when it does not fit.
 */
#include "zu/vor/Guid.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/HexScan.h"
#include "zu/vor/Serialize.h"

namespace zu {
namespace vor {

namespace {

const char* const k_SourceFile = "zu/vor/Guid";
constexpr std::uint32_t k_LineBadLength = 228;
constexpr std::uint32_t k_LineBadText = 251;
// Two braces, four dashes and 32 hex digits.
constexpr std::uint32_t k_TextLength = 38;
constexpr std::uint32_t k_SerializedSize = 16;

constexpr Guid k_null;

} // namespace

Guid::Guid(const WideString& text) : Guid() {
    if (text.size() != k_TextLength) {
        throw exception::BadGuidString(k_SourceFile, k_LineBadLength);
    }
    const WChar* cursor = text.c_str();
    const WChar* const end = cursor + text.size();
    // Passed through each step and tested once after the closing brace, so any mismatch ends in
    // the same exception.
    bool ok = true;
    Guid parsed;
    std::uint32_t* data1 = &parsed.Data1;
    std::uint16_t* data2 = &parsed.Data2;
    std::uint16_t* data3 = &parsed.Data3;
    std::uint8_t* data4 = parsed.Data4;
    ExpectChar(cursor, end, u'{', ok);
    ReadHexField(cursor, end, data1, ok);
    ExpectChar(cursor, end, u'-', ok);
    ReadHexField(cursor, end, data2, ok);
    ExpectChar(cursor, end, u'-', ok);
    ReadHexField(cursor, end, data3, ok);
    ExpectChar(cursor, end, u'-', ok);
    // The eight bytes of Data4 are split in the text: two before the last dash, six after it.
    for (int i = 0; i < 2; ++i) {
        ReadHexField(cursor, end, data4, ok);
    }
    ExpectChar(cursor, end, u'-', ok);
    for (int i = 0; i < 6; ++i) {
        ReadHexField(cursor, end, data4, ok);
    }
    ExpectChar(cursor, end, u'}', ok);
    if (!ok) {
        throw exception::BadGuidString(k_SourceFile, k_LineBadText);
    }
    *this = parsed;
}

bool Guid::operator==(const Guid& other) const noexcept {
    if (Data1 != other.Data1 || Data2 != other.Data2 || Data3 != other.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (Data4[i] != other.Data4[i]) {
            return false;
        }
    }
    return true;
}

// Compares field by field as unsigned numbers, and gives false both ways exactly when operator==
// gives true. This is not the byte order of the serialized form: Data1 = 1 sorts before 0x100
// here, but their stored bytes 01 00 00 00 and 00 01 00 00 compare the other way round.
bool Guid::operator<(const Guid& other) const noexcept {
    if (Data1 != other.Data1) {
        return Data1 < other.Data1;
    }
    if (Data2 != other.Data2) {
        return Data2 < other.Data2;
    }
    if (Data3 != other.Data3) {
        return Data3 < other.Data3;
    }
    for (int i = 0; i < 8; ++i) {
        if (Data4[i] != other.Data4[i]) {
            return Data4[i] < other.Data4[i];
        }
    }
    return false;
}

bool Guid::isNull() const noexcept {
    return *this == k_null;
}

std::uint32_t GetSerializedSize(const Guid&) noexcept {
    return k_SerializedSize;
}

// The first three fields are stored low byte first, so a Data1 of 0x01020304 becomes 04 03 02 01;
// Data4 keeps its order. The cursor moves only after the last byte, and a buffer that is too short
// leaves it and the buffer unchanged.
void Serialize(const Guid& value, std::uint8_t*& cursor, const std::uint8_t* end) {
    if (!HasRoom(cursor, end, k_SerializedSize)) {
        throw exception::BufferOverflow();
    }
    WriteLittleEndian(4, cursor, value.Data1);
    WriteLittleEndian(2, cursor + 4, value.Data2);
    WriteLittleEndian(2, cursor + 6, value.Data3);
    for (int i = 0; i < 8; ++i) {
        cursor[8 + i] = value.Data4[i];
    }
    cursor += k_SerializedSize;
}

// Reads the same offsets that Serialize writes: 0, 4, 6 and 8. With fewer than 16 bytes left,
// value and cursor stay as they were.
void Deserialize(Guid& value, const std::uint8_t*& cursor, const std::uint8_t* end) {
    if (!HasRoom(cursor, end, k_SerializedSize)) {
        throw exception::DeserializationError();
    }
    ReadLittleEndian(4, value.Data1, cursor);
    ReadLittleEndian(2, value.Data2, cursor + 4);
    ReadLittleEndian(2, value.Data3, cursor + 6);
    for (int i = 0; i < 8; ++i) {
        value.Data4[i] = cursor[8 + i];
    }
    cursor += k_SerializedSize;
}

// Appends two digits, high half first, keeping a leading zero: 0x0A gives "0A".
void AppendChar(WideString& text, unsigned char byte) {
    static const char k_Digits[] = "0123456789ABCDEF";
    const WChar digits[2] = {static_cast<WChar>(k_Digits[byte >> 4]),
                             static_cast<WChar>(k_Digits[byte & 0xF])};
    text.append(digits, 2);
}

} // namespace vor
} // namespace zu
