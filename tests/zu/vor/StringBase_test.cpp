/*
 * Runs one set of tests over the narrow and the wide instance of a counted string, then some for
 * the wide byte limit and for conversion between the two. Texts are written as byte literals,
 * turned into the unit type under test and shown as readable text again, so one expectation serves
 * both widths. Besides content, the tests pin capacity, which tells when a block is kept, given
 * back or grown, and that failed size checks leave the string unchanged. The conversion tests
 * clear global function pointers first and restore them afterwards.
 */
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/CodePageFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using zu::vor::NarrowString;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::OutOfRange;

namespace {

// ASCII text as units of either instance.
template <typename Unit>
std::basic_string<Unit> Units(const char* ascii, std::size_t n) {
    std::basic_string<Unit> units;
    for (std::size_t i = 0; i < n; ++i) {
        // The step through unsigned char prevents sign extension: the byte 0xE9 becomes the wide
        // unit 0x00E9, not 0xFFE9, also where char is signed.
        units.push_back(static_cast<Unit>(static_cast<unsigned char>(ascii[i])));
    }
    return units;
}
template <typename Unit>
std::basic_string<Unit> Units(const char* ascii) {
    // The length stops at the first zero, so a text with a zero inside needs the overload that
    // takes a count.
    return Units<Unit>(ascii, std::char_traits<char>::length(ascii));
}

template <typename S>
S Make(const char* ascii) {
    auto units = Units<typename S::value_type>(ascii);
    // This constructor allocates exactly, which gives the tests a known starting point: "abcde"
    // has size 5 and capacity 5.
    return S(units.data(), static_cast<std::uint32_t>(units.size()));
}

// The content as readable text (units outside printable ASCII as \x{..}), and a check that the
// terminator is in place.
template <typename S>
std::string Show(const S& s) {
    // Reads one unit past the content, where the string must keep its terminator. A failure is
    // recorded but the text is still built, so the caller's comparison runs too.
    EXPECT_EQ(0u, static_cast<std::uint32_t>(s.c_str()[s.size()])) << "terminator missing";
    std::string text;
    for (std::uint32_t i = 0; i < s.size(); ++i) {
        std::uint32_t u = zu::vor::stringbase::UnitValue(s[i]);
        if (u >= 0x20 && u < 0x7F) {
            text.push_back(static_cast<char>(u));
        } else {
            // Large enough for the widest escape: 3 characters of prefix, 8 hex digits, the
            // closing brace and the zero make 13.
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(u));
            text += buf;
        }
    }
    return text;
}

// Gives the line stored in the exception, or 0 if f returns normally, so a missing throw shows up
// as a mismatch. Exceptions of other types pass through.
std::uint32_t ThrownLine(void (*f)()) {
    try {
        f();
    } catch (const OutOfRange& e) {
        return e.line;
    }
    return 0;
}

template <typename S>
class StringBaseTest : public ::testing::Test {};
using Instances = ::testing::Types<NarrowString, WideString>;
TYPED_TEST_SUITE(StringBaseTest, Instances);

TYPED_TEST(StringBaseTest, EveryConstructionIsExactAndTerminated) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const auto abc = Units<Unit>("abc");
    // The count is needed here: measured as terminated text this literal would be one unit long.
    const auto withZero = Units<Unit>("a\0b", 3);
    const Unit* nullText = nullptr;
    const S original = Make<S>("xyz");
    struct Case {
        const char* what;
        S s;
        const char* expected;
    } cases[] = {
        {"default", S(), ""},
        {"null terminated text", S(nullText), ""},
        {"terminated text stops at its first zero", S(withZero.c_str()), "a"},
        {"pointer and length keep zero units", S(withZero.data(), 3), "a\\x{0}b"},
        {"range", S(abc.data() + 1, abc.data() + 3), "bc"},
        {"empty range", S(abc.data(), abc.data()), ""},
        {"count copies", S(3, Unit('x')), "xxx"},
        {"no copies", S(0, Unit('x')), ""},
        {"copy", S(original), "xyz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Show(c.s)) << c.what;
        EXPECT_NE(nullptr, c.s.c_str()) << c.what;
        // Capacity leaves out the terminator, so an exact block has capacity equal to size. For
        // the empty string that is 0, although c_str() must still point at a zero unit.
        EXPECT_EQ(c.s.size(), c.s.capacity()) << c.what;
        EXPECT_EQ(c.s.size() == 0, c.s.empty()) << c.what;
        EXPECT_EQ(c.s.size(), c.s.length()) << c.what;
        EXPECT_EQ(c.s.size(), static_cast<std::uint32_t>(c.s.end() - c.s.begin())) << c.what;
    }
}

