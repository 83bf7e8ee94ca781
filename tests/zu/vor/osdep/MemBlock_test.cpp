/*
 * Checks a block of bytes that can be resized, whose new bytes are zero and which stays as it was
 * when memory runs out. The caller holds the MemBlock, which is set up by MemBlockInit, changed by
 * MemBlockResize and emptied by MemBlockFree.
 */
#include "zu/vor/osdep/MemBlock.h"

#include "zu/vor/osdep/IniMemoryTest.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zu::vor::osdep;

namespace {

bool AllZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(MemBlock, ResizingKeepsTheContentsAndZeroFillsEveryNewByte) {
    MemBlock block;
    ASSERT_EQ(0, MemBlockInit(&block, 16));
    ASSERT_EQ(16u, block.size);
    EXPECT_TRUE(AllZero(block.data, 16));
    // Bytes 4 to 15 are cut off while they hold 'x', so any that come back unchanged after the
    // growth would show up as not zero.
    std::memset(block.data, 'x', 16);

    // Shrink, then grow again: the bytes that come back must not be the old ones.
    ASSERT_EQ(0, MemBlockResize(&block, 4));
    ASSERT_EQ(0, MemBlockResize(&block, 4096));
    EXPECT_EQ(0, std::memcmp(block.data, "xxxx", 4));
    EXPECT_TRUE(AllZero(block.data + 4, 4096 - 4));

    char* before = block.data;
    ASSERT_EQ(0, MemBlockResize(&block, 4096));
    EXPECT_EQ(before, block.data) << "resizing to the same size does nothing";

    MemBlockFree(&block);
    EXPECT_EQ(nullptr, block.data);
    EXPECT_EQ(0u, block.size);
}

TEST(MemBlock, AFailedResizeLeavesTheBlockAsItWas) {
    MemBlock block;
    ASSERT_EQ(0, MemBlockInit(&block, 8));
    // The eighth byte is the terminator of the literal, which lets the block be compared as text
    // below.
    std::memcpy(block.data, "abcdefg", 8);
    IniMemFailAllocation(1);
    EXPECT_EQ(-12, MemBlockResize(&block, 1 << 20));
    IniMemFailAllocation(0);
    EXPECT_EQ(8u, block.size);
    EXPECT_STREQ("abcdefg", block.data);
    MemBlockFree(&block);

    IniMemFailAllocation(1);
    EXPECT_EQ(-12, MemBlockInit(&block, 8));
    IniMemFailAllocation(0);
    EXPECT_EQ(nullptr, block.data);
    EXPECT_EQ(0u, block.size);
}

} // namespace
