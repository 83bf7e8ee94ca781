/*
 * Pins the text form, byte form and ordering of Guid. Text goes through Wide into the parsing
 * constructor, and ParseFailure turns a refusal into its line number so that good and bad texts
 * fit one table. Serialize and Deserialize move a cursor by 16 bytes on success and leave cursor
 * and target alone when the room is too small. A default-built Guid holds a fixed non-zero value
 * that counts as null, which several tests use as a recognisable starting state.
 */
#include "zu/vor/Guid.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using zu::vor::AppendChar;
using zu::vor::Deserialize;
using zu::vor::GetSerializedSize;
using zu::vor::Guid;
using zu::vor::Serialize;
using zu::vor::WChar;
using zu::vor::WideString;
using zu::vor::exception::BadGuidString;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;

namespace {

WideString Wide(const std::u16string& s) {
    // The length is passed explicitly so that a zero unit inside the text stays part of it; one of
    // the refused texts depends on that.
    return WideString(s.data(), static_cast<std::uint32_t>(s.size()));
}

// d4 must hold at least 8 bytes, as the loop indexes it without looking at its size.
Guid Make(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::vector<std::uint8_t> d4) {
    Guid g;
    g.Data1 = d1;
    g.Data2 = d2;
    g.Data3 = d3;
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = d4[i];
    }
    return g;
}

// The line of the BadGuidString that parsing throws, 0 when it parses.
std::uint32_t ParseFailure(const std::u16string& text) {
    try {
        // The object is built for its constructor alone, which either parses the whole text or
        // throws.
        Guid g(Wide(text));
        return 0;
    } catch (const BadGuidString& e) {
        EXPECT_STREQ("zu/vor/Guid", e.file);
        EXPECT_EQ(zu::vor::exception::ErrorCode(0x8ABC7032u), e.getErrorCode());
        return e.line;
    }
}

// Guids at namespace scope are built before main, whatever the order of the files.
const Guid s_staticNull;

