/*
 * Turns a range of UTF-16 units into narrow bytes, or counts the bytes that takes. A non-empty
 * range goes through the function in s_WideCharToMultiByte when that pointer is set, and otherwise
 * through a built-in mapping of one byte per unit. A count from WideToAnsiLength therefore fits a
 * later WideToAnsi only for the same range and code page.
 */
#include "zu/vor/osdep/WideToAnsi.h"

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

constexpr const char* k_SourceFile = "zu/vor/osdep/WideToAnsi";
constexpr std::uint32_t k_InvalidLocaleLine = 102;
constexpr std::uint32_t k_NoRoomLine = 110;
constexpr std::uint32_t k_LengthFailedLine = 185;
constexpr std::uint32_t k_ConvertFailedLine = 212;

} // namespace

std::uint32_t WideToAnsi(const WChar* begin, const WChar* end, const char* locale, std::uint32_t codePage,
                         char* out, char*& outEnd) {
    // Settled first because the system path below treats a result of 0 as a failure. An empty
    // range thus succeeds with any locale name.
    if (begin == end) {
        outEnd = out;
        return 0;
    }
    if (WideCharToMultiByteFunction convert = s_WideCharToMultiByte) {
        std::int32_t capacity = SystemCapacity(out, outEnd);
        std::int32_t written = convert(codePage, 0, begin, NumericCast<std::int32_t>(end - begin), out,
                                       capacity, nullptr, nullptr);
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
    // The room is tested before the first byte is stored, so this failure leaves the buffer and
    // outEnd as they were.
    std::size_t count = std::size_t(end - begin);
    if (count > std::size_t(outEnd - out)) {
        throw PosixError(k_SourceFile, k_NoRoomLine);
    }
    std::uint32_t result = NumericCast<std::uint32_t>(count);
    for (; begin != end; ++begin, ++out) {
        *out = *begin <= 0xFF ? static_cast<char>(static_cast<unsigned char>(*begin)) : '?';
    }
    outEnd = out;
    return result;
}

std::uint32_t WideToAnsi(const WChar* begin, const WChar* end, const char* locale, char* out, char*& outEnd) {
    return WideToAnsi(begin, end, locale, 0, out, outEnd);
}

std::uint32_t WideToAnsiLength(const WChar* begin, const WChar* end, const char* /*locale*/,
                               std::uint32_t codePage) {
    if (begin == end) {
        return 0;
    }
    // A null buffer with capacity 0 makes the function report the size it needs without writing.
    if (WideCharToMultiByteFunction convert = s_WideCharToMultiByte) {
        std::int32_t needed =
            convert(codePage, 0, begin, NumericCast<std::int32_t>(end - begin), nullptr, 0, nullptr, nullptr);
        if (needed <= 0) {
            throw PosixError(k_SourceFile, k_LengthFailedLine);
        }
        return static_cast<std::uint32_t>(needed);
    }
    return NumericCast<std::uint32_t>(end - begin);
}

std::uint32_t WideToAnsiLength(const WChar* begin, const WChar* end, const char* locale) {
    return WideToAnsiLength(begin, end, locale, 0);
}

} // namespace osdep
} // namespace vor
} // namespace zu
