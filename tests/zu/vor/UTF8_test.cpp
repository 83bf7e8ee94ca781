/*
 * Checks the conversion between UTF-8 bytes and 16-bit units, where each unit is encoded by
 * itself, so that surrogates become three-byte sequences and four-byte sequences are refused. The
 * helpers Decode and Encode run a text through the measuring function first and the converter
 * second and fail the test when the two disagree; the table tests build on them. The remaining
 * tests call the converters directly, because they look at the cursor and the output after a short
 * buffer, a refusal or a null argument. Expected exceptions are matched by the file and line they
 * carry as well as by type.
 */
#include "zu/vor/UTF8.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zu::vor;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::InvalidArgument;
using zu::vor::exception::InvalidSequence;

namespace {

// Prints units as text so that a failed comparison stays readable for surrogates and control
// characters. Each unit is followed by a space, the last one too, so literals compared with the
// result must end in a space.
std::string Hex(const std::u16string& units) {
    std::string text;
    for (char16_t u : units) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        text += buf;
    }
    return text;
}

std::string Hex(const std::string& bytes) {
    std::string text;
    for (char b : bytes) {
        char buf[8];
        // Where char is signed, 0xC3 would widen to 0xFFFFFFC3 and print eight digits; the step
        // through unsigned char keeps it at two.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(b)));
        text += buf;
    }
    return text;
}

// The units of a whole text through the measuring and the converting functions, which must
// agree; or the line of the InvalidSequence they throw (0 when they throw none).
struct Decoded {
    // Stays empty when the converter throws, even if some units had already been written.
    std::u16string units;
    std::uint32_t line = 0;
};
Decoded Decode(const std::string& bytes) {
    Decoded d;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    std::uint32_t length = 0;
    try {
        length = Utf8ToWideLength(begin, end);
    } catch (const InvalidSequence& e) {
        EXPECT_STREQ("zu/vor/Utf8ToWide", e.file);
        d.line = e.line;
    }
    // A unit takes at least one byte, so the output can never need more units than there are
    // bytes. The extra unit keeps the buffer from being empty for an empty text, since the
    // converter refuses a null output pointer.
    std::vector<WChar> out(bytes.size() + 1, 0xFFFF);
    const char* cursor = begin;
    try {
        const std::uint32_t n = Utf8ToWide(cursor, end, out.data(), out.data() + out.size());
        EXPECT_EQ(0u, d.line) << "the converter took what the measure refused";
        EXPECT_EQ(length, n);
        EXPECT_EQ(end, cursor);
        d.units.assign(out.data(), n);
    } catch (const InvalidSequence& e) {
        // d.line is still 0 here if the measure accepted the text, so a refusal by the converter
        // alone fails as well.
        EXPECT_EQ(d.line, e.line) << "measure and converter disagree";
    }
    return d;
}

std::string Encode(const std::u16string& units) {
    const WChar* begin = units.data();
    const WChar* end = begin + units.size();
    const std::uint32_t length = WideToUtf8Length(begin, end, 0xFFFFFFFFu);
    // Four marker bytes follow the measured length. Comparing the tail from n on with these four
    // markers catches both a write past the text and a returned count that differs from the room
    // reserved for it.
    std::string out(length + 4, '\x7F');
    const WChar* cursor = begin;
    const std::uint32_t n = WideToUtf8(cursor, end, &out[0], &out[0] + out.size());
    EXPECT_EQ(length, n);
    EXPECT_EQ(end, cursor);
    EXPECT_EQ(std::string(4, '\x7F'), out.substr(n)) << "written past the text";
    out.resize(n);
    return out;
}

