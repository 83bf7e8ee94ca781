/*
 * Converts between bytes and 16-bit units with code page 0, where a byte and a unit of the same
 * value stand for each other. Units above 0xFF have no byte and become a replacement character.
 * The first test follows the values, and the second the calls that answer 0 and set errno.
 */
#include "codePageLib.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(CodePageFunctions, BytesAndUnitsOfTheSameValue) {
    // The zero at index 4 is ordinary data: the length is passed along, so the conversion must not
    // stop there.
    const char bytes[] = {'A', '\xE9', '\x80', '\xFF', '\0', 'z'};
    // A null target with no room asks for the size needed and writes nothing.
    EXPECT_EQ(6, MultiByteToWideChar(0, 0, bytes, 6, nullptr, 0, -1));
    char16_t units[6] = {};
    ASSERT_EQ(6, MultiByteToWideChar(0, 0, bytes, 6, units, 6, -1));
    EXPECT_EQ((std::u16string{u'A', 0xE9, 0x80, 0xFF, 0, u'z'}), std::u16string(units, 6));

    // 0x100 and 0x20AC do not fit a byte. Cutting them to their low bytes would give 0x00 and 0xAC
    // instead of a replacement.
    const char16_t wide[] = {u'A', 0xE9, 0xFF, 0x100, 0x20AC, 0};
    EXPECT_EQ(6, WideCharToMultiByte(0, 0, wide, 6, nullptr, 0, nullptr, nullptr));
    char out[6] = {};
    // Neither of the two possible answers, so a flag that was never written would be noticed.
    std::int32_t replaced = -1;
    ASSERT_EQ(6, WideCharToMultiByte(0, 0, wide, 6, out, 6, nullptr, &replaced));
    EXPECT_EQ((std::string{'A', '\xE9', '\xFF', '?', '?', '\0'}), std::string(out, 6));
    EXPECT_EQ(1, replaced);
    // A replacement of the caller's; nothing replaced is told too.
    ASSERT_EQ(6, WideCharToMultiByte(0, 0, wide, 6, out, 6, "#", &replaced));
    EXPECT_EQ('#', out[3]);
    // The first three units all fit a byte, so the flag must go from the 1 of the call before back
    // to 0.
    ASSERT_EQ(3, WideCharToMultiByte(0, 0, wide, 3, out, 3, "#", &replaced));
    EXPECT_EQ(0, replaced);
}

TEST(CodePageFunctions, RefusedCalls) {
    const char bytes[] = "abc";
    const char16_t units[] = u"abc";
    char16_t w[3];
    char n[3];
    struct {
        const char* what;
        std::int32_t toWide;
        std::int32_t toNarrow;
        int error;
    } const cases[] = {
        {"exactly the room", MultiByteToWideChar(0, 0, bytes, 3, w, 3, -1),
         WideCharToMultiByte(0, 0, units, 3, n, 3, nullptr, nullptr), 0},
        {"one less", MultiByteToWideChar(0, 0, bytes, 3, w, 2, -1),
         WideCharToMultiByte(0, 0, units, 3, n, 2, nullptr, nullptr), ERANGE},
        {"code page 1", MultiByteToWideChar(1, 0, bytes, 3, w, 3, -1),
         WideCharToMultiByte(1, 0, units, 3, n, 3, nullptr, nullptr), EINVAL},
        {"flags", MultiByteToWideChar(0, 1, bytes, 3, w, 3, -1),
         WideCharToMultiByte(0, 1, units, 3, n, 3, nullptr, nullptr), EINVAL},
        {"nothing to convert", MultiByteToWideChar(0, 0, bytes, 0, w, 3, -1),
         WideCharToMultiByte(0, 0, units, 0, n, 3, nullptr, nullptr), EINVAL},
        {"null target with room", MultiByteToWideChar(0, 0, bytes, 3, nullptr, 3, -1),
         WideCharToMultiByte(0, 0, units, 3, nullptr, 3, nullptr, nullptr), EINVAL},
        {"null source", MultiByteToWideChar(0, 0, nullptr, 3, w, 3, -1),
         WideCharToMultiByte(0, 0, nullptr, 3, n, 3, nullptr, nullptr), EINVAL},
    };
    // errno is checked per call below; the table only records the answers.
    for (const auto& c : cases) {
        // The error column only separates success from refusal here: 3 characters converted when
        // it is 0, otherwise the answer 0.
        const std::int32_t expected = c.error == 0 ? 3 : 0;
        EXPECT_EQ(expected, c.toWide) << c.what;
        EXPECT_EQ(expected, c.toNarrow) << c.what;
    }
    // Cleared first, so that the value read afterwards comes from this call and not from an
    // earlier one.
    errno = 0;
    EXPECT_EQ(0, MultiByteToWideChar(0, 0, bytes, 3, w, 2, -1));
    EXPECT_EQ(ERANGE, errno);
    errno = 0;
    EXPECT_EQ(0, WideCharToMultiByte(7, 0, units, 3, n, 3, nullptr, nullptr));
    EXPECT_EQ(EINVAL, errno);
    // The source is a counted range only.
    errno = 0;
    EXPECT_EQ(0, MultiByteToWideChar(0, 0, bytes, 3, w, 3, 0));
    EXPECT_EQ(EINVAL, errno);
}

} // namespace
