/*
 * Pins the counter and the wall clock through the test hooks and checks that the public calls
 * answer the pinned values. The fixture resets the service after a case, so a pinned clock does
 * not leak into the next.
 */
#include "zuTimeService.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

namespace {

class TimeService : public ::testing::Test {
protected:
    void TearDown() override { zuTimeServiceTest::reset(); }
};

TEST_F(TimeService, CounterIsMonotonicAndPinnable) {
    EXPECT_GT(zuTimestampFreq(), 1u);
    std::uint64_t a = zuTimestamp64();
    std::uint64_t b = zuTimestamp64();
    EXPECT_LE(a, b);
    zuTimeServiceTest::setCounter(12345);
    EXPECT_EQ(12345u, zuTimestamp64());
    zuTimeServiceTest::advanceCounter(zuTimestampFreq());
    EXPECT_EQ(12345u + zuTimestampFreq(), zuTimestamp64());
}

TEST_F(TimeService, WallClockIsPinnable) {
    // 0x80000000 is one above the largest signed 32-bit number, so seconds cut to 32 bits would
    // come back negative.
    zuTimeServiceTest::setWallClock(0x80000000LL, 500000000);
    timespec ts{};
    ASSERT_EQ(0, zuClockGetTime(CLOCK_REALTIME, &ts));
    EXPECT_EQ(0x80000000LL, static_cast<std::int64_t>(ts.tv_sec));
    EXPECT_EQ(500000000, ts.tv_nsec);
    zuTimeServiceTest::releaseWallClock();
    ASSERT_EQ(0, zuClockGetTime(CLOCK_REALTIME, &ts));
    EXPECT_GT(static_cast<std::int64_t>(ts.tv_sec), 1700000000LL);
}

TEST_F(TimeService, ResynchronisationsAreCountedWithTheirChange) {
    std::uint32_t before = GetResynchFromTimeService();
    zuTimeServiceTest::resynchronise(-36000000000LL);
    // How far the count moves is left open; it must differ.
    EXPECT_NE(before, GetResynchFromTimeService());
    EXPECT_EQ(-36000000000LL, GetResynchChange());
}

} // namespace
