/*
 * Converts narrow text in two steps that callers can pair: AnsiToWideLength gives the size,
 * AnsiToWide fills the buffer. Both read s_MultiByteToWideChar on each call and use the system
 * function when it is set, else one unit per byte. A size therefore fits the later conversion only
 * if the pointer and code page are the same for both calls. When AnsiToWide throws, outEnd still
 * has the caller's value.
 */
#include "zu/vor/osdep/AnsiToWide.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/osdep/CodePageFunctions.h"
#include "zu/vor/osdep/OSException.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr const char* k_SourceFile = "zu/vor/osdep/AnsiToWide";
// Fixed numbers, not __LINE__, so the reported positions stay the same when code here moves.
constexpr std::uint32_t k_InvalidLocaleLine = 101;
constexpr std::uint32_t k_NoRoomLine = 109;
constexpr std::uint32_t k_LengthFailedLine = 174;
constexpr std::uint32_t k_ConvertFailedLine = 205;

} // namespace

std::uint32_t AnsiToWide(const char* begin, const char* end, const char* locale, std::uint32_t codePage,
                         WChar* out, WChar*& outEnd) {
    // Comes first because a result of 0 from the system function counts as failure below; it also
    // means an empty range is accepted with any locale name.
    if (begin == end) {
        outEnd = out;
        return 0;
    }
    if (MultiByteToWideCharFunction convert = s_MultiByteToWideChar) {
        std::int32_t capacity = SystemCapacity(out, outEnd);
        std::int32_t written =
            convert(codePage, 0, begin, NumericCast<std::int32_t>(end - begin), out, capacity, -1);
        // An answer beyond the room given is as unusable as a failure.
        if (written <= 0 || written > capacity) {
            throw PosixError(k_SourceFile, k_ConvertFailedLine);
        }
        outEnd = out + written;
        return static_cast<std::uint32_t>(written);
    }
    if (!IsBuiltInLocale(locale)) {
        throw exception::InvalidLocale(k_SourceFile, k_InvalidLocaleLine);
    }
    std::size_t count = std::size_t(end - begin);
    // Tested before the first write: 5 bytes for 4 units throw and leave the buffer untouched.
    if (count > std::size_t(outEnd - out)) {
        throw PosixError(k_SourceFile, k_NoRoomLine);
    }
    // Taken before the loop, which advances begin up to end.
    std::uint32_t result = NumericCast<std::uint32_t>(count);
    for (; begin != end; ++begin, ++out) {
        // Bytes are unsigned: 0xE9 is the unit 0x00E9 whatever the signedness of char.
        *out = static_cast<WChar>(static_cast<unsigned char>(*begin));
    }
    outEnd = out;
    return result;
}

std::uint32_t AnsiToWide(const char* begin, const char* end, const char* locale, WChar* out, WChar*& outEnd) {
    return AnsiToWide(begin, end, locale, 0, out, outEnd);
}

std::uint32_t AnsiToWideLength(const char* begin, const char* end, const char* /*locale*/,
                               std::uint32_t codePage) {
    if (begin == end) {
        return 0;
    }
    if (MultiByteToWideCharFunction convert = s_MultiByteToWideChar) {
        std::int32_t needed =
            convert(codePage, 0, begin, NumericCast<std::int32_t>(end - begin), nullptr, 0, -1);
        if (needed <= 0) {
            throw PosixError(k_SourceFile, k_LengthFailedLine);
        }
        return static_cast<std::uint32_t>(needed);
    }
    // One unit per byte, even for a locale name that AnsiToWide would then reject.
    return NumericCast<std::uint32_t>(end - begin);
}

std::uint32_t AnsiToWideLength(const char* begin, const char* end, const char* locale) {
    return AnsiToWideLength(begin, end, locale, 0);
}

} // namespace osdep
} // namespace vor
} // namespace zu