TYPED_TEST(StringBaseTest, CopiesAreDeep) {
    using S = TypeParam;
    S a = Make<S>("abc");
    S b(a);
    S c;
    c = a;
    // One copy is changed through the index and the other through the iterator; storage shared
    // with a would show in its text.
    b[0] = 'X';
    c.begin()[1] = 'Y';
    EXPECT_EQ("abc", Show(a));
    EXPECT_EQ("Xbc", Show(b));
    EXPECT_EQ("aYc", Show(c));
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_NE(a.c_str(), c.c_str());
}

TYPED_TEST(StringBaseTest, AssignmentKeepsTheBlockBetweenHalfAndFullCapacity) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const auto source = Units<Unit>("ABCDEFGHIJKLMNOPQ");
    // Starting from capacity 16, a new length n keeps the block while 2n is at least 16 and n is
    // at most 16. So 8 is the smallest length kept, and 7, whose double is 14, already gets a
    // block of its own.
    struct Case {
        std::uint32_t n;
        std::uint32_t capacity;
    } cases[] = {
        {16, 16}, {10, 16}, {8, 16}, // kept
        {7, 7},   {0, 0},            // less than half: given back
        {17, 17},                    // more than the capacity: exactly what is needed
    };
    for (const Case& c : cases) {
        S s = Make<S>("abcdefghijklmnop");
        ASSERT_EQ(16u, s.capacity());
        // One source serves all rows, its 17 units being just enough for the row that outgrows the
        // block.
        s.assign(source.data(), c.n);
        EXPECT_EQ(c.n, s.size()) << c.n;
        EXPECT_EQ(c.capacity, s.capacity()) << c.n;
        EXPECT_EQ(Show(S(source.data(), c.n)), Show(s)) << c.n;
    }
    // operator= with a terminated text follows the same rule.
    S s = Make<S>("abcdefghijklmnop");
    s = Units<Unit>("0123456789").c_str();
    EXPECT_EQ("0123456789", Show(s));
    EXPECT_EQ(16u, s.capacity());
}

TYPED_TEST(StringBaseTest, SelfAssignmentChangesNothing) {
    using S = TypeParam;
    S s = Make<S>("abcdef");
    const auto* block = s.c_str();
    S& alias = s;
    s = alias;
    EXPECT_EQ("abcdef", Show(s));
    // From the own begin nothing happens, whatever the count.
    s.assign(s.c_str(), 2);
    // The count of 2 does not cut the string down to "ab": a source equal to the own begin is
    // taken as self-assignment before the count matters.
    EXPECT_EQ("abcdef", Show(s));
    EXPECT_EQ(block, s.c_str());
}

