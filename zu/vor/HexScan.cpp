/*
 * Turns hexadecimal text into numbers by moving a caller's cursor forward. The field overloads
 * share one template that takes its width from the field type and builds the value from single
 * digits; the caller's flag carries a failure through the loop and into later calls.
 */
#include "zu/vor/HexScan.h"

namespace zu {
namespace vor {

namespace {

template <typename Field>
void ReadField(const WChar*& cursor, const WChar* end, Field*& out, bool& ok) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 2 * sizeof(Field) && ok; ++i) {
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + ReadHexDigit(cursor, end, ok);
    }
    // A failed digit adds 0 to value, so a partial number must not reach out.
    if (ok) {
        *out = static_cast<Field>(value);
        ++out;
    }
}

} // namespace

std::uint32_t ReadHexDigit(const WChar*& cursor, const WChar* end, bool& ok) {
    if (!ok) {
        return 0;
    }
    if (cursor >= end) {
        ok = false;
        return 0;
    }
    const std::uint32_t u = *cursor++;
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    ok = false;
    return 0;
}

void ExpectChar(const WChar*& cursor, const WChar* end, WChar c, bool& ok) {
    if (!ok) {
        return;
    }
    if (cursor < end && *cursor == c) {
        ++cursor;
    } else {
        ok = false;
    }
}

void ReadHexField(const WChar*& cursor, const WChar* end, std::uint8_t*& out, bool& ok) {
    ReadField(cursor, end, out, ok);
}
void ReadHexField(const WChar*& cursor, const WChar* end, std::uint16_t*& out, bool& ok) {
    ReadField(cursor, end, out, ok);
}
void ReadHexField(const WChar*& cursor, const WChar* end, std::uint32_t*& out, bool& ok) {
    ReadField(cursor, end, out, ok);
}

} // namespace vor
} // namespace zu
