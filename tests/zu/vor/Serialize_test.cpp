/*
 * Checks the byte format of Serialize and Deserialize and what they do when the room or the data
 * is bad. Numbers go least significant byte first; a wide string is a four-byte count followed by
 * that many bytes of UTF-8, without a terminator. Both directions move a cursor past the value on
 * success, so calls can follow one another in one buffer. A refused call throws and leaves the
 * cursor and its target as they were.
 */
#include "zu/vor/Serialize.h"

#include "zu/vor/ExceptionBase.h"

#include "support/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zu::vor;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;
using zu::vor::exception::InvalidSequence;

namespace {

using testsupport::Bytes;
using testsupport::FromHex;
using testsupport::Hex;

// The serialised image of a value, written into a buffer of exactly its size.
template <typename T>
std::string Image(T value) {
    // The buffer has no spare byte, so the cursor must land exactly on its end.
    Bytes out(sizeof(T));
    std::uint8_t* cursor = out.data();
    Serialize(value, cursor, out.data() + out.size());
    EXPECT_EQ(out.data() + out.size(), cursor);
    return Hex(out);
}
template <typename T>
T Read(const char* hex) {
    // The text must hold exactly sizeof(T) bytes, since the cursor is expected at the end
    // afterwards.
    const Bytes in = FromHex(hex);
    const std::uint8_t* cursor = in.data();
    T value = 0;
    EXPECT_EQ(sizeof(T), Deserialize(value, cursor, in.data() + in.size()));
    EXPECT_EQ(in.data() + in.size(), cursor);
    return value;
}

// Values with unequal bytes show the order: 258 is 0x0102 and is stored as 02 01. Negative numbers
// are stored in two's complement, so -256 begins with its low byte 00.
TEST(Serialize, NumbersAreLittleEndian) {
    struct Case {
        std::string image;
        const char* expected;
    } cases[] = {
        {Image(std::int32_t(1)), "01 00 00 00"},
        {Image(std::uint16_t(258)), "02 01"},
        {Image(std::int16_t(-2)), "FE FF"},
        {Image(std::uint32_t(0x8ABC7007u)), "07 70 BC 8A"},
        {Image(std::int32_t(-1)), "FF FF FF FF"},
        {Image(std::uint64_t(0x0102030405060708u)), "08 07 06 05 04 03 02 01"},
        {Image(std::int64_t(-256)), "00 FF FF FF FF FF FF FF"},
        {Image(char16_t(0xE9)), "E9 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.image);
    }
    EXPECT_EQ(258, Read<std::uint16_t>("02 01"));
    EXPECT_EQ(-2, Read<std::int16_t>("FE FF"));
    EXPECT_EQ(0x8ABC7007u, Read<std::uint32_t>("07 70 BC 8A"));
    EXPECT_EQ(-1, Read<std::int32_t>("FF FF FF FF"));
    EXPECT_EQ(0x0102030405060708u, Read<std::uint64_t>("08 07 06 05 04 03 02 01"));
    EXPECT_EQ(-256, Read<std::int64_t>("00 FF FF FF FF FF FF FF"));
}

TEST(Serialize, LittleEndianCopiesOnlyTheBytesAsked) {
    std::uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // A count of zero is allowed and touches nothing.
    WriteLittleEndian(0, out, std::uint32_t(0x11223344u));
    EXPECT_EQ("AA AA AA AA", Hex(out, 4));
    // Two bytes of 0x11223344 are its low ones, 44 and 33; the AA bytes behind them stay.
    WriteLittleEndian(2, out, std::uint32_t(0x11223344u));
    EXPECT_EQ("44 33 AA AA", Hex(out, 4));

    const std::uint8_t in[2] = {0x11, 0x22};
    std::uint32_t value = 0xAABBCCDDu;
    ReadLittleEndian(0, value, in);
    EXPECT_EQ(0xAABBCCDDu, value);
    // Only the low two bytes are replaced, so 0xAABBCCDD becomes 0xAABB2211. A caller that reads
    // fewer bytes than the type holds must clear the value first.
    ReadLittleEndian(2, value, in);
    EXPECT_EQ(0xAABB2211u, value);

    // A double travels as its IEEE bits.
    WriteLittleEndian(8, out, 1.0);
    EXPECT_EQ("00 00 00 00 00 00 F0 3F", Hex(out, 8));
    double d = 0;
    ReadLittleEndian(8, d, out);
    EXPECT_EQ(1.0, d);
}

// Writes and reads one N-byte integer with exactly the room it needs, one byte less, two bytes
// less, and with a cursor beyond the end; a refused call leaves buffer and cursor as they were.
// The refused calls start at base + 1, so that the bytes behind the room still lie inside the
// buffer: reading or writing them is seen in its content, not only by the sanitizer.
template <typename T>
void CheckRoom() {
    constexpr std::size_t N = sizeof(T);
    // The one extra byte lets the refused calls start at base + 1 and still have N bytes of real
    // memory before them.
    Bytes buffer(N + 1, 0xAA);
    std::uint8_t* const base = buffer.data();

    std::uint8_t* cursor = base;
    Serialize(T(1), cursor, base + N);
    EXPECT_EQ(base + N, cursor) << N;

    // Seen from base + 1 these ends leave N - 1 bytes, N - 2 bytes, and -1. In the last case the
    // end lies before the cursor, and a difference taken as unsigned would look like plenty of
    // room.
    const std::uint8_t* const ends[] = {base + N, base + N - 1, base};
    for (const std::uint8_t* end : ends) {
        Bytes before = buffer;
        std::uint8_t* c = base + 1;
        try {
            // T(-1) is all FF bytes, which differ from both the stored 1 and the AA filler, so
            // even a partial write would show.
            Serialize(T(-1), c, end);
            ADD_FAILURE() << N << ": write without room";
        } catch (const BufferOverflow& e) {
            // Exceptions for missing room carry no source position, unlike those for malformed
            // UTF-8 further down.
            EXPECT_EQ(nullptr, e.file);
            EXPECT_EQ(0u, e.line);
        }
        EXPECT_EQ(base + 1, c) << N;
        EXPECT_EQ(Hex(before), Hex(buffer)) << N;
    }

    // Reads back the 1 written at the start, before the refused writes.
    const std::uint8_t* in = base;
    T value = 0;
    EXPECT_EQ(N, Deserialize(value, in, base + N));
    EXPECT_EQ(T(1), value);
    EXPECT_EQ(base + N, in);
    for (const std::uint8_t* end : ends) {
        const std::uint8_t* c = base + 1;
        // Set anew for each end, so that a partly read value cannot pass for an untouched one.
        value = 7;
        try {
            Deserialize(value, c, end);
            ADD_FAILURE() << N << ": read past the end";
        } catch (const DeserializationError& e) {
            EXPECT_EQ(nullptr, e.file);
            EXPECT_EQ(0u, e.line);
        }
        EXPECT_EQ(base + 1, c) << N;
        EXPECT_EQ(T(7), value) << N;
    }
}

// The types cover widths of 2, 4 and 8 bytes, and both signed and unsigned numbers.
TEST(Serialize, BoundedNumbersNeedTheirWholeSize) {
    CheckRoom<std::uint16_t>();
    CheckRoom<std::int32_t>();
    CheckRoom<std::uint32_t>();
    CheckRoom<std::int64_t>();
}

WideString Wide(const std::u16string& units) {
    // The length is passed along, so the string does not depend on a terminator being found.
    return WideString(units.data(), static_cast<std::uint32_t>(units.size()));
}

TEST(Serialize, WideStringIsACountAndUtf8) {
    struct Case {
        std::u16string text;
        const char* image;
    } cases[] = {
        {u"", "00 00 00 00"},
        {u"\u00E9", "02 00 00 00 C3 A9"},
        {u"a\u20AC", "04 00 00 00 61 E2 82 AC"},
        {u"\U0001F600", "06 00 00 00 ED A0 BD ED B8 80"},
    };
    for (const Case& c : cases) {
        const WideString s = Wide(c.text);
        // The size includes the four bytes of the count, so it can be used directly to allocate
        // the buffer.
        const std::uint32_t size = GetSerializedSize(s);
        Bytes out(size);
        std::uint8_t* cursor = out.data();
        Serialize(s, cursor, out.data() + out.size());
        EXPECT_EQ(c.image, Hex(out));
        EXPECT_EQ(out.data() + size, cursor);

        // The target starts out longer than any of the texts, so units left over from it would
        // show in the comparison.
        WideString back(u"previous");
        const std::uint8_t* in = out.data();
        Deserialize(back, in, out.data() + out.size());
        EXPECT_EQ(0, back.compare(s)) << c.image;
        // The image has no terminator; reading has to add it.
        EXPECT_EQ(0, back.c_str()[back.size()]) << "terminator";
        EXPECT_EQ(out.data() + size, in);
    }
}

TEST(Serialize, WideStringWriteNeedsItsWholeSize) {
    const WideString s(u"ab\u00E9");
    ASSERT_EQ(8u, GetSerializedSize(s));
    Bytes buffer(8, 0xAA);
    std::uint8_t* cursor = buffer.data();
    // The count alone would fit in seven bytes, so the whole size must be checked before the first
    // byte is written.
    EXPECT_THROW(Serialize(s, cursor, buffer.data() + 7), BufferOverflow);
    EXPECT_EQ(buffer.data(), cursor);
    EXPECT_EQ("AA AA AA AA AA AA AA AA", Hex(buffer)) << "nothing written";

    Serialize(s, cursor, buffer.data() + 8);
    EXPECT_EQ(buffer.data() + 8, cursor);
    EXPECT_EQ("04 00 00 00 61 62 C3 A9", Hex(buffer));
}

// Two kinds of refusal are told apart: too few bytes for the count or for what it promises gives
// DeserializationError, and bytes that are not acceptable UTF-8 give InvalidSequence with the
// decoder's position. The four-byte form is refused because the format uses surrogates. In the
// last row the missing A9 is in the buffer, but a count of 1 puts it out of reach.
TEST(Serialize, RefusedWideStringKeepsTargetAndCursor) {
    struct Case {
        const char* what;
        const char* image;
        const char* file; // of the expected exception; null for DeserializationError
        std::uint32_t line;
    } cases[] = {
        {"count cut short", "02 00 00", nullptr, 0},
        {"count 5, four bytes follow", "05 00 00 00 61 62 63 64", nullptr, 0},
        {"count beyond 32-bit room", "FF FF FF FF 61", nullptr, 0},
        {"overlong C0 80", "02 00 00 00 C0 80", "zu/vor/Utf8ToWide", 62},
        {"four-byte sequence", "04 00 00 00 F0 9F 98 80", "zu/vor/Utf8ToWide", 151},
        {"sequence cut by the count", "01 00 00 00 C3 A9", "zu/vor/Utf8ToWide", 171},
    };
    for (const Case& c : cases) {
        const Bytes in = FromHex(c.image);
        WideString target(u"kept");
        const std::uint8_t* cursor = in.data();
        try {
            Deserialize(target, cursor, in.data() + in.size());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DeserializationError& e) {
            EXPECT_EQ(nullptr, c.file) << c.what;
            EXPECT_EQ(nullptr, e.file) << c.what;
            EXPECT_EQ(0u, e.line) << c.what;
        } catch (const InvalidSequence& e) {
            ASSERT_NE(nullptr, c.file) << c.what;
            EXPECT_STREQ(c.file, e.file) << c.what;
            EXPECT_EQ(c.line, e.line) << c.what;
        }
        EXPECT_EQ(in.data(), cursor) << c.what;
        // Decoding may fail midway, so the old text must survive until the new one is known to be
        // good.
        EXPECT_EQ(0, target.compare(WideString(u"kept"))) << c.what;
    }
}

TEST(Serialize, ReadingIntoAStringReusesItsBlockWhenItCan) {
    // The trailing 99 is not part of the value; a read that ignored the count would take it.
    const Bytes empty = FromHex("00 00 00 00 99");
    WideString s(u"some text");
    const std::uint8_t* cursor = empty.data();
    Deserialize(s, cursor, empty.data() + empty.size());
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(0, s.c_str()[0]);
    EXPECT_EQ(empty.data() + 4, cursor) << "only the count is consumed";

    // Three units into a block of four: kept. Six units into a block of two: exactly six.
    const Bytes abc = FromHex("03 00 00 00 61 62 63");
    WideString four(u"wxyz");
    cursor = abc.data();
    Deserialize(four, cursor, abc.data() + abc.size());
    EXPECT_EQ(0, four.compare(WideString(u"abc")));
    // The size is now 3, yet the capacity is still that of "wxyz": a block that is large enough is
    // not replaced.
    EXPECT_EQ(4u, four.capacity());

    const Bytes six = FromHex("06 00 00 00 61 62 63 64 65 66");
    WideString two(u"xy");
    cursor = six.data();
    Deserialize(two, cursor, six.data() + six.size());
    EXPECT_EQ(0, two.compare(WideString(u"abcdef")));
    EXPECT_EQ(6u, two.capacity());
}

TEST(Serialize, ValuesFollowEachOtherAtTheCursor) {
    Bytes buffer(32, 0);
    std::uint8_t* out = buffer.data();
    // One end serves the whole sequence; each call works out its room from where the cursor then
    // stands.
    const std::uint8_t* const end = buffer.data() + buffer.size();
    Serialize(std::uint16_t(0xBEEF), out, end);
    Serialize(WideString(u"\u00E9t\u00E9"), out, end);
    Serialize(std::int64_t(-3), out, end);
    ASSERT_EQ(2u + 9u + 8u, std::size_t(out - buffer.data()));
    EXPECT_EQ("EF BE 05 00 00 00 C3 A9 74 C3 A9 FD FF FF FF FF FF FF FF",
              Hex(buffer.data(), std::size_t(out - buffer.data())));

    const std::uint8_t* in = buffer.data();
    std::uint16_t a = 0;
    WideString b;
    std::int64_t c = 0;
    // Nothing in the bytes marks a type, so values must be read in the order and with the types
    // used for writing.
    Deserialize(a, in, end);
    Deserialize(b, in, end);
    Deserialize(c, in, end);
    EXPECT_EQ(0xBEEF, a);
    EXPECT_EQ(0, b.compare(WideString(u"\u00E9t\u00E9")));
    EXPECT_EQ(-3, c);
    // Reading stops exactly where writing did, so both directions agree on the size of each value.
    EXPECT_EQ(out, in);
}

} // namespace
