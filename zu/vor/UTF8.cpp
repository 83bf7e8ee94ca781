/*
 * Two single-unit routines carry the byte rules, one decoding a sequence and one encoding a unit,
 * and the range functions are loops over them. Given a null destination, each of the two measures
 * instead of storing, so length counts and conversions follow the same rules. The array versions
 * use this for two passes: measure, allocate with one extra slot, convert, then terminate.
 * Converters stop quietly when the output is full; the array and whole-range versions detect that
 * by comparing their cursor with the end. No state is kept between calls.
 */
#include "zu/vor/UTF8.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"

#include <cstddef>
#include <functional>

namespace zu {
namespace vor {

using namespace utf8;

namespace {

// The order of positions, also for pointers a caller got wrong.
template <typename T>
bool Before(const T* a, const T* b) noexcept {
    // The built-in < gives unspecified results for pointers into different arrays, while std::less
    // gives a total order. A reversed range thus reads as empty and ends the loops at once.
    return std::less<const T*>()(a, b);
}

bool IsContinuation(std::uint32_t byte) noexcept {
    return byte >= 0x80 && byte <= 0xBF;
}

[[noreturn]] void ThrowInvalidSequence(std::uint32_t line) {
    throw exception::InvalidSequence(k_DecodeSource, line);
}

} // namespace

std::uint32_t DecodeUtf8Char(const char* source, const char* end, WChar* unit) {
    // The order is tested before subtracting, because a negative difference cast to size_t would
    // look like an enormous room.
    const std::size_t room = Before(source, end) ? std::size_t(end - source) : 0;
    if (room == 0) {
        ThrowInvalidSequence(k_CutShortLine);
    }
    const std::uint32_t lead = static_cast<unsigned char>(source[0]);
    if (lead < 0x80) {
        if (unit != nullptr) {
            *unit = static_cast<WChar>(lead);
        }
        return 1;
    }
    // Continuation bytes and the overlong two-byte leads.
    if (lead < 0xC2) {
        ThrowInvalidSequence(k_BadTwoByteLine);
    }
    // Must come before the length is chosen: the choice below knows only 2 and 3 and would take
    // these leads for three-byte ones.
    if (lead >= 0xF0) {
        ThrowInvalidSequence(k_FourByteLine);
    }
    const std::uint32_t length = lead < 0xE0 ? 2 : 3;
    // Checked before source[1] and source[2] are read, so a sequence cut off by end is never read
    // beyond it.
    if (length > room) {
        ThrowInvalidSequence(k_CutShortLine);
    }
    const std::uint32_t second = static_cast<unsigned char>(source[1]);
    std::uint32_t value;
    if (length == 2) {
        if (!IsContinuation(second)) {
            ThrowInvalidSequence(k_BadTwoByteLine);
        }
        // 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = ((lead & 0x1F) << 6) | (second & 0x3F);
    } else {
        const std::uint32_t third = static_cast<unsigned char>(source[2]);
        // Behind 0xE0 a second byte below 0xA0 would be an overlong form. Surrogates (0xED 0xA0..)
        // are accepted: each travels as a sequence of its own.
        const std::uint32_t leastSecond = lead == 0xE0 ? 0xA0 : 0x80;
        if (second < leastSecond || second > 0xBF || !IsContinuation(third)) {
            ThrowInvalidSequence(k_BadThreeByteLine);
        }
        // 0xE2 0x82 0xAC gives 0x2000 | 0x80 | 0x2C = 0x20AC. The largest result, from 0xEF 0xBF
        // 0xBF, is 0xFFFF and still fits a 16-bit unit.
        value = ((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
    }
    if (unit != nullptr) {
        *unit = static_cast<WChar>(value);
    }
    return length;
}

std::uint32_t EncodeUtf8Char(WChar unit, char* out, const char* outEnd) {
    const std::uint32_t u = unit;
    const std::uint32_t length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    if (out == nullptr) {
        return length;
    }
    // The full length is compared before the first store, so a sequence is never left half
    // written.
    if (!Before<char>(out, outEnd) || std::size_t(outEnd - out) < length) {
        return 0;
    }
    switch (length) {
    case 1:
        out[0] = static_cast<char>(u);
        break;
    case 2:
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        break;
    default:
        // The surrogate 0xD83D becomes 0xED 0xA0 0xBD, a form the decoder accepts back.
        out[0] = static_cast<char>(0xE0 | (u >> 12));
        out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        break;
    }
    return length;
}

std::uint32_t Utf8ToWideLength(const char* begin, const char* end) {
    if (begin == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const char* p = begin; Before(p, end); ++count) {
        // A null unit still runs every validity check, and the step never exceeds the bytes left,
        // so p lands exactly on end.
        p += DecodeUtf8Char(p, end, nullptr);
    }
    return count;
}

std::uint32_t Utf8ToWide(const char*& source, const char* end, WChar* out, WChar* outEnd) {
    // Tested before the source, so a bad output throws even when there is nothing to convert. An
    // empty output (out equal to outEnd) is valid and converts nothing.
    if (out == nullptr || Before(outEnd, out)) {
        throw exception::InvalidArgument(k_DecodeSource, k_DecodeArgumentLine);
    }
    if (source == nullptr) {
        return 0;
    }
    WChar* next = out;
    while (Before(source, end) && Before(next, outEnd)) {
        // The cursor moves only past a sequence that decoded.
        source += DecodeUtf8Char(source, end, next);
        ++next;
    }
    return NumericCast<std::uint32_t>(next - out);
}

std::unique_ptr<WChar[]> Utf8ToWide(const char* text, std::uint32_t byteCount) {
    if (text == nullptr) {
        return std::unique_ptr<WChar[]>(new WChar[1]());
    }
    const char* const end = text + byteCount;
    const std::uint32_t count = Utf8ToWideLength(text, end);
    // The product in the next statement is computed only for its range check, before new runs:
    // 0x7FFFFFFF units plus the zero unit would need 2^32 bytes.
    const SafeInteger units = SafeInteger(count) + 1u;
    (units * SafeInteger(static_cast<std::uint32_t>(sizeof(WChar)))).value();
    std::unique_ptr<WChar[]> array(new WChar[units.value()]);
    const char* cursor = text;
    // The terminator's slot is offered as well, but the text measured above runs out one slot
    // earlier: for 0xC3 0xA9, count is 1, two units are allocated, written is 1 and array[1] takes
    // the zero.
    const std::uint32_t written = Utf8ToWide(cursor, end, array.get(), array.get() + units.value());
    if (cursor != end) {
        throw exception::BufferOverflow(k_DecodeSource, k_DecodeAllocatedLine);
    }
    array[written] = 0;
    return array;
}

std::uint32_t WideToUtf8Length(const WChar* begin, const WChar* end, std::uint32_t limit) noexcept {
    if (begin == nullptr) {
        return 0;
    }
    // total never passes limit, so limit - total neither wraps nor lets the sum pass 32 bits.
    std::uint32_t total = 0;
    for (const WChar* p = begin; Before(p, end); ++p) {
        const std::uint32_t n = EncodeUtf8Char(*p, nullptr, nullptr);
        // A unit is counted whole or not at all: with limit 3, a one-byte unit followed by a
        // three-byte unit gives 1, since 3 exceeds the 2 left.
        if (n > limit - total) {
            break;
        }
        total += n;
    }
    return total;
}

std::uint32_t WideToUtf8(const WChar*& source, const WChar* end, char* out, char* outEnd) {
    if (out == nullptr || Before(outEnd, out)) {
        throw exception::InvalidArgument(k_EncodeSource, k_EncodeArgumentLine);
    }
    if (source == nullptr) {
        return 0;
    }
    char* next = out;
    while (Before(source, end) && Before(next, outEnd)) {
        const std::uint32_t n = EncodeUtf8Char(*source, next, outEnd);
        // Room remains but is too small for this sequence, so up to two bytes stay unused. The
        // source is not advanced, and a caller can resume at this unit with a new buffer.
        if (n == 0) {
            break;
        }
        next += n;
        ++source;
    }
    return NumericCast<std::uint32_t>(next - out);
}

std::unique_ptr<char[]> WideToUtf8(const WChar* begin, const WChar* end) {
    if (begin == nullptr) {
        return std::unique_ptr<char[]>(new char[1]());
    }
    // Measuring stops early if the text needs more than 32 bits can count; then either the + 1
    // fails or the cursor falls short of end and BufferOverflow is thrown.
    const std::uint32_t length = WideToUtf8Length(begin, end, 0xFFFFFFFFu);
    const std::uint32_t size = (SafeInteger(length) + 1u).value();
    std::unique_ptr<char[]> array(new char[size]);
    const WChar* cursor = begin;
    const std::uint32_t written = WideToUtf8(cursor, end, array.get(), array.get() + size);
    if (cursor != end) {
        throw exception::BufferOverflow(k_EncodeSource, k_EncodeAllocatedLine);
    }
    array[written] = 0;
    return array;
}

std::uint32_t Utf8ToWideWhole(const char* begin, const char* end, WChar* out, WChar* outEnd) {
    // A local cursor takes the advance, so the caller learns no stopping position from a failure,
    // though units already written stay in out. No zero unit is appended.
    const char* cursor = begin;
    const std::uint32_t written = Utf8ToWide(cursor, end, out, outEnd);
    if (cursor != end) {
        throw exception::BufferOverflow(k_DecodeSource, k_DecodeWholeLine);
    }
    return written;
}

std::uint32_t WideToUtf8Whole(const WChar* begin, const WChar* end, char* out, char* outEnd) {
    const WChar* cursor = begin;
    const std::uint32_t written = WideToUtf8(cursor, end, out, outEnd);
    // An output of exactly the encoded length is enough, as no zero byte is added; one byte less
    // leaves the last unit unconverted and throws.
    if (cursor != end) {
        throw exception::BufferOverflow(k_EncodeSource, k_EncodeWholeLine);
    }
    return written;
}

} // namespace vor
} // namespace zu
