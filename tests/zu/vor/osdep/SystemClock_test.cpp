/*
 * Sets the wall clock and the tick counter through the time service's test hooks and checks the
 * times computed from them. Wall clock results are compared word by word as fixed-point values.
 * Scaled counts are compared with a slow long division that serves as the reference.
 */
#include "zu/vor/osdep/SystemClock.h"

#include "zuTimeService.h"
#include "zuTimeServiceTest.h"

#include "support/FixedPointWords.h"

#include <gtest/gtest.h>

using testsupport::Words;
using testsupport::WordsOf;
using zu::vor::AbsTime;
using zu::vor::osdep::CallQPC;
using zu::vor::osdep::CurrentSystemTime;

namespace {

class SystemClock : public ::testing::Test {
protected:
    // The faked clock is shared by the tests, so it is reset after each one.
    void TearDown() override { zuTimeServiceTest::reset(); }
};

TEST_F(SystemClock, WallClockIsCountedFrom1904) {
    // Half a second is 0x80000000 in a fraction counted in 2^-32 seconds. The 2082844800 seconds
    // are the 24107 days from 1904 to 1970, times 86400.
    zuTimeServiceTest::setWallClock(0, 500000000);
    EXPECT_EQ((Words{0, 2082844800u, 0x80000000u, 0}), WordsOf(CurrentSystemTime()));

    // Past 2038-01-19 the seconds keep counting up instead of turning negative.
    zuTimeServiceTest::setWallClock(0x80000000LL, 0);
    // The sum is 4230328448, which still fits in an unsigned 32-bit word.
    EXPECT_EQ((Words{0, 0x80000000u + 2082844800u, 0, 0}), WordsOf(CurrentSystemTime()));
}

// floor(a * m / f) by shift-and-subtract over the 96-bit product, bit by bit.
std::uint64_t LongHand(std::uint64_t a, std::uint32_t m, std::uint64_t f) {
    // 96-bit product as three 32-bit words, most significant first.
    std::uint64_t p0 = (a & 0xFFFFFFFFu) * m;
    // Cannot overflow: even the largest 32-bit factors plus the carry stay below 2^64.
    std::uint64_t p1 = (a >> 32) * m + (p0 >> 32);
    std::uint32_t words[3] = {static_cast<std::uint32_t>(p1 >> 32), static_cast<std::uint32_t>(p1),
                              static_cast<std::uint32_t>(p0)};
    std::uint64_t remainder = 0;
    std::uint64_t quotient = 0;
    for (int bit = 95; bit >= 0; --bit) {
        std::uint32_t b = (words[2 - bit / 32] >> (bit % 32)) & 1u;
        // remainder < f < 2^32, so the shift cannot lose bits.
        remainder = (remainder << 1) | b;
        // A quotient wider than 64 bits loses its upper bits here, so the reference is the result
        // modulo 2^64. This can happen with f = 1 and a large count.
        quotient <<= 1;
        if (remainder >= f) {
            remainder -= f;
            quotient |= 1;
        }
    }
    return quotient;
}

TEST_F(SystemClock, ScaledCountsMatchLongDivision) {
    const std::uint64_t freqs[] = {1, 3, 25000000, 33333333, 0xFFFFFFFFu};
    const std::uint32_t multipliers[] = {1, 1000, 1000000, 10000000};
    // A fixed seed gives the same counts on each run, so a failure can be repeated.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t f : freqs) {
        for (std::uint32_t m : multipliers) {
            for (int i = 0; i < 200; ++i) {
                x = x * 6364136223846793005ull + 1442695040888963407ull;
                // Every third count uses all 64 bits. The others are shifted by up to 39 bits,
                // which mixes in small values: i = 38 leaves 26 bits.
                std::uint64_t counts = (i % 3 == 0) ? x : (x >> (i % 40));
                EXPECT_EQ(LongHand(counts, m, f), CallQPC::ScaleCounts(counts, m, f))
                    << counts << " * " << m << " / " << f;
            }
        }
    }
}

TEST_F(SystemClock, OneSecondOfCounts) {
    CallQPC qpc;
    // As many counts as the frequency make exactly one second.
    zuTimeServiceTest::setCounter(zuTimestampFreq());
    EXPECT_EQ(1000u, qpc.getTime(CallQPC::k_MILLI));
    EXPECT_EQ(1000000u, qpc.getTime(CallQPC::k_MICRO));
    // A product above 2^64 is still divided exactly.
    zuTimeServiceTest::setCounter(0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(LongHand(0xFFFFFFFFFFFFFFFFull, 1000000, zuTimestampFreq()), qpc.getTime(CallQPC::k_MICRO));
}

} // namespace
