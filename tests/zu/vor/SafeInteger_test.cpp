/*
 * Checks 32-bit arithmetic that reports overflow, conversions that report a lost value, and the
 * basic contract of the allocator. Most cases are lambdas in a table, run through ThrownLine,
 * which turns an OutOfRange into the line number it carries and a normal return into 0. The tables
 * therefore pin which check fired, and moving those checks within their sources changes the
 * expected numbers.
 */
#include "zu/vor/DLLAlloced.h"
#include "zu/vor/NumericCast.h"
#include "zu/vor/SafeInteger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

using zu::vor::NumericCast;
using zu::vor::SafeInteger;
using zu::vor::exception::OutOfRange;

namespace {

// The line of the OutOfRange that f throws, or 0 when it throws nothing.
std::uint32_t ThrownLine(const std::function<void()>& f, const char* expectedFile) {
    // Other exception types pass through and fail the test instead of being mistaken for a line.
    try {
        f();
    } catch (const OutOfRange& e) {
        EXPECT_STREQ(expectedFile, e.file);
        return e.line;
    }
    return 0;
}

const char* const kSafe = "zu/vor/SafeInteger";
const char* const kCast = "zu/vor/NumericCast";

// Cases sit in pairs around the limit: 2^30 * 4 is 2^32 and throws, (2^30 - 1) * 4 is 0xFFFFFFFC
// and fits. In the growth rows the sum goes on from the left operand of the overflowed product:
// 2^31 * 2 + 1 gives 2^31 + 1, and not 1 as a wrapped product would.
TEST(SafeInteger, BoundariesReportTheLineOfTheirCheck) {
    struct Case {
        const char* what;
        std::function<void()> f;
        std::uint32_t line;
    } cases[] = {
        {"0xFFFFFFFF + 1", [] { (SafeInteger(0xFFFFFFFFu) + 1u).value(); }, 125},
        {"0xFFFFFFFE + 1", [] { EXPECT_EQ(0xFFFFFFFFu, (SafeInteger(0xFFFFFFFEu) + 1u).value()); }, 0},
        {"2^30 elements of 4 bytes", [] { (SafeInteger(1u << 30) * SafeInteger(4u)).value(); }, 163},
        {"2^30-1 elements of 4 bytes",
         [] { EXPECT_EQ(0xFFFFFFFCu, (SafeInteger((1u << 30) - 1) * SafeInteger(4u)).value()); }, 0},
        {"2^31 two-byte units", [] { (SafeInteger(1u << 31) * 2u).value(); }, 194},
        {"0x7FFFFFFF two-byte units", [] { EXPECT_EQ(0xFFFFFFFEu, (SafeInteger(0x7FFFFFFFu) * 2u).value()); },
         0},
        // Vector growth: doubled unchecked, then one more, checked.
        {"capacity 2^31 grows by one",
         [] { EXPECT_EQ((1u << 31) + 1, (SafeInteger(1u << 31) * 2u + SafeInteger(1u)).value()); }, 0},
        {"capacity 0xFFFFFFFF", [] { (SafeInteger(0xFFFFFFFFu) * 2u + SafeInteger(1u)).value(); }, 125},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, ThrownLine(c.f, kSafe)) << c.what;
    }
}

TEST(SafeInteger, FailedPlusEqualsLeavesTheOperandUnchanged) {
    // Adding 0x10 makes 2^32, one too many; adding 0xF afterwards reaches exactly 0xFFFFFFFF,
    // which works only if the failed attempt changed nothing.
    SafeInteger s(0xFFFFFFF0u);
    EXPECT_THROW(s += SafeInteger(0x10u), OutOfRange);
    EXPECT_EQ(0xFFFFFFF0u, s.value());
    s += 0xFu;
    EXPECT_EQ(0xFFFFFFFFu, s.value());
}

TEST(SafeInteger, MarkedProductThrowsOnlyWhenRead) {
    // The product would be 2^33. Making and copying it is allowed; the error surfaces in value().
    SafeInteger marked = SafeInteger(0x80000000u) * 4u;
    EXPECT_TRUE(marked.overflowed());
    EXPECT_THROW(marked.value(), OutOfRange);
}

// The line tells the kind of loss: 67 for a wider source above the target's range, 92 for a value
// below it, 112 for an unsigned value too large for the signed type of the same width.
TEST(NumericCast, BoundariesReportTheLineOfTheirCheck) {
    struct Case {
        const char* what;
        std::function<void()> f;
        std::uint32_t line;
    } cases[] = {
        {"-1 to uint32", [] { NumericCast<std::uint32_t>(-1); }, 92},
        {"2^32 (int64) to uint32", [] { NumericCast<std::uint32_t>(std::int64_t(1) << 32); }, 67},
        {"0xFFFFFFFF (int64) to uint32",
         [] { EXPECT_EQ(0xFFFFFFFFu, NumericCast<std::uint32_t>(std::int64_t(0xFFFFFFFF))); }, 0},
        {"2^31 (uint32) to int32", [] { NumericCast<std::int32_t>(std::uint32_t(1) << 31); }, 112},
        {"0x7FFFFFFF (uint32) to int32",
         [] { EXPECT_EQ(0x7FFFFFFF, NumericCast<std::int32_t>(std::uint32_t(0x7FFFFFFF))); }, 0},
        {"2^40 (int64) to int32", [] { NumericCast<std::int32_t>(std::int64_t(1) << 40); }, 67},
        {"-2^40 (int64) to int32", [] { NumericCast<std::int32_t>(-(std::int64_t(1) << 40)); }, 92},
        {"-5 (int64) to int32", [] { EXPECT_EQ(-5, NumericCast<std::int32_t>(std::int64_t(-5))); }, 0},
        {"2^32 (uint64) to uint32", [] { NumericCast<std::uint32_t>(std::uint64_t(1) << 32); }, 67},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, ThrownLine(c.f, kCast)) << c.what;
    }
}

TEST(DLLAlloced, AllocatorContract) {
    zu::vor::DLLAlloced::deallocate(nullptr);
    void* p = zu::vor::DLLAlloced::allocate(16);
    ASSERT_NE(nullptr, p);
    std::memset(p, 0xAB, 16);
    p = zu::vor::DLLAlloced::reallocate(p, 64);
    ASSERT_NE(nullptr, p);
    // Byte 15 is the last of the old block, so growing must have carried over the full 16 bytes.
    EXPECT_EQ(0xAB, static_cast<unsigned char*>(p)[15]);
    // The result is not looked at, and p is not used again after this call.
    EXPECT_NO_THROW(zu::vor::DLLAlloced::reallocate(p, 0));
}

} // namespace
