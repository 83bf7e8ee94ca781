/*
 * Examines, joins and compares "/"-separated path text, narrow and wide. The logic stands once in
 * templates of the unnamed namespace, and the public overloads only pick the character type, so a
 * change there reaches both widths. JoinPath relies on the same absolute-path test that
 * IsAbsolutePath exposes. Nothing is kept between calls.
 */
#include "zu/vor/osdep/Path.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/NumericCast.h"

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr const char* k_SourceFile = "zu/vor/osdep/path";
// A fixed number handed to InvalidArgument as its source position; it does not follow the position
// of the throw.
constexpr std::uint32_t k_EmptyPathLine = 590;

template <typename Unit>
bool IsAbsolute(const Unit* path) {
    if (path == nullptr) {
        return false;
    }
    const Unit* p = path;
    while (*p != 0 && *p != ':') {
        ++p;
    }
    if (*p == 0) {
        return path[0] == '/';
    }
    // p stands on the first ":", so p[1] is at worst the terminator. "dev:/a" is absolute; "dev:a"
    // and "/a:b" are relative, since the ":" decides before a leading "/" is looked at.
    return p[1] == '/';
}

template <typename String>
String Join(const String& base, const String& relative) {
    if (IsAbsolute(relative.c_str()) || base.empty()) {
        return relative;
    }
    String joined(base);
    // base is not empty here, so size() - 1 cannot wrap. "/c" and "a" give "/c/a"; an empty
    // relative still gets the separator: "/c/".
    if (joined[joined.size() - 1] != '/') {
        joined.append(1, '/');
    }
    joined.append(relative);
    return joined;
}

template <typename Unit>
std::int32_t CompareTexts(const Unit* a, const Unit* b) {
    static const Unit empty = 0;
    a = a != nullptr ? a : &empty;
    b = b != nullptr ? b : &empty;
    for (;; ++a, ++b) {
        const std::uint32_t x = stringbase::FoldAscii(stringbase::UnitValue(*a));
        const std::uint32_t y = stringbase::FoldAscii(stringbase::UnitValue(*b));
        // x == 0 is reached only with x == y, so both texts end together and the result is 0.
        // Stopping here keeps both pointers from passing a terminator.
        if (x != y || x == 0) {
            return static_cast<std::int32_t>(x) - static_cast<std::int32_t>(y);
        }
    }
}

template <bool Fold, typename Unit>
std::int32_t CompareRanges(const Unit* begin1, const Unit* end1, const Unit* begin2, const Unit* end2) {
    // Pointer distances are signed and may be wider than the 32-bit counts CompareUnits takes,
    // hence the checked casts.
    return stringbase::CompareUnits<Fold>(begin1, NumericCast<std::uint32_t>(end1 - begin1), begin2,
                                          NumericCast<std::uint32_t>(end2 - begin2));
}

template <typename Unit>
Unit* Copy(Unit* target, const Unit* source) {
    Unit* out = target;
    // The unit is stored before it is tested, so the terminator is copied too: target needs room
    // for the length plus one.
    while ((*out++ = *source++) != 0) {
    }
    return target;
}

} // namespace

WideString GetSystemDirectory() {
    return WideString(u"/c/zu-rt/system");
}

WideString GetFileName(const WideString& path) {
    const std::uint32_t slash = path.rfind(u'/');
    // "/c/a.out" has its last "/" at 2, so the text from 3 on, "a.out", is returned.
    return slash == WideString::npos ? path : path.substr(slash + 1);
}

bool IsAbsolutePath(const WChar* path) {
    return IsAbsolute(path);
}

bool IsAbsolutePath(const char* path) {
    return IsAbsolute(path);
}

WideString JoinPath(const WideString& base, const WideString& relative) {
    return Join(base, relative);
}

NarrowString JoinPath(const NarrowString& base, const NarrowString& relative) {
    return Join(base, relative);
}

void EnsureTrailingSlash(WideString& path) {
    // Checked before the last character is read, because size() - 1 would wrap for an empty path.
    if (path.empty()) {
        throw exception::InvalidArgument(k_SourceFile, k_EmptyPathLine);
    }
    if (path[path.size() - 1] != u'/') {
        path.append(1, u'/');
    }
}

std::int32_t CompareNoCase(const WChar* a, const WChar* b) {
    return CompareTexts(a, b);
}

std::int32_t CompareNoCase(const char* a, const char* b) {
    return CompareTexts(a, b);
}

std::int32_t CompareRangeNoCase(const char* begin1, const char* end1, const char* begin2, const char* end2) {
    return CompareRanges<true>(begin1, end1, begin2, end2);
}

std::int32_t CompareRangeNoCase(const WChar* begin1, const WChar* end1, const WChar* begin2,
                                const WChar* end2) {
    return CompareRanges<true>(begin1, end1, begin2, end2);
}

std::int32_t CompareRange(const WChar* begin1, const WChar* end1, const WChar* begin2, const WChar* end2) {
    return CompareRanges<false>(begin1, end1, begin2, end2);
}

std::uint32_t TextLength(const char* text) {
    return stringbase::TextLength(text);
}

std::uint32_t TextLength(const WChar* text) {
    return stringbase::TextLength(text);
}

char* TextCopy(char* target, const char* source) {
    return Copy(target, source);
}

WChar* TextCopy(WChar* target, const WChar* source) {
    return Copy(target, source);
}

} // namespace osdep
} // namespace vor
} // namespace zu
