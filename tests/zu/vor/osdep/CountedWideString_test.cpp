/*
 * Checks that AllocCountedWideString copies a zero-terminated text into a new block holding a
 * 32-bit count, the units and a zero unit, and returns a pointer to the units. CountOf and Release
 * step back from there by the header size to reach the count and the block's start.
 */
#include "zu/vor/osdep/CountedWideString.h"

#include "zu/vor/DLLAlloced.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using zu::vor::DLLAlloced;
using zu::vor::WChar;
using zu::vor::osdep::AllocCountedWideString;
using zu::vor::osdep::k_CountedWideStringHeader;

namespace {

std::uint32_t CountOf(const WChar* units) {
    std::uint32_t n;
    std::memcpy(&n, reinterpret_cast<const std::uint8_t*>(units) - k_CountedWideStringHeader, sizeof n);
    return n;
}

void Release(WChar* units) {
    // Deallocation needs the address of the block, not the units pointer handed out.
    DLLAlloced::deallocate(reinterpret_cast<std::uint8_t*>(units) - k_CountedWideStringHeader);
}

TEST(AllocCountedWideString, NullGivesNull) {
    EXPECT_EQ(nullptr, AllocCountedWideString(nullptr));
}

TEST(AllocCountedWideString, CountUnitsAndTerminator) {
    struct Case {
        const WChar* text;
        std::uint32_t count;
    };
    // The block is exactly 4 + 2 × (n + 1) bytes: the sanitizer build catches a write beyond.
    const WChar embedded[] = {u'a', u'b', 0, u'c', 0};
    // Counts are in 16-bit units: "Folder " has 7, two single units and a surrogate pair add 4,
    // giving 11.
    const Case cases[] = {
        {u"", 0},
        {u"A", 1},
        {u"Folder \u00E9\u20AC\xD83D\xDE00", 11},
        {embedded, 2}, // stops at the first zero unit
    };
    for (const Case& c : cases) {
        WChar* units = AllocCountedWideString(c.text);
        ASSERT_NE(nullptr, units);
        EXPECT_NE(c.text, units);
        EXPECT_EQ(c.count, CountOf(units));
        EXPECT_EQ(0, std::memcmp(c.text, units, c.count * sizeof(WChar)));
        EXPECT_EQ(0, units[c.count]);
        Release(units);
    }
}

} // namespace