// The expected line tells which check refuses the bytes, and so fixes the order of the checks. E2
// 41 at the end of the range gives 171 rather than 76, so missing room is noticed before a bad
// second byte; FF alone gives 151, so such a lead is refused without looking at the room. The
// overlong rows sit on the limits: E0 9F BF would decode to 0x7FF, which fits two bytes, while E0
// A0 80 is 0x800 and is accepted.
TEST(Utf8, DecodesExactlyTheOneToThreeByteSequences) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string units; // expected when line is 0
        std::uint32_t line;
    } cases[] = {
        {"empty", "", u"", 0},
        {"ASCII", "Az~", u"Az~", 0},
        {"zero byte is a unit", std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
        {"two bytes", "\xC3\xA9", u"\u00E9", 0},
        {"least two-byte", "\xC2\x80", u"\u0080", 0},
        {"greatest two-byte", "\xDF\xBF", u"\u07FF", 0},
        {"least three-byte", "\xE0\xA0\x80", u"\u0800", 0},
        {"greatest three-byte", "\xEF\xBF\xBF", u"\uFFFF", 0},
        {"high surrogate alone", "\xED\xA0\x80", std::u16string(1, char16_t(0xD800)), 0},
        {"low surrogate alone", "\xED\xBF\xBF", std::u16string(1, char16_t(0xDFFF)), 0},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC", 0},
        // Refused leads and bad two-byte forms.
        {"lone continuation byte", "\x80", u"", 62},
        {"continuation byte 0xBF as lead", "\xBF", u"", 62},
        {"overlong 0xC0 0x80", "\xC0\x80", u"", 62},
        {"overlong 0xC1 0xBF", "\xC1\xBF", u"", 62},
        {"two-byte lead before ASCII", "\xC3\x41", u"", 62},
        {"two-byte lead before a lead", "\xC3\xC3\xA9", u"", 62},
        // Three-byte forms.
        {"overlong three-byte", "\xE0\x80\x80", u"", 76},
        {"overlong three-byte, greatest", "\xE0\x9F\xBF", u"", 76},
        {"bad second byte", "\xE2\x41\xAC", u"", 76},
        {"bad third byte", "\xE2\x82\x41", u"", 76},
        {"second byte above 0xBF", "\xE2\xC0\xAC", u"", 76},
        // Four-byte and longer leads, whatever follows.
        {"four-byte sequence", "\xF0\x9F\x98\x80", u"", 151},
        {"lead 0xF4", "\xF4\x8F\xBF\xBF", u"", 151},
        {"lead 0xFF alone", "\xFF", u"", 151},
        // Cut short by the end of the range.
        {"two-byte lead at the end", "\xC3", u"", 171},
        {"three-byte lead with one byte", "a\xE2\x82", u"", 171},
        {"three-byte lead, bad byte, at the end", "\xE2\x41", u"", 171},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(c.line, d.line) << c.what;
        if (c.line == 0) {
            EXPECT_EQ(Hex(c.units), Hex(d.units)) << c.what;
        }
    }
}

