// Path text: splitting and joining controller paths, and the case-insensitive comparisons of
// names. The separator is "/"; a device name ending in ":" may stand at the front.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// "/c/zu-rt/system", the directory of the system's modules.
WideString GetSystemDirectory();

// The text after the last "/" (empty when the path ends in "/"); the whole path without one.
WideString GetFileName(const WideString& path);

// Absolute: the first ":" is followed by "/" (a device and an absolute path on it), or, with
// no ":" at all, the path begins with "/". Null is the empty text, which is relative.
bool IsAbsolutePath(const WChar* path);
bool IsAbsolutePath(const char* path);
inline bool IsAbsolutePath(const WideString& path) {
    return IsAbsolutePath(path.c_str());
}
inline bool IsAbsolutePath(const NarrowString& path) {
    return IsAbsolutePath(path.c_str());
}

// relative when it is absolute or base is empty; else base, "/" unless base ends in one, and
// relative.
WideString JoinPath(const WideString& base, const WideString& relative);
NarrowString JoinPath(const NarrowString& base, const NarrowString& relative);

// Appends "/" unless the path already ends in one; an empty path throws InvalidArgument.
void EnsureTrailingSlash(WideString& path);

// 0-terminated texts (null is empty), ASCII letters folded: the difference of the first
// differing folded characters, where an ended text's character is 0 (wide texts as unsigned
// 16-bit values, narrow ones as unsigned bytes).
std::int32_t CompareNoCase(const WChar* a, const WChar* b);
std::int32_t CompareNoCase(const char* a, const char* b);

// Ranges [begin, end): the difference of the first differing (folded) characters, else the
// length left in the first range minus the length left in the second.
std::int32_t CompareRangeNoCase(const char* begin1, const char* end1, const char* begin2, const char* end2);
std::int32_t CompareRangeNoCase(const WChar* begin1, const WChar* end1, const WChar* begin2,
                                const WChar* end2);
std::int32_t CompareRange(const WChar* begin1, const WChar* end1, const WChar* begin2, const WChar* end2);

// Length and copy of 0-terminated texts; a copy includes the terminator and returns target.
std::uint32_t TextLength(const char* text);
std::uint32_t TextLength(const WChar* text);
char* TextCopy(char* target, const char* source);
WChar* TextCopy(WChar* target, const WChar* source);

} // namespace osdep
} // namespace vor
} // namespace zu
