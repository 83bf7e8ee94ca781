/*
 * Checks that wide text survives the trip to bytes and back, and that ranges which do not fit are
 * refused. The writer takes a cursor and an end pointer and moves the cursor past what it wrote;
 * the reader takes a begin and an end and fills a string. On a refusal the cursor, the buffer and
 * the target string must be as they were.
 */
#include "zu/vor/osdep/SerializeUtf16.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using zu::vor::WideString;
using zu::vor::exception::BufferOverflow;
using zu::vor::exception::DeserializationError;
using zu::vor::osdep::DeserializeUtf16;
using zu::vor::osdep::SerializeUtf16;

namespace {

TEST(SerializeUtf16, WritesEachUnitLowByteFirst) {
    struct Case {
        WideString text;
        std::vector<std::uint8_t> bytes;
    };
    // The third case gives 0x20AC as AC 20, and the surrogate pair as two separate units, D83D and
    // DE00, each in its own byte order.
    const Case cases[] = {
        {u"", {}},
        {u"A", {0x41, 0x00}},
        {u"\u20AC\xD83D\xDE00", {0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const Case& c : cases) {
        // Exactly the room needed, with a guard byte behind it.
        std::vector<std::uint8_t> buffer(c.bytes.size() + 1, 0xEE);
        std::uint8_t* out = buffer.data();
        SerializeUtf16(c.text, out, buffer.data() + c.bytes.size());
        EXPECT_EQ(buffer.data() + c.bytes.size(), out);
        EXPECT_EQ(c.bytes, std::vector<std::uint8_t>(buffer.begin(), buffer.end() - 1));
        EXPECT_EQ(0xEE, buffer.back());

        // Starts non-empty so that reading has to replace the old text, also when the result is
        // empty.
        WideString back(u"old");
        DeserializeUtf16(back, c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_EQ(0, back.compare(c.text));
    }
}

TEST(SerializeUtf16, TooLittleRoomWritesNothing) {
    std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    std::uint8_t* out = buffer;
    // "AB" needs 4 bytes and 3 are there. The first unit would fit, so untouched guard bytes prove
    // that the room is checked for the whole text beforehand.
    EXPECT_THROW(SerializeUtf16(WideString(u"AB"), out, buffer + 3), BufferOverflow);
    EXPECT_EQ(buffer, out);
    for (std::uint8_t b : buffer) {
        EXPECT_EQ(0xEE, b);
    }
    // A cursor behind the end has no room, even for nothing.
    out = buffer + 2;
    EXPECT_THROW(SerializeUtf16(WideString(u""), out, buffer + 1), BufferOverflow);
    EXPECT_EQ(buffer + 2, out);
    try {
        SerializeUtf16(WideString(u"A"), out, buffer + 1);
    } catch (const BufferOverflow& e) {
        EXPECT_EQ(nullptr, e.file);
        EXPECT_EQ(0u, e.line);
    }
}

TEST(DeserializeUtf16, OddLastByteIsNotAUnit) {
    const std::uint8_t bytes[] = {0x41, 0x00, 0x42};
    WideString text;
    DeserializeUtf16(text, bytes, bytes + 3);
    EXPECT_EQ(0, text.compare(WideString(u"A")));
    DeserializeUtf16(text, bytes, bytes + 1);
    EXPECT_TRUE(text.empty());
}

TEST(DeserializeUtf16, ReversedRangeIsRefused) {
    const std::uint8_t bytes[] = {0x41, 0x00, 0x42, 0x00};
    WideString text(u"kept");
    try {
        // The end lies 4 bytes before the beginning.
        DeserializeUtf16(text, bytes + 4, bytes);
        ADD_FAILURE() << "accepted";
    } catch (const DeserializationError& e) {
        EXPECT_STREQ("zu/vor/osdep/SerializeUtf16", e.file);
        EXPECT_EQ(89u, e.line);
    }
    EXPECT_EQ(0, text.compare(WideString(u"kept")));
}

} // namespace