TYPED_TEST(StringBaseTest, AssignmentFromInsideTheOwnBlock) {
    using S = TypeParam;
    // Kept block: the source slides down over itself.
    S kept = Make<S>("abcdefgh");
    // Units 2 to 6 move to 0 to 4, and 5 of 8 is enough to keep the block. The copy has to run
    // from the front: from the back, unit 4 would be overwritten before it is read. The terminator
    // goes to position 5, so it must follow the copy.
    kept.assign(kept.c_str() + 2, 5);
    EXPECT_EQ("cdefg", Show(kept));
    EXPECT_EQ(8u, kept.capacity());

    // The block shrinks: the source must be taken before the block goes.
    S shrunk = Make<S>("abcdefghijklmnop");
    // 3 is less than half of 16, so a block of exactly 3 replaces the old one while the source
    // still points into the old one.
    shrunk.assign(shrunk.c_str() + 10, 3);
    EXPECT_EQ("klm", Show(shrunk));
    EXPECT_EQ(3u, shrunk.capacity());

    // The same through operator= with a terminated text.
    S tail = Make<S>("abcdefghijklmnop");
    tail = tail.c_str() + 13;
    EXPECT_EQ("nop", Show(tail));
    S rest = Make<S>("abcdef");
    // 5 of 6 units keeps the block, so operator= slides the text down here, whereas 3 of 16 above
    // made it shrink.
    rest = rest.c_str() + 1;
    EXPECT_EQ("bcdef", Show(rest));
}

TYPED_TEST(StringBaseTest, AppendingDoublesTheRequiredLength) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const Unit x = 'x';
    S s = Make<S>("abcde");
    ASSERT_EQ(5u, s.capacity());
    // The required length 6 exceeds 5, so the capacity becomes 2 x 6 = 12. The six appends of the
    // loop then fill lengths 7 to 12 in place, and the thirteenth unit forces 2 x 13 = 26.
    s.append(&x, 1);
    EXPECT_EQ(12u, s.capacity());
    const auto* block = s.c_str();
    for (int i = 0; i < 6; ++i) {
        s.append(&x, 1);
        EXPECT_EQ(12u, s.capacity());
        EXPECT_EQ(block, s.c_str());
    }
    s.append(&x, 1);
    EXPECT_EQ(26u, s.capacity());
    EXPECT_EQ("abcdexxxxxxxx", Show(s));

    // Many small appends keep every unit.
    S long_;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        // The letters cycle, so a unit lost or doubled at one of the reallocations shifts the rest
        // and breaks the comparison.
        const Unit u = static_cast<Unit>('a' + i % 26);
        long_.append(&u, 1);
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(expected, Show(long_));
    EXPECT_LE(long_.size(), long_.capacity());
}

TYPED_TEST(StringBaseTest, AppendingToItself) {
    using S = TypeParam;
    // A fresh string has no spare room: the append reallocates under its own source.
    S fresh = Make<S>("abc");
    fresh.append(fresh.c_str(), fresh.size());
    EXPECT_EQ("abcabc", Show(fresh));

    // With spare room the block stays.
    S roomy = Make<S>("abcd");
    // 4 + 1 = 5 units are required, which doubles to 10.
    roomy.append(roomy.c_str(), 1); // capacity 10 now
    ASSERT_EQ(10u, roomy.capacity());
    // 5 + 5 fills the capacity of 10 to the last unit. The first unit copied overwrites the old
    // terminator, so the end of the source must come from the count, not from a search for zero.
    roomy.append(roomy.c_str(), roomy.size());
    EXPECT_EQ("abcdaabcda", Show(roomy));

    // The string form, whole and in part, and a source in the middle of the own block.
    S whole = Make<S>("xy");
    // Two appends cover both paths: the first needs 4 of 2 units and reallocates to 8, the second
    // needs 8 of 8 and stays in the block.
    whole.append(whole);
    whole.append(whole);
    EXPECT_EQ("xyxyxyxy", Show(whole));
    S part = Make<S>("abcdef");
    part.append(part, 2, 3);
    EXPECT_EQ("abcdefcde", Show(part));
    S middle = Make<S>("abcdef");
    // The source is the tail of the string. 9 units exceed the capacity of 6, so it has to be
    // copied before the old block is released.
    middle.append(middle.c_str() + 3, 3);
    EXPECT_EQ("abcdefdef", Show(middle));
}

