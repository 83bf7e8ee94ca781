#include "zu/vor/Serialize.h"

#include "zu/vor/UTF8.h"

namespace zu {
namespace vor {

namespace {
// The text of a serialised string is measured up to this, so that 4 + n fits 32 bits.
constexpr std::uint32_t k_TextLimit = 0xFFFFFFFFu - 4u;
} // namespace

std::uint32_t GetSerializedSize(const WideString& value) noexcept {
    return 4u + WideToUtf8Length(value.begin(), value.end(), k_TextLimit);
}

void Serialize(const WideString& value, std::uint8_t*& cursor, const std::uint8_t* end) {
    const std::uint32_t size = GetSerializedSize(value);
    if (!HasRoom(cursor, end, size)) {
        throw exception::BufferOverflow();
    }
    const std::uint32_t n = size - 4u;
    if (n > 0) {
        // Exactly n bytes of room: nothing is written behind the serialised size.
        char* const text = reinterpret_cast<char*>(cursor + 4);
        WideToUtf8Whole(value.begin(), value.end(), text, text + n);
    }
    WriteLittleEndian(4, cursor, n);
    cursor += size;
}

void Deserialize(WideString& value, const std::uint8_t*& cursor, const std::uint8_t* end) {
    const std::uint8_t* next = cursor;
    std::uint32_t n = 0;
    Deserialize(n, next, end);
    if (n == 0) {
        value.assign(nullptr, 0);
        cursor = next;
        return;
    }
    if (!HasRoom(next, end, n)) {
        throw exception::DeserializationError();
    }
    const char* const text = reinterpret_cast<const char*>(next);
    // Malformed UTF-8 is found here, before anything is built.
    const std::uint32_t units = Utf8ToWideLength(text, text + n);
    WideString decoded(units, WChar(0));
    Utf8ToWideWhole(text, text + n, decoded.begin(), decoded.end());
    if (units <= value.capacity()) {
        // The assignment keeps the block when it is not more than twice the need.
        value.assign(decoded.c_str(), units);
    } else {
        // The assignment would reallocate to exactly this size anyway.
        value.swap(decoded);
    }
    cursor = next + n;
}

} // namespace vor
} // namespace zu
