// The Guid readers over any bytes: the text form (each input byte a unit, and pairs of bytes as
// little-endian units, so units above 0xFF are tried too) and the 16-byte serialised form. An
// accepted text is the Guid's own text up to the case of its letters; accepted bytes write back
// unchanged; a refused read leaves the Guid and the cursor as they were.
// fuzz max_len: 128
#include "FuzzCheck.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Guid.h"

#include <algorithm>
#include <cstdint>

using fuzzcheck::Require;
using zu::vor::WChar;
namespace vor = zu::vor;
namespace ex = zu::vor::exception;

namespace {

// The canonical text: braces, five groups of upper-case digits, each most significant first.
vor::WideString TextOf(const vor::Guid& g) {
    vor::WideString text(u"{");
    const std::uint8_t head[8] = {
        static_cast<std::uint8_t>(g.Data1 >> 24), static_cast<std::uint8_t>(g.Data1 >> 16),
        static_cast<std::uint8_t>(g.Data1 >> 8),  static_cast<std::uint8_t>(g.Data1),
        static_cast<std::uint8_t>(g.Data2 >> 8),  static_cast<std::uint8_t>(g.Data2),
        static_cast<std::uint8_t>(g.Data3 >> 8),  static_cast<std::uint8_t>(g.Data3)};
    for (int i = 0; i < 8; ++i) {
        if (i == 4 || i == 6)
            text += u"-";
        vor::AppendChar(text, head[i]);
    }
    for (int i = 0; i < 8; ++i) {
        if (i == 0 || i == 2)
            text += u"-";
        vor::AppendChar(text, g.Data4[i]);
    }
    text += u"}";
    return text;
}

void CheckText(const vor::WideString& text) {
    vor::Guid read;
    try {
        read = vor::Guid(text);
    } catch (const ex::BadGuidString&) {
        return;
    }
    Require(TextOf(read).equalsNoCase(text), "an accepted text is the Guid's text in some case");
    Require(vor::Guid(TextOf(read)) == read, "the Guid's own text reads back the same");
}

void CheckBytes(const std::uint8_t* begin, const std::uint8_t* end) {
    vor::Guid read;
    const std::uint8_t* cursor = begin;
    try {
        vor::Deserialize(read, cursor, end);
    } catch (const ex::DeserializationError&) {
        Require(cursor == begin && read == vor::Guid(), "a refused read leaves the Guid and the cursor");
        return;
    }
    Require(cursor == begin + 16, "a Guid reads 16 bytes");
    std::uint8_t out[16];
    std::uint8_t* w = out;
    vor::Serialize(read, w, out + 16);
    Require(std::equal(out, out + 16, begin), "the bytes read write back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vor::WideString bytesAsUnits;
    for (std::size_t i = 0; i < size; ++i)
        bytesAsUnits.append(1, static_cast<WChar>(data[i]));
    CheckText(bytesAsUnits);
    vor::WideString pairsAsUnits;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        pairsAsUnits.append(1, static_cast<WChar>(data[i] | (data[i + 1] << 8)));
    CheckText(pairsAsUnits);
    CheckBytes(data, data + size);
    return 0;
}