TYPED_TEST(StringBaseTest, AppendForms) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const S other = Make<S>("abcdef");
    // n is cut to what is left after pos: from 2, a count of 10 appends the 4 units "cdef". A pos
    // equal to the size, 6, is allowed and appends nothing.
    struct Case {
        std::uint32_t pos;
        std::uint32_t n;
        const char* expected;
    } cases[] = {
        {0, S::npos, ">abcdef"}, {2, S::npos, ">cdef"}, {2, 10, ">cdef"},
        {2, 2, ">cd"},           {6, S::npos, ">"},     {0, 0, ">"},
    };
    for (const Case& c : cases) {
        S s = Make<S>(">");
        s.append(other, c.pos, c.n);
        EXPECT_EQ(c.expected, Show(s)) << c.pos << "," << c.n;
    }
    S s = Make<S>("ab");
    try {
        // Position 8 lies past the 6 units of other. The refusal must come before s is touched, as
        // the check of "ab" below shows.
        s.append(other, 8, 1);
        ADD_FAILURE() << "no throw";
    } catch (const OutOfRange& e) {
        EXPECT_STREQ("zu/vor/StringBase", e.file);
    }
    EXPECT_EQ("ab", Show(s));

    const Unit* nullText = nullptr;
    // A null source appends nothing, even with a count of 5 that would otherwise be read.
    s.append(nullText, 5);
    s += nullText;
    EXPECT_EQ("ab", Show(s));
    s += Units<Unit>("cd").c_str();
    s.append(3, Unit('!'));
    s.append(0, Unit('?'));
    EXPECT_EQ("abcd!!!", Show(s));
}

TYPED_TEST(StringBaseTest, ConcatenationIsOneExactString) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const auto zero = Units<Unit>("b\0c", 3);
    const S a = Make<S>("a");
    const S b(zero.data(), 3);
    S sum = a + b;
    EXPECT_EQ("ab\\x{0}c", Show(sum));
    // 1 + 3 units in an exact block; appending b to a copy of a would have doubled the capacity to
    // 8.
    EXPECT_EQ(4u, sum.capacity());
    EXPECT_EQ("", Show(S() + S()));
    EXPECT_EQ("aa", Show(a + a));
}

TYPED_TEST(StringBaseTest, Searches) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    const std::uint32_t npos = S::npos;
    const S banana = Make<S>("banana");
    const S empty;
    // rfind yields the last match that begins at or before the start: "na" occurs in "banana" at 2
    // and 4, so from 3 the answer is 2. An empty pattern matches at the smaller of start and size,
    // hence 3 for a start of 10 on "abc". A find that starts at or past the size reports npos and
    // does not throw.
    struct Case {
        const char* what;
        std::uint32_t actual;
        std::uint32_t expected;
    } cases[] = {
        {"find a from 2", banana.find(Unit('a'), 2), 3},
        {"find a", banana.find(Unit('a')), 1},
        {"find from the size", banana.find(Unit('a'), 6), npos},
        {"find from beyond", banana.find(Unit('b'), 100), npos},
        {"find missing", banana.find(Unit('x')), npos},
        {"rfind a", banana.rfind(Unit('a')), 5},
        {"rfind a from 4", banana.rfind(Unit('a'), 4), 3},
        {"rfind b from 0", banana.rfind(Unit('b'), 0), 0},
        {"rfind n from 1", banana.rfind(Unit('n'), 1), npos},
        {"rfind on empty", empty.rfind(Unit('a')), npos},
        {"rfind na", banana.rfind(Make<S>("na")), 4},
        {"rfind na from 3", banana.rfind(Make<S>("na"), 3), 2},
        {"rfind ban from 0", banana.rfind(Make<S>("ban"), 0), 0},
        {"rfind nab", banana.rfind(Make<S>("nab")), npos},
        {"rfind longer pattern", banana.rfind(Make<S>("bananas")), npos},
        {"rfind itself", banana.rfind(banana), 0},
        {"rfind empty from 10 on abc", Make<S>("abc").rfind(empty, 10), 3},
        {"rfind empty from 1 on abc", Make<S>("abc").rfind(empty, 1), 1},
        {"rfind empty on empty", empty.rfind(empty), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.actual) << c.what;
    }
}