// The rows sit on both sides of each change of length, 0x7F/0x80 and 0x7FF/0x800, and every row is
// run in both directions. For 0x20AC the bits split into 2, 02 and 2C, which gives E2 82 AC.
TEST(Utf8, EncodesEveryUnitAsOneSequence) {
    struct Case {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {std::u16string(1, char16_t(0)), std::string(1, '\0')},
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        // A lone surrogate is encoded like any other unit.
        {std::u16string(1, char16_t(0xDC00)), "\xED\xB0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(c.bytes), Hex(Encode(c.units))) << Hex(c.units);
        EXPECT_EQ(Hex(c.units), Hex(Decode(c.bytes).units)) << Hex(c.bytes);
    }
}

// The pair is D83D DE00, and each half takes three bytes, six in all. Standard UTF-8 would use the
// four bytes F0 9F 98 80, which the decoder here refuses, so the encoder must not join the halves.
TEST(Utf8, SurrogatePairTravelsAsTwoThreeByteSequences) {
    // U+1F600 as its pair of surrogates.
    const std::u16string pair = u"\U0001F600";
    ASSERT_EQ(2u, pair.size());
    const std::string bytes = Encode(pair);
    EXPECT_EQ("ED A0 BD ED B8 80 ", Hex(bytes));
    EXPECT_EQ(Hex(pair), Hex(Decode(bytes).units));
}

TEST(Utf8, DecodingIntoShortOutputStopsAtItsEnd) {
    const std::string bytes = "a\xC3\xA9z";
    const char* cursor = bytes.data();
    WChar out[2] = {0, 0};
    EXPECT_EQ(2u, Utf8ToWide(cursor, bytes.data() + bytes.size(), out, out + 2));
    // The cursor is taken by reference and left after the last byte used: one for 'a' and two for
    // the second unit. That is what lets the next call carry on with 'z'.
    EXPECT_EQ(bytes.data() + 3, cursor);
    EXPECT_EQ(u'a', out[0]);
    EXPECT_EQ(u'\u00E9', out[1]);

    // Continuing from there takes the rest.
    EXPECT_EQ(1u, Utf8ToWide(cursor, bytes.data() + bytes.size(), out, out + 2));
    EXPECT_EQ(bytes.data() + bytes.size(), cursor);
    EXPECT_EQ(u'z', out[0]);

    // No room at all converts nothing.
    cursor = bytes.data();
    EXPECT_EQ(0u, Utf8ToWide(cursor, bytes.data() + bytes.size(), out, out));
    EXPECT_EQ(bytes.data(), cursor);
}

TEST(Utf8, EncodingIntoShortOutputWritesNoPartOfASequence) {
    const std::u16string units = u"a\u20ACb";
    const WChar* cursor = units.data();
    char out[3] = {'-', '-', '-'};
    // 'a' fits, the euro sign's three bytes do not: nothing of it is written.
    EXPECT_EQ(1u, WideToUtf8(cursor, units.data() + units.size(), out, out + 3));
    EXPECT_EQ(units.data() + 1, cursor);
    EXPECT_EQ("61 2D 2D ", Hex(std::string(out, 3)));

    // With one byte of room a two-byte sequence yields 0 and leaves the byte alone, while a null
    // range means that the length is wanted, not the bytes.
    char one = '-';
    EXPECT_EQ(0u, EncodeUtf8Char(u'\u00E9', &one, &one + 1));
    EXPECT_EQ('-', one);
    EXPECT_EQ(2u, EncodeUtf8Char(u'\u00E9', nullptr, nullptr)) << "measuring";
}

TEST(Utf8, ConverterFailingMidwayKeepsItsProgress) {
    const std::string bytes = "a\xC3\xA9\xC0\x80z";
    const char* cursor = bytes.data();
    WChar out[6] = {0, 0, 0, 0, 0, 0};
    try {
        Utf8ToWide(cursor, bytes.data() + bytes.size(), out, out + 6);
        FAIL() << "C0 80 was taken";
    } catch (const InvalidSequence& e) {
        EXPECT_EQ(62u, e.line);
    }
    // The three bytes before C0 were converted, so their units are in the output and the cursor
    // has moved past them. A caller can therefore tell from the cursor where the bad bytes begin.
    EXPECT_EQ(bytes.data() + 3, cursor) << "the cursor stands at the refused sequence";
    EXPECT_EQ(u'a', out[0]);
    EXPECT_EQ(u'\u00E9', out[1]);
    EXPECT_EQ(0, out[2]);
}

TEST(Utf8, ConvertersRefuseAMissingOrReversedOutput) {
    const std::string bytes = "ab";
    const std::u16string units = u"ab";
    WChar wout[2];
    char out[2];
    struct Case {
        const char* what;
        std::function<void()> f;
        const char* file;
        std::uint32_t line;
    };
    // The lambdas share these two cursors by reference, so the checks after the loop show that a
    // refused call moves neither of them.
    const char* b = bytes.data();
    const WChar* u = units.data();
    const Case cases[] = {
        {"decode into null", [&] { Utf8ToWide(b, b + 2, nullptr, wout + 2); }, "zu/vor/Utf8ToWide", 272},
        {"decode reversed", [&] { Utf8ToWide(b, b + 2, wout + 1, wout); }, "zu/vor/Utf8ToWide", 272},
        {"encode into null", [&] { WideToUtf8(u, u + 2, nullptr, out + 2); }, "zu/vor/WideToUtf8", 230},
        {"encode reversed", [&] { WideToUtf8(u, u + 2, out + 1, out); }, "zu/vor/WideToUtf8", 230},
    };
    for (const Case& c : cases) {
        try {
            c.f();
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ(c.file, e.file) << c.what;
            EXPECT_EQ(c.line, e.line) << c.what;
        }
    }
    EXPECT_EQ(bytes.data(), b);
    EXPECT_EQ(units.data(), u);

    // A null source converts nothing.
    const char* nullBytes = nullptr;
    const WChar* nullUnits = nullptr;
    EXPECT_EQ(0u, Utf8ToWide(nullBytes, nullptr, wout, wout + 2));
    EXPECT_EQ(0u, WideToUtf8(nullUnits, nullptr, out, out + 2));
    EXPECT_EQ(0u, Utf8ToWideLength(nullptr, nullptr));
    EXPECT_EQ(0u, WideToUtf8Length(nullptr, nullptr, 10));
}

TEST(Utf8, LengthStopsBeforeTheUnitThatWouldPassTheLimit) {
    // Sequence lengths 1, 2, 3, 1.
    const std::u16string units = u"a\u00E9\u20ACz";
    const WChar* b = units.data();
    const WChar* e = b + units.size();
    // The running lengths are 1, 3, 6, 7. With limit 5 the three-byte unit would reach 6, so the
    // result is 3; the measure ends there and does not go on to add the one-byte 'z', which would
    // have given 4.
    struct Case {
        std::uint32_t limit;
        std::uint32_t length;
    } cases[] = {{0xFFFFFFFFu, 7}, {7, 7}, {6, 6}, {5, 3}, {3, 3}, {2, 1}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.length, WideToUtf8Length(b, e, c.limit)) << c.limit;
    }
}

