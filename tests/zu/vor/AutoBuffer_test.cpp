#include "zu/vor/AutoBuffer.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using zu::vor::AutoBuffer;
using zu::vor::exception::OutOfRange;

namespace {

// Appends text the way the writers do: grow, then fill from the old size.
void Append(AutoBuffer& b, const std::string& text) {
    const std::uint32_t at = b.size();
    b.grow(static_cast<std::uint32_t>(text.size()));
    if (!text.empty()) {
        std::memcpy(b.data() + at, text.data(), text.size());
    }
}

std::string Content(const AutoBuffer& b) {
    return b.size() == 0 ? std::string() : std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(AutoBuffer, GrowsToExactlyWhatIsAsked) {
    AutoBuffer b;
    EXPECT_EQ(0u, b.size());
    EXPECT_EQ(nullptr, b.data());
    b.grow(0);
    EXPECT_EQ(0u, b.size());
    EXPECT_EQ(0u, b.capacity());

    Append(b, "abcde");
    EXPECT_EQ(5u, b.capacity());
    Append(b, "fgh");
    EXPECT_EQ(8u, b.capacity());
    EXPECT_EQ("abcdefgh", Content(b));

    // Shrinking keeps the allocation, so growing back into it does not reallocate.
    b.shrink(4);
    EXPECT_EQ("abcd", Content(b));
    EXPECT_EQ(8u, b.capacity());
    const std::uint8_t* block = b.data();
    Append(b, "WXYZ");
    EXPECT_EQ(block, b.data());
    EXPECT_EQ(8u, b.capacity());
    EXPECT_EQ("abcdWXYZ", Content(b));
    b.shrink(8);
    EXPECT_EQ(0u, b.size());
    EXPECT_EQ(8u, b.capacity());
}

TEST(AutoBuffer, SizeBeyond32BitsIsRefusedUnchanged) {
    AutoBuffer b;
    Append(b, "abcde");
    const std::uint8_t* block = b.data();
    try {
        b.grow(0xFFFFFFFBu);
        FAIL() << "size past 0xFFFFFFFF taken";
    } catch (const OutOfRange& e) {
        EXPECT_STREQ("zu/vor/SafeInteger", e.file);
        EXPECT_EQ(125u, e.line);
    }
    EXPECT_EQ("abcde", Content(b));
    EXPECT_EQ(5u, b.capacity());
    EXPECT_EQ(block, b.data());

    // Refused before a shared block is copied.
    AutoBuffer sharer(b);
    EXPECT_THROW(sharer.grow(0xFFFFFFFFu), OutOfRange);
    EXPECT_EQ(block, sharer.data());
}

TEST(AutoBuffer, SharersGetAPrivateCopyWhenTheyChange) {
    AutoBuffer a;
    Append(a, "abcd");
    a.grow(4);
    a.shrink(4); // capacity 8, used 4

    AutoBuffer b(a);
    EXPECT_EQ(a.data(), b.data()) << "a copy shares the block";

    // b grows: a private copy of the used bytes, capacity the used size, then grown exactly.
    Append(b, "XY");
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ("abcdXY", Content(b));
    EXPECT_EQ(6u, b.capacity());
    EXPECT_EQ("abcd", Content(a));
    EXPECT_EQ(8u, a.capacity());

    // a holds its block alone again: changing it copies nothing.
    const std::uint8_t* block = a.data();
    a.shrink(1);
    EXPECT_EQ(block, a.data());
    EXPECT_EQ(8u, a.capacity());
    EXPECT_EQ("abc", Content(a));

    // Shrinking a shared block copies too, with the capacity of the used bytes.
    AutoBuffer c(a);
    c.shrink(2);
    EXPECT_EQ("a", Content(c));
    EXPECT_EQ(3u, c.capacity());
    EXPECT_EQ("abc", Content(a));
    EXPECT_EQ(block, a.data());
}

TEST(AutoBuffer, ThreeSharersLetGoOneByOne) {
    AutoBuffer a;
    Append(a, "shared");
    AutoBuffer b(a);
    AutoBuffer c;
    c = b;
    const std::uint8_t* block = a.data();

    Append(b, "-b");
    EXPECT_EQ(block, a.data());
    EXPECT_EQ(block, c.data()) << "a and c still share";

    Append(c, "-c");
    EXPECT_NE(block, c.data());
    EXPECT_EQ("shared", Content(a));
    EXPECT_EQ("shared-b", Content(b));
    EXPECT_EQ("shared-c", Content(c));

    // a is alone now.
    Append(a, "!");
    EXPECT_EQ("shared!", Content(a));
    EXPECT_EQ(7u, a.capacity());
}

TEST(AutoBuffer, AssignmentTakesTheNewBlockBeforeReleasingTheOld) {
    AutoBuffer a;
    Append(a, "abc");
    const std::uint8_t* block = a.data();

    AutoBuffer& self = a;
    a = self;
    EXPECT_EQ("abc", Content(a));
    EXPECT_EQ(block, a.data());
    a.shrink(0); // still the only holder: no copy
    EXPECT_EQ(block, a.data());

    // Assigning a sharer of the same block keeps both holders.
    AutoBuffer b(a);
    b = a;
    a.shrink(0);
    EXPECT_NE(block, a.data()) << "b still shares, so a copies";
    EXPECT_EQ(block, b.data());
    EXPECT_EQ("abc", Content(b));

    // The old block of the target is let go; an empty source empties the target.
    AutoBuffer c;
    Append(c, "other");
    c = b;
    EXPECT_EQ(block, c.data());
    c = AutoBuffer();
    EXPECT_EQ(nullptr, c.data());
    EXPECT_EQ(0u, c.size());
    EXPECT_EQ("abc", Content(b));
}

TEST(AutoBuffer, SharersOnSeveralThreadsCountTheBlock) {
    AutoBuffer original;
    Append(original, "counted");
    const std::uint8_t* block = original.data();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&original] {
            for (int i = 0; i < 2000; ++i) {
                AutoBuffer copy(original);
                AutoBuffer other;
                other = copy;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Every copy let go: the original holds the block alone.
    original.shrink(0);
    EXPECT_EQ(block, original.data());
    EXPECT_EQ("counted", Content(original));
}

} // namespace
