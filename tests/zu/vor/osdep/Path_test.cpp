/*
 * Checks the helpers that classify, join, split and compare paths and texts. Most of them exist
 * for narrow and wide characters, and the tables run the same case through both with one expected
 * result. The comparisons come in two kinds, one for terminated texts and one for ranges given by
 * their two ends. Null arguments are tried where a helper accepts them.
 */
#include "zu/vor/osdep/Path.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
namespace osdep = zu::vor::osdep;

namespace {

// Built from the stored size and not up to a terminator, so a wrong size shows up in the
// comparison.
std::u16string Text(const WideString& s) {
    return std::u16string(s.c_str(), s.size());
}

// A colon decides before a leading slash does: if the path has one, the first must be followed by
// "/". In "d:a:/b" the first colon is followed by "a", so the later ":/" does not count.
TEST(Path, IsAbsolutePath) {
    struct {
        const char* narrow;
        const WChar* wide;
        bool absolute;
    } const cases[] = {
        {"/a", u"/a", true},          {"/", u"/", true},      {"d:/a", u"d:/a", true},
        {"host:/", u"host:/", true},  {"a/b", u"a/b", false}, {"d:a", u"d:a", false},
        {"/a:b", u"/a:b", false}, // its first ":" is not followed by "/"
        {"d:a:/b", u"d:a:/b", false}, {"", u"", false},       {"a", u"a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.absolute, osdep::IsAbsolutePath(c.narrow)) << c.narrow;
        EXPECT_EQ(c.absolute, osdep::IsAbsolutePath(c.wide)) << c.narrow;
        EXPECT_EQ(c.absolute, osdep::IsAbsolutePath(WideString(c.wide))) << c.narrow;
    }
    // The cast selects the overload, as a bare nullptr would fit both pointer types. Null counts
    // as not absolute.
    EXPECT_FALSE(osdep::IsAbsolutePath(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(osdep::IsAbsolutePath(static_cast<const WChar*>(nullptr)));
}

// An absolute second path replaces the base. Otherwise a slash is put between the two unless the
// base is empty or already ends in one. The slash is added even when the second path is empty, so
// "/base" and "" give "/base/". The name "d:x" is not absolute and is therefore appended.
TEST(Path, JoinPath) {
    struct {
        const char* base;
        const char* relative;
        const char* joined;
    } const cases[] = {
        {"/c/zu-rt/system", "zu_kestro_plugin_x.out", "/c/zu-rt/system/zu_kestro_plugin_x.out"},
        {"/c/zu-rt/system/", "x.out", "/c/zu-rt/system/x.out"},
        {"/c/zu-rt/system", "/elsewhere/x.out", "/elsewhere/x.out"},
        {"/c/zu-rt/system", "d:/x.out", "d:/x.out"},
        {"", "x.out", "x.out"},
        {"base", "sub/x", "base/sub/x"},
        {"/base", "", "/base/"},
        {"/base", "d:x", "/base/d:x"},
    };
    for (const auto& c : cases) {
        const NarrowString narrow = osdep::JoinPath(NarrowString(c.base), NarrowString(c.relative));
        EXPECT_STREQ(c.joined, narrow.c_str()) << c.base << " + " << c.relative;
        const WideString wide = osdep::JoinPath(WideString(c.base), WideString(c.relative));
        EXPECT_STREQ(c.joined, NarrowString(wide).c_str()) << c.base << " + " << c.relative;
    }
    EXPECT_EQ(u"/c/zu-rt/system", Text(osdep::GetSystemDirectory()));
}

// The name is what follows the last slash, so a path that ends in one has an empty name, and one
// without a slash is all name.
TEST(Path, GetFileName) {
    struct {
        const WChar* path;
        const WChar* file;
    } const cases[] = {
        {u"/a/b", u"b"},         {u"b", u"b"},      {u"/a/", u""}, {u"/", u""}, {u"", u""},
        {u"d:/x.out", u"x.out"}, {u"/a.b/c", u"c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::u16string(c.file), Text(osdep::GetFileName(c.path))) << NarrowString(c.path).c_str();
    }
}

TEST(Path, EnsureTrailingSlash) {
    WideString path(u"/a");
    osdep::EnsureTrailingSlash(path);
    EXPECT_EQ(u"/a/", Text(path));
    // A second call must change nothing, as the slash is already there.
    osdep::EnsureTrailingSlash(path);
    EXPECT_EQ(u"/a/", Text(path));

    // An empty path is refused with an exception and stays empty, so it never turns into the root
    // "/".
    WideString empty;
    try {
        osdep::EnsureTrailingSlash(empty);
        ADD_FAILURE() << "no throw";
    } catch (const zu::vor::exception::InvalidArgument& e) {
        EXPECT_STREQ("zu/vor/osdep/path", e.file);
        EXPECT_EQ(590u, e.line);
    }
    EXPECT_TRUE(empty.empty());
}

int Sign(std::int32_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The result is the difference of the first unequal characters after letters are folded to upper
// case: "abc" and "ABD" give 'C' - 'D', which is -1. The characters '[' and '{' lie 0x20 apart,
// just like the two cases of a letter, so a fold that merely cleared that bit would take them for
// equal.
TEST(Path, CompareNoCase) {
    struct {
        const char* a;
        const char* b;
        std::int32_t expected;
    } const cases[] = {
        {"abc", "ABD", 'C' - 'D'},
        {"ab", "AB", 0},
        {"ab", "abc", -'C'}, // the ended text's character is 0
        {"abc", "ab", 'C'},
        {"", "", 0},
        {"a[", "A{", '[' - '{'},       // only letters fold
        {"\xE9", "\xC9", 0xE9 - 0xC9}, // bytes above ASCII are themselves, unsigned
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, osdep::CompareNoCase(c.a, c.b)) << c.a << " vs " << c.b;
        const WideString a(c.a);
        const WideString b(c.b);
        EXPECT_EQ(c.expected, osdep::CompareNoCase(a.c_str(), b.c_str())) << c.a << " vs " << c.b;
    }
    // Null is compared as an empty text, so against "a" the result is 0 - 'A'.
    EXPECT_EQ(0, osdep::CompareNoCase(static_cast<const char*>(nullptr), ""));
    EXPECT_EQ(-'A', osdep::CompareNoCase(static_cast<const WChar*>(nullptr), u"a"));
    // Wide units compare as unsigned 16-bit values.
    EXPECT_GT(osdep::CompareNoCase(u"\xFFFF", u"a"), 0);
}

// Only the sign is checked here. "abc" and "ABD" show the difference between the two comparisons:
// the exact one stops at 'a' against 'A' and gives 1, while the folding one goes on to 'C' against
// 'D' and gives -1.
TEST(Path, CompareRanges) {
    struct {
        const char* a;
        const char* b;
        int noCase;
        int exact;
    } const cases[] = {
        {"ab", "a", 1, 1},     {"a", "ab", -1, -1}, {"ab", "AB", 0, 1},
        {"abc", "ABD", -1, 1}, {"", "", 0, 0},      {"b", "A", 1, 1},
    };
    for (const auto& c : cases) {
        const std::string a(c.a);
        const std::string b(c.b);
        EXPECT_EQ(c.noCase, Sign(osdep::CompareRangeNoCase(a.data(), a.data() + a.size(), b.data(),
                                                           b.data() + b.size())))
            << c.a << " vs " << c.b;
        const WideString wa(c.a);
        const WideString wb(c.b);
        EXPECT_EQ(c.noCase, Sign(osdep::CompareRangeNoCase(wa.begin(), wa.end(), wb.begin(), wb.end())))
            << c.a << " vs " << c.b;
        EXPECT_EQ(c.exact, Sign(osdep::CompareRange(wa.begin(), wa.end(), wb.begin(), wb.end())))
            << c.a << " vs " << c.b;
    }
    // The difference of the lengths left, in characters.
    const WChar abc[] = u"abcde";
    // Both ranges start at the same place, so the shorter one runs out first and the lengths
    // decide: 2 - 1 is 1, and 2 - 5 is -3.
    EXPECT_EQ(1, osdep::CompareRange(abc, abc + 2, abc, abc + 1));
    EXPECT_EQ(-3, osdep::CompareRange(abc, abc + 2, abc, abc + 5));
}

TEST(Path, TextLengthAndCopy) {
    // Room for three characters and the terminator, which TextCopy writes as well.
    char narrow[4];
    EXPECT_EQ(narrow, osdep::TextCopy(narrow, "abc"));
    EXPECT_STREQ("abc", narrow);
    EXPECT_EQ(3u, osdep::TextLength(narrow));
    WChar wide[4];
    EXPECT_EQ(wide, osdep::TextCopy(wide, u"xyz"));
    EXPECT_EQ(u"xyz", std::u16string(wide));
    EXPECT_EQ(3u, osdep::TextLength(wide));
    EXPECT_EQ(0u, osdep::TextLength(static_cast<const char*>(nullptr)));
}

} // namespace
