// The UTF-8 decoder over any bytes, sequence by sequence and as a whole. Every sequence that
// decodes encodes back to exactly the bytes it consumed; a text that decodes as a whole encodes
// back to itself, and the cursor converter, given any output room, stops at a sequence border
// with what it wrote matching the whole conversion.
// fuzz max_len: 1024
#include "FuzzCheck.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using fuzzcheck::Require;
using zu::vor::WChar;
namespace vor = zu::vor;
namespace ex = zu::vor::exception;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the output room of the cursor converter.
    const std::uint32_t room = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const char* end = text + (size - 1);

    bool whole = true;
    std::vector<WChar> units;
    for (const char* p = text; p != end;) {
        WChar unit = 0;
        std::uint32_t n = 0;
        try {
            n = vor::DecodeUtf8Char(p, end, &unit);
        } catch (const ex::InvalidSequence&) {
            whole = false;
            ++p; // go on after the bad byte, so the rest is checked too
            continue;
        }
        Require(n >= 1 && n <= 3 && n <= static_cast<std::size_t>(end - p),
                "a sequence lies inside the text");
        Require(vor::DecodeUtf8Char(p, end, nullptr) == n, "measuring reads the same length");
        char back[3];
        Require(vor::EncodeUtf8Char(unit, back, back + 3) == n, "a unit encodes to as many bytes");
        Require(std::memcmp(back, p, n) == 0, "a unit encodes back to the bytes consumed");
        units.push_back(unit);
        p += n;
    }

    std::uint32_t length = 0;
    try {
        length = vor::Utf8ToWideLength(text, end);
        Require(whole, "the length of a text with a bad sequence is refused");
    } catch (const ex::InvalidSequence&) {
        Require(!whole, "the length of a well-formed text is counted");
        return 0;
    }
    Require(length == units.size(), "the length counts every sequence");

    std::vector<WChar> out(room + 1);
    const char* cursor = text;
    const std::uint32_t written = vor::Utf8ToWide(cursor, end, out.data(), out.data() + room);
    Require(written == (length < room ? length : room), "the converter fills the room it has");
    Require(std::equal(out.data(), out.data() + written, units.begin()), "the converter writes the units");
    std::uint32_t encodedPrefix = vor::WideToUtf8Length(units.data(), units.data() + written, 0xFFFFFFFFu);
    Require(cursor == text + encodedPrefix, "the cursor stops behind the last sequence converted");

    const auto all = vor::Utf8ToWide(text, static_cast<std::uint32_t>(end - text));
    Require(all[length] == 0 && std::equal(all.get(), all.get() + length, units.begin()),
            "the allocating form gives the same units");
    const auto bytes = vor::WideToUtf8(units.data(), units.data() + units.size());
    Require(std::equal(text, end, bytes.get()) && bytes[end - text] == 0,
            "a well-formed text encodes back to itself");
    return 0;
}