// Null does not mean zero here: the all-zero Guid is an ordinary value, and isNull is true for the
// fixed default alone.
TEST(Guid, TheNullValue) {
    const Guid null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(s_staticNull.isNull());
    EXPECT_EQ(0x5DCB1616u, null.Data1);
    EXPECT_EQ(null, Guid(Wide(u"{5DCB1616-8ADE-4496-8D70-895D84034A17}")));
    const Guid zero(Wide(u"{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(zero.isNull());
    EXPECT_NE(null, zero);
    Guid almost = null;
    // Flipping one bit in the last byte shows that the comparison runs through to the end of
    // Data4.
    almost.Data4[7] ^= 1;
    EXPECT_FALSE(almost.isNull());
}

// The last two text groups fill Data4 byte by byte in reading order, so BB4D becomes 0xBB, 0x4D,
// while the first three groups are read as numbers.
TEST(Guid, ParsesTheTextFormInEitherCase) {
    const Guid mixed(Wide(u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBE}"));
    EXPECT_EQ(Make(0x001AEE60u, 0x84B6, 0x11D2, {0xBB, 0x4D, 0x00, 0x00, 0xC0, 0xE5, 0x8B, 0xBE}), mixed);
    EXPECT_EQ(mixed, Guid(Wide(u"{001AEE60-84B6-11D2-BB4D-0000C0E58BBE}")));
    EXPECT_EQ(mixed, Guid(Wide(u"{001aee60-84b6-11d2-bb4d-0000c0e58bbe}")));
    EXPECT_EQ(Make(0xFFFFFFFFu, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              Guid(Wide(u"{ffffffff-FFFF-ffff-FFFF-ffffffffffff}")));
}

TEST(Guid, RefusesBadTexts) {
    const std::u16string good = u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBE}";
    struct Case {
        std::u16string text;
        std::uint32_t line;
    } cases[] = {
        {good, 0},
        {u"", 228},
        {good.substr(0, 37), 228},
        {good + u"}", 228},
        {u"001AEE60-84B6-11d2-BB4D-0000C0E58BBE", 228}, // no braces: 36 units
        {u"(001AEE60-84B6-11d2-BB4D-0000C0E58BBE)", 251},
        {u"{001AEE60 84B6-11d2-BB4D-0000C0E58BBE}", 251},
        {u"{001AEE60-84B6-11d2-BB4D 0000C0E58BBE}", 251},
        {u"{001AEE6g-84B6-11d2-BB4D-0000C0E58BBE}", 251},
        {u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBg}", 251},
        {u"{001AEE60-84B6-11d2-BB4D-0000C0E58BBE ", 251},
        {u"{001AEE60-84B6-11d2-BB-4D0000C0E58BBE}", 251}, // hyphen moved
        {u"{001AEE6-084B6-11d2-BB4D-0000C0E58BBE}", 251},
        {u"{001AEE60--84B6-11d2-BB4D-0000C0E58BB}", 251},
        {u"{0x1AEE60-84B6-11d2-BB4D-0000C0E58BBE}", 251},
        {u"{ 01AEE60-84B6-11d2-BB4D-0000C0E58BBE}", 251},
        {u"{001AEE60-84B6-11d2-BB4D-0000C0E58BB\u0142}", 251}, // low byte 'B'
        {std::u16string(u"{001AEE60-84B6-11d2-BB4D-0000C0E5\0BBE}", 38), 251},
    };
    for (const Case& c : cases) {
        // Narrowing the units to char serves only the failure message, where an altered character
        // does no harm.
        EXPECT_EQ(c.line, ParseFailure(c.text)) << std::string(c.text.begin(), c.text.end());
    }
}

// Data1, Data2 and Data3 are written little-endian and Data4 as it stands, so 0x5DCB1616 becomes
// 16 16 CB 5D, followed by DE 8A for 0x8ADE.
TEST(Guid, SerialisedBytes) {
    std::uint8_t buffer[20];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::uint8_t* cursor = buffer;
    const Guid null;
    EXPECT_EQ(16u, GetSerializedSize(null));
    // The end leaves exactly 16 bytes, the least that may succeed; the four EE bytes behind it
    // must come through unchanged.
    Serialize(null, cursor, buffer + 16);
    EXPECT_EQ(buffer + 16, cursor);
    const std::uint8_t expected[20] = {0x16, 0x16, 0xCB, 0x5D, 0xDE, 0x8A, 0x96, 0x44, 0x8D, 0x70,
                                       0x89, 0x5D, 0x84, 0x03, 0x4A, 0x17, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(expected, buffer, sizeof buffer));

    const std::uint8_t* in = buffer;
    // The target starts as zeros because a default Guid already equals the expected result and
    // would hide a Deserialize that does nothing.
    Guid back = Make(0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0});
    Deserialize(back, in, buffer + sizeof buffer);
    EXPECT_EQ(buffer + 16, in);
    EXPECT_EQ(null, back);

    // With all 16 bytes different, any swapped byte or field shows up in the image.
    const Guid parsed(Wide(u"{01020304-0506-0708-090A-0B0C0D0E0F10}"));
    cursor = buffer;
    Serialize(parsed, cursor, buffer + sizeof buffer);
    const std::uint8_t image[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(0, std::memcmp(image, buffer, 16));
}

TEST(Guid, TooLittleRoomChangesNothing) {
    const Guid g(Wide(u"{01020304-0506-0708-090A-0B0C0D0E0F10}"));
    std::uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::uint8_t* cursor = buffer;
    try {
        Serialize(g, cursor, buffer + 15);
        ADD_FAILURE() << "15 bytes of room";
    } catch (const BufferOverflow& e) {
        // Unlike the parsing errors, these exceptions carry no file and a line of 0.
        EXPECT_EQ(nullptr, e.file);
        EXPECT_EQ(0u, e.line);
    }
    EXPECT_EQ(buffer, cursor);
    for (std::uint8_t b : buffer) {
        EXPECT_EQ(0xEE, b);
    }
    // The cursor lies one byte past the end, so the remaining room is -1. Taken as an unsigned
    // number that would look huge, and the check must still refuse it.
    std::uint8_t* beyond = buffer + 16;
    EXPECT_THROW(Serialize(g, beyond, buffer + 15), BufferOverflow);
    EXPECT_EQ(buffer + 16, beyond);

    Guid target;
    const std::uint8_t* in = buffer;
    try {
        Deserialize(target, in, buffer + 15);
        ADD_FAILURE() << "15 bytes left";
    } catch (const DeserializationError& e) {
        EXPECT_EQ(nullptr, e.file);
        EXPECT_EQ(0u, e.line);
    }
    EXPECT_EQ(buffer, in);
    // The buffer holds only EE bytes, so even a partly read target would no longer be null.
    EXPECT_TRUE(target.isNull());
}

TEST(Guid, OrdersFieldByFieldAsNumbers) {
    const std::vector<std::uint8_t> zeros = {0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // In most rows the fields after the deciding one point the other way, so a comparison that
    // fails to stop at the first difference gives the wrong answer.
    struct Case {
        const char* what;
        Guid lower;
        Guid higher;
    } cases[] = {
        {"Data1 decides over everything else", Make(1, 0xFFFF, 0xFFFF, ones), Make(2, 0, 0, zeros)},
        // In little-endian memory 0x100 starts 00 01 and 0x1 starts 01 00: a byte-wise
        // comparison of the host image would order these the other way round.
        {"Data1 by value, not by its bytes", Make(0x1, 0, 0, zeros), Make(0x100, 0, 0, zeros)},
        {"Data1 high byte", Make(0x00FFFFFF, 0, 0, zeros), Make(0x01000000, 0, 0, zeros)},
        {"Data2 when Data1 is equal", Make(7, 0x0001, 0xFFFF, ones), Make(7, 0x0100, 0, zeros)},
        {"Data3 after Data2", Make(7, 5, 0x00FF, ones), Make(7, 5, 0x0100, zeros)},
        {"Data4 from its first byte", Make(7, 5, 3, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         Make(7, 5, 3, {2, 0, 0, 0, 0, 0, 0, 0})},
        {"Data4 last byte", Make(7, 5, 3, {1, 2, 3, 4, 5, 6, 7, 8}), Make(7, 5, 3, {1, 2, 3, 4, 5, 6, 7, 9})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.lower < c.higher) << c.what;
        EXPECT_FALSE(c.higher < c.lower) << c.what;
        EXPECT_NE(c.lower, c.higher) << c.what;
        // A value must not be less than itself, which std::set requires of its ordering in order
        // to recognise duplicates.
        EXPECT_FALSE(c.lower < c.lower) << c.what;
    }

    // As a key: the order of the parsed texts is the order of their digits.
    const std::set<Guid> keys = {Guid(Wide(u"{00000100-0000-0000-0000-000000000000}")),
                                 Guid(Wide(u"{00000001-0000-0000-0000-000000000001}")),
                                 Guid(Wide(u"{00000001-0000-0000-0000-000000000000}")),
                                 Guid(Wide(u"{00000001-0000-0000-0000-000000000000}"))};
    // Four keys go in and two of them are equal, which leaves three.
    ASSERT_EQ(3u, keys.size());
    auto it = keys.begin();
    EXPECT_EQ(0x1u, it->Data1);
    EXPECT_EQ(0x0, it->Data4[7]);
    ++it;
    EXPECT_EQ(0x1, it->Data4[7]);
    ++it;
    EXPECT_EQ(0x100u, it->Data1);
}

TEST(Guid, AppendCharWritesTwoUpperCaseDigits) {
    WideString text(u"x");
    // 0x00 and 0x0A check that the leading zero is kept, and the x shows that the digits are added
    // behind existing text.
    for (unsigned char b : {0x00, 0x0A, 0xF0, 0x9B, 0xFF}) {
        AppendChar(text, b);
    }
    EXPECT_EQ(std::u16string(u"x000AF09BFF"), std::u16string(text.c_str(), text.size()));
}

} // namespace
