// The system's code-page functions, when the controller offers them. The symbol loader sets
// both pointers once at module load; while they are null the built-in conversion serves.
// They are constant-initialised, so reading them during static initialisation is safe.
#pragma once

#include "zu/vor/WChar.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zu {
namespace vor {
namespace osdep {

// Both return the number of units (bytes) written, or needed when called with a null target
// and a capacity of 0; 0 means failure. The conversions pass code page 0 and flags 0.
// sourceTerminator: -1 (the source is a counted range, not a terminated text).
using MultiByteToWideCharFunction = std::int32_t (*)(std::uint32_t codePage, std::uint32_t flags,
                                                     const char* source, std::int32_t byteCount,
                                                     WChar* target, std::int32_t unitCapacity,
                                                     std::int32_t sourceTerminator);
// replacement: the text written for a unit the code page cannot show, null for the function's
// own choice; replaced: set when a replacement was written, null when not wanted.
using WideCharToMultiByteFunction = std::int32_t (*)(std::uint32_t codePage, std::uint32_t flags,
                                                     const WChar* source, std::int32_t unitCount,
                                                     char* target, std::int32_t byteCapacity,
                                                     const char* replacement, std::int32_t* replaced);

inline MultiByteToWideCharFunction s_MultiByteToWideChar = nullptr;
inline WideCharToMultiByteFunction s_WideCharToMultiByte = nullptr;

// The built-in conversion only knows the byte-per-unit mapping of these names.
inline bool IsBuiltInLocale(const char* locale) {
    return locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "US-ASCII") == 0;
}

// The system functions take signed 32-bit capacities; telling them of less room than there
// is is harmless.
template <typename Unit>
std::int32_t SystemCapacity(const Unit* out, const Unit* outEnd) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(std::size_t(outEnd - out), std::numeric_limits<std::int32_t>::max()));
}

} // namespace osdep
} // namespace vor
} // namespace zu