TYPED_TEST(StringBaseTest, Substrings) {
    using S = TypeParam;
    const S s = Make<S>("abcdef");
    // As with append, a count is cut to the rest of the text, and a position equal to the size
    // gives an empty string.
    struct Case {
        std::uint32_t pos;
        std::uint32_t n;
        const char* expected;
    } cases[] = {
        {2, S::npos, "cdef"}, {2, 10, "cdef"},  {6, S::npos, ""}, {1, 2, "bc"},
        {0, 0, ""},           {0, 6, "abcdef"}, {5, 1, "f"},
    };
    for (const Case& c : cases) {
        S part = s.substr(c.pos, c.n);
        EXPECT_EQ(c.expected, Show(part)) << c.pos << "," << c.n;
        // A part gets a block of its own length, not that of the string it came from.
        EXPECT_EQ(part.size(), part.capacity());
    }
    // A position past the end is refused instead of read.
    for (std::uint32_t pos : {7u, 8u, 100u}) {
        try {
            s.substr(pos, 1);
            ADD_FAILURE() << pos;
        } catch (const OutOfRange& e) {
            EXPECT_STREQ("zu/vor/StringBase", e.file) << pos;
        }
    }
    // A count of 0 does not excuse the position: 1 is past the end of an empty string.
    EXPECT_THROW(S().substr(1, 0), OutOfRange);
    // pos + n is a checked sum.
    try {
        // 2 + 0xFFFFFFFE is 2^32, one more than 32 bits hold. Such a count is refused, not cut to
        // the rest as 10 was above; npos from the same position still means the rest.
        s.substr(2, 0xFFFFFFFEu);
        ADD_FAILURE() << "no throw";
    } catch (const OutOfRange& e) {
        EXPECT_STREQ("zu/vor/SafeInteger", e.file);
        // The stored line tells which check fired: failed sums report 125 here and below, failed
        // byte products 194.
        EXPECT_EQ(125u, e.line);
    }
}