// The result is an array ending in 0 even for a null source or a zero length, so it can be indexed
// without a null check. A null source wins over the given length of 5.
TEST(Utf8, AllocatingFormsEndInAZero) {
    const std::string bytes = "a\xC3\xA9";
    std::unique_ptr<WChar[]> units = Utf8ToWide(bytes.data(), 3);
    EXPECT_EQ(u'a', units[0]);
    EXPECT_EQ(u'\u00E9', units[1]);
    EXPECT_EQ(0, units[2]);
    EXPECT_EQ(0, Utf8ToWide(nullptr, 5)[0]);
    EXPECT_EQ(0, Utf8ToWide(bytes.data(), 0)[0]);
    EXPECT_THROW(Utf8ToWide("\xC3", 1), InvalidSequence);

    const std::u16string wide = u"a\u00E9";
    std::unique_ptr<char[]> text = WideToUtf8(wide.data(), wide.data() + wide.size());
    // The string is built without a length, so it ends correctly only because of the closing zero.
    EXPECT_EQ("61 C3 A9 ", Hex(std::string(text.get())));
    EXPECT_EQ('\0', WideToUtf8(nullptr, nullptr)[0]);
    EXPECT_EQ('\0', WideToUtf8(wide.data(), wide.data())[0]);
}

TEST(Utf8, WholeConversionsRefuseAShortOutput) {
    const std::string bytes = "ab\xC3\xA9";
    WChar wout[3];
    // Four bytes make three units, and exactly three are enough: no room for a closing zero is
    // needed. With two, the plain converter would stop and return 2, whereas this form throws.
    EXPECT_EQ(3u, Utf8ToWideWhole(bytes.data(), bytes.data() + 4, wout, wout + 3));
    try {
        Utf8ToWideWhole(bytes.data(), bytes.data() + 4, wout, wout + 2);
        FAIL() << "short output taken";
    } catch (const BufferOverflow& e) {
        EXPECT_STREQ("zu/vor/Utf8ToWide", e.file);
        EXPECT_EQ(299u, e.line);
    }

    const std::u16string units = u"a\u00E9";
    char out[3];
    EXPECT_EQ(3u, WideToUtf8Whole(units.data(), units.data() + 2, out, out + 3));
    try {
        WideToUtf8Whole(units.data(), units.data() + 2, out, out + 2);
        FAIL() << "short output taken";
    } catch (const BufferOverflow& e) {
        EXPECT_STREQ("zu/vor/WideToUtf8", e.file);
        EXPECT_EQ(262u, e.line);
    }
}

} // namespace