TYPED_TEST(StringBaseTest, OrderWithoutCaseFoldsOnlyAsciiLetters) {
    using S = TypeParam;
    // Each row gives both orders for one pair, since they can disagree: "ax" against "_x" is
    // negative with folding (0x41 - 0x5F) and positive without (0x61 - 0x5F).
    struct Case {
        const char* a;
        const char* b;
        int noCase; // sign of compareNoCase
        int exact;  // sign of compare
    } cases[] = {
        {"abc", "ABC", 0, 1},
        {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        // Upper-cased values are compared: 'A' (0x41) is below '_' (0x5F), 'a' (0x61) above it.
        {"ax", "_x", -1, 1},
        {"_x", "ax", 1, -1},
        {"[", "a", 1, -1},
        {"Zeta", "alpha", 1, -1},
        // Bytes of 0x80 and more count as 0x80..0xFF on every build, and are not folded.
        {"\xE9", "a", 1, 1},
        {"a", "\x80", -1, -1},
        {"\xE9", "\xC9", 1, 1},
        {"\xFF", "\xFE", 1, 1},
    };
    // Reduces a result to -1, 0 or 1, because these rows fix just the direction of the order.
    auto sign = [](std::int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        const S a = Make<S>(c.a);
        const S b = Make<S>(c.b);
        EXPECT_EQ(c.noCase, sign(a.compareNoCase(b))) << c.a << " / " << c.b;
        // The overload for terminated text must agree with the one for strings, and the yes-or-no
        // forms below with the sign of both.
        EXPECT_EQ(c.noCase, sign(a.compareNoCase(b.c_str()))) << c.a << " / " << c.b;
        EXPECT_EQ(c.noCase == 0, a.equalsNoCase(b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.noCase == 0, a.equalsNoCase(b.c_str())) << c.a << " / " << c.b;
        EXPECT_EQ(c.noCase != 0, a.differsNoCase(b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.noCase < 0, a.lessNoCase(b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.exact, sign(a.compare(b))) << c.a << " / " << c.b;
    }
}

TYPED_TEST(StringBaseTest, OrderResultsAreDifferences) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    // The value is the difference of the first unequal units after folding: 0x41 - 0x43 = -2.
    EXPECT_EQ('A' - 'C', Make<S>("a").compareNoCase(Make<S>("C")));
    EXPECT_EQ(0xE9 - 'A', Make<S>("\xE9").compareNoCase(Make<S>("a")));
    // When one text is the start of the other, the difference of the lengths decides: 2 - 3 = -1,
    // and 4 - 1 = 3 on the next line.
    EXPECT_EQ(-1, Make<S>("ab").compareNoCase(Make<S>("abc")));
    EXPECT_EQ(3, Make<S>("abcd").compareNoCase(Make<S>("A")));
    EXPECT_EQ('a' - '_', Make<S>("a").compare(Make<S>("_")));

    // Against a terminated text the own text ends at its first zero unit; null is empty.
    const auto zero = Units<Unit>("ab\0c", 4);
    const S withZero(zero.data(), 4);
    const Unit* nullText = nullptr;
    // Against a unit pointer withZero counts as "ab" and equals "AB"; against a string object, on
    // the next line, its full 4 units count and the two differ.
    EXPECT_EQ(0, withZero.compareNoCase(Units<Unit>("AB").c_str()));
    EXPECT_NE(0, withZero.compareNoCase(Make<S>("AB")));
    EXPECT_TRUE(S().equalsNoCase(nullText));
    EXPECT_EQ(1, Make<S>("a").compareNoCase(nullText));
}

TYPED_TEST(StringBaseTest, SwapExchangesTheBlocks) {
    using S = TypeParam;
    S a = Make<S>("one");
    S b = Make<S>("three");
    // Remembered to show that the block itself changes hands: after the swap b holds this address,
    // so a pointer taken from a earlier now belongs to b.
    const auto* blockA = a.c_str();
    a.swap(b);
    EXPECT_EQ("three", Show(a));
    EXPECT_EQ("one", Show(b));
    EXPECT_EQ(blockA, b.c_str());
    swap(a, b);
    EXPECT_EQ("one", Show(a));
}

TYPED_TEST(StringBaseTest, SizeOverflowIsCheckedBeforeAnythingIsTouched) {
    using S = TypeParam;
    using Unit = typename S::value_type;
    try {
        // The terminator needs one more unit, and 0xFFFFFFFF + 1 is 2^32. Unchecked, it would wrap
        // to 0 and the fill would run far beyond a tiny block.
        S(0xFFFFFFFFu, Unit('x'));
        ADD_FAILURE() << "count + 1 did not throw";
    } catch (const OutOfRange& e) {
        EXPECT_STREQ("zu/vor/SafeInteger", e.file);
        EXPECT_EQ(125u, e.line);
    }
    // A single unit suffices as source for the huge counts below because they are refused before a
    // read.
    const Unit one = 'x';
    // The count is checked before the source is read.
    EXPECT_THROW(S(&one, 0xFFFFFFFFu), OutOfRange);
    S s = Make<S>("ab");
    try {
        // 2 + 0xFFFFFFFF does not fit in 32 bits; size, content and capacity must be as before the
        // call.
        s.append(&one, 0xFFFFFFFFu);
        ADD_FAILURE() << "size + n did not throw";
    } catch (const OutOfRange& e) {
        EXPECT_EQ(125u, e.line);
    }
    EXPECT_EQ("ab", Show(s));
    EXPECT_EQ(2u, s.capacity());
}

TEST(WideString, ByteSizeOverflowReportsTheProductLine) {
    // Static, so that the lambda below can use it without a capture; with a capture it would not
    // convert to the plain function pointer ThrownLine takes.
    static const WChar one = u'x';
    // 2^31 units + 1 do not fit in a 32-bit byte count.
    EXPECT_EQ(194u, ThrownLine([] { WideString(0x80000000u, u'x'); }));
    // Doubling 2^31 fails silently; the exact size then fails on its byte count. The source
    // is never read.
    EXPECT_EQ(194u, ThrownLine([] {
                  WideString s(u"a");
                  // 1 + 0x7FFFFFFF requires 2^31 units. Twice that is 2^32, so the append falls
                  // back to the exact size, whose 2^31 + 1 units with terminator need 2^32 + 2
                  // bytes.
                  s.append(&one, 0x7FFFFFFFu);
              }));
    WideString s(u"a");
    // Appending copies of one unit meets the same limit, and s keeps its text.
    EXPECT_THROW(s.append(0x7FFFFFFFu, u'y'), OutOfRange);
    EXPECT_EQ("a", Show(s));
}

// This executable finds the system's code-page functions at load; the built-in conversion
// serves only while they are taken away.
class StringConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // Both pointers are saved before they are cleared. They are global, so without the restore
        // later tests in the process would also run on the built-in conversion.
        savedToWide_ = zu::vor::osdep::s_MultiByteToWideChar;
        savedToAnsi_ = zu::vor::osdep::s_WideCharToMultiByte;
        zu::vor::osdep::s_MultiByteToWideChar = nullptr;
        zu::vor::osdep::s_WideCharToMultiByte = nullptr;
    }
    // Runs even when a fatal assertion ends the test body early, so the pointers are put back in
    // that case too.
    void TearDown() override {
        zu::vor::osdep::s_MultiByteToWideChar = savedToWide_;
        zu::vor::osdep::s_WideCharToMultiByte = savedToAnsi_;
    }

private:
    zu::vor::osdep::MultiByteToWideCharFunction savedToWide_ = nullptr;
    zu::vor::osdep::WideCharToMultiByteFunction savedToAnsi_ = nullptr;
};

TEST_F(StringConversion, BetweenTheInstancesWithTheBuiltInPath) {
    // Confirms the premise and stops the test otherwise: a system function could map the units
    // above 0xFF differently.
    ASSERT_EQ(nullptr, zu::vor::osdep::SystemMultiByteToWideChar());
    ASSERT_EQ(nullptr, zu::vor::osdep::SystemWideCharToMultiByte());
    // 0xFF is the last unit that fits in a byte and 0x100 the first that does not. From there on
    // each unit turns into one '?', which gives the three in the result.
    const WChar wide[] = {u'a', 0xE9, 0xFF, 0x100, 0x20AC, 0xFFFF, u'z', 0};
    // The braces matter: with parentheses around wide, this line would declare a function.
    NarrowString narrow(WideString{wide});
    EXPECT_EQ("a\\x{E9}\\x{FF}???z", Show(narrow));
    EXPECT_EQ(narrow.size(), narrow.capacity());

    // Bytes widen as unsigned values.
    WideString back(narrow);
    // The replacement loses information: the three '?' come back as '?', not as the original
    // units.
    EXPECT_EQ("a\\x{E9}\\x{FF}???z", Show(back));
    // Sign extension would give 0xFFFF here, which Show would print differently as well.
    EXPECT_EQ(0xFFu, static_cast<std::uint32_t>(back[2]));
    EXPECT_EQ(back.size(), back.capacity());

    // From terminated texts of the other unit type, null included.
    EXPECT_EQ("\\x{E9}", Show(WideString("\xE9")));
    EXPECT_EQ("\\x{E9}", Show(NarrowString(u"\u00E9")));
    const char* nullNarrow = nullptr;
    const WChar* nullWide = nullptr;
    EXPECT_EQ("", Show(WideString(nullNarrow)));
    EXPECT_EQ("", Show(NarrowString(nullWide)));
    EXPECT_EQ("", Show(WideString(NarrowString())));
    EXPECT_EQ("", Show(NarrowString(WideString())));

    // Assignment of a narrow text to a wide string builds a new exact block.
    WideString w(u"a longer text than the next");
    w = "ab\xE9";
    EXPECT_EQ("ab\\x{E9}", Show(w));
    EXPECT_EQ(3u, w.capacity());
}

} // namespace
