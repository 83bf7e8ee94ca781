/*
 * Checks three functions with tables of cases: one rounds a signed 128-bit fixed-point number with
 * 64 fraction bits to a whole number, one counts units in a span of seconds, and one counts units
 * since a chosen epoch. The same mode numbers choose the rounding in all three. Where a status is
 * passed, success leaves it alone and the first error stays. A number is delivered even then,
 * wrapped around if it does not fit.
 */
#include "zu/vor/TimeUnits.h"

#include "support/FixedPointWords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

using nZUSS100::RoundToInteger;
using nZUSS100::TimeToEpochCount;
using nZUSS100::TimeToUnitCount;
using zu::vor::AbsTime;

namespace {

using Fx = nZUSS100::tFixedPoint128<64u, true>;
using testsupport::Words;
using testsupport::WordsOf;

// Reported for an unknown mode, epoch or, when counting from an epoch, unit code. Like kOverflow
// it is negative, which is what marks a status as an error.
const std::int32_t kBad = -50003;
// Reported for a result outside the bounds, past the end of the range, or turned from negative to
// 0 by rounding.
const std::int32_t kOverflow = -50175;

// From here to kSecond the codes rise with the power of ten between the units: kMicro is kNano + 3
// and k100ns is kNano + 2. Minutes, hours and days do not follow that. Codes in the gaps, such as
// 0x36CAD7C1, are unknown and count as seconds.
const std::uint32_t kAtto = 0x36CAD7B7;
const std::uint32_t kFemto = 0x36CAD7BA;
const std::uint32_t kPico = 0x36CAD7BD;
const std::uint32_t kNano = 0x36CAD7C0;
const std::uint32_t k100ns = 0x36CAD7C2;
const std::uint32_t kMicro = 0x36CAD7C3;
const std::uint32_t kMilli = 0x36CAD7C6;
const std::uint32_t kSecond = 0x36CAD7C9;
const std::uint32_t kMinute = 0x36CAD7CB;
const std::uint32_t kHour = 0x36CAD7CD;
const std::uint32_t kDay = 0x36CAD7CF;

const std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
const std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// The words run from most to least significant, so this is 2^-64, the smallest step of the type.
// Added to or taken from a tie, it shows that no fraction bit is ignored.
const Fx kUnit(0, 0u, 0u, 1u);
// 2^63 - 1, the greatest whole number but not the greatest value: the fraction is zero, so adding
// 0.5 still fits.
const Fx kGreatest(0x7FFFFFFF, 0xFFFFFFFFu, 0u, 0u);
const Fx kLeast(std::numeric_limits<std::int32_t>::min(), 0u, 0u, 0u);

struct Rounding {
    const char* what;
    // 1 rounds to nearest with ties to even, 2 toward zero, 3 up and 4 down. Other numbers
    // truncate and report an error.
    std::int32_t mode;
    Fx value;
    Fx expected;
    std::int32_t status;
};

// greatest and least bound the rounded result. The status starts at 0 because the function writes
// it only on an error.
void CheckRounding(const Rounding& c, const Fx& greatest, const Fx& least) {
    // The function rounds in place, so it works on a copy and the table row stays intact.
    Fx v = c.value;
    std::int32_t status = 0;
    RoundToInteger(c.mode, greatest, least, v, status);
    EXPECT_EQ(WordsOf(c.expected), WordsOf(v)) << c.what;
    EXPECT_EQ(c.status, status) << c.what;
}

TEST(RoundToInteger, FourModes) {
    // The ties 2.5 and 3.5 go to the even neighbours 2 and 4; a single step of 2^-64 above 2.5 is
    // enough to give 3.
    const Rounding cases[] = {
        {"nearest 2.5", 1, Fx(2.5), Fx(2), 0},
        {"nearest 3.5", 1, Fx(3.5), Fx(4), 0},
        {"nearest -2.5", 1, Fx(-2.5), Fx(-2), 0},
        {"nearest -3.5", 1, Fx(-3.5), Fx(-4), 0},
        {"nearest 2.5 + unit", 1, Fx(2.5) + kUnit, Fx(3), 0},
        {"nearest 2.5 - unit", 1, Fx(2.5) - kUnit, Fx(2), 0},
        {"nearest -2.5 - unit", 1, Fx(-2.5) - kUnit, Fx(-3), 0},
        {"nearest -2.75", 1, Fx(-2.75), Fx(-3), 0},
        {"nearest 1.5", 1, Fx(1.5), Fx(2), 0},
        {"nearest -0.75", 1, Fx(-0.75), Fx(-1), 0},
        {"nearest of a whole number", 1, Fx(-7), Fx(-7), 0},
        {"toward zero -2.75", 2, Fx(-2.75), Fx(-2), 0},
        {"toward zero 2.75", 2, Fx(2.75), Fx(2), 0},
        {"up 2.25", 3, Fx(2.25), Fx(3), 0},
        {"up -2.25", 3, Fx(-2.25), Fx(-2), 0},
        {"up a unit above 0", 3, kUnit, Fx(1), 0},
        {"up of a whole number", 3, Fx(4), Fx(4), 0},
        {"down 2.25", 4, Fx(2.25), Fx(2), 0},
        {"down -2.25", 4, Fx(-2.25), Fx(-3), 0},
        {"down a unit below 0", 4, Fx(0) - kUnit, Fx(-1), 0},
        {"down of a whole number", 4, Fx(-4), Fx(-4), 0},
        // Between -1 and 0 a result of 0 counts as a change of sign, except toward zero.
        {"nearest -0.25", 1, Fx(-0.25), Fx(0), kOverflow},
        {"nearest -0.5", 1, Fx(-0.5), Fx(0), kOverflow},
        {"up -0.25", 3, Fx(-0.25), Fx(0), kOverflow},
        {"toward zero -0.25", 2, Fx(-0.25), Fx(0), 0},
        {"down -0.25", 4, Fx(-0.25), Fx(-1), 0},
        {"nearest 0.25", 1, Fx(0.25), Fx(0), 0},
        {"unknown mode 5 truncates", 5, Fx(-2.75), Fx(-2), kBad},
        {"unknown mode 0 truncates", 0, Fx(2.75), Fx(2), kBad},
        {"unknown mode and a change of sign: the first error stays", 5, Fx(-0.25), Fx(0), kBad},
    };
    for (const Rounding& c : cases) {
        CheckRounding(c, kGreatest, kLeast);
    }
}

TEST(RoundToInteger, ResultsOutsideTheBoundsOrPastTheEndAreReportedNotClamped) {
    // The bounds of 5 and -5 apply to the result, not the input: 5.4 to nearest gives 5 and
    // passes, while 5.4 upward gives 6, which is reported and still returned.
    const Rounding bounded[] = {
        {"at the greatest", 1, Fx(5.4), Fx(5), 0},
        {"above the greatest", 3, Fx(5.4), Fx(6), kOverflow},
        {"at the least", 1, Fx(-5.4), Fx(-5), 0},
        {"below the least", 4, Fx(-5.4), Fx(-6), kOverflow},
        {"far below, toward zero", 2, Fx(-1e6), Fx(-1000000), kOverflow},
    };
    for (const Rounding& c : bounded) {
        CheckRounding(c, Fx(5), Fx(-5));
    }
    const Fx top = kGreatest + Fx(0.5); // 2^63 - 0.5: the odd 2^63 - 1 rounds up past the end
    // 2^63 does not fit and wraps to -2^63, which is kLeast and so lies within the bounds.
    // Comparing with the bounds alone would miss it; the turned sign gives it away.
    const Rounding ends[] = {
        {"nearest past the top wraps", 1, top, kLeast, kOverflow},
        {"up past the top wraps", 3, kGreatest + Fx(0.25), kLeast, kOverflow},
        {"toward zero at the top", 2, top, kGreatest, 0},
        {"down near the bottom", 4, kLeast + Fx(0.25), kLeast, 0},
        {"nearest near the bottom", 1, kLeast + Fx(0.75), kLeast + Fx(1), 0},
    };
    for (const Rounding& c : ends) {
        CheckRounding(c, kGreatest, kLeast);
    }
}

TEST(RoundToInteger, KeepsAnEarlierStatus) {
    // A negative status is an earlier error and stays. Zero or a positive value survives success
    // but gives way to a new error.
    struct Case {
        const char* what;
        std::int32_t mode;
        Fx value;
        std::int32_t before;
        std::int32_t after;
    } cases[] = {
        {"an earlier error survives a bad mode", 5, Fx(1.5), -7, -7},
        {"an earlier error survives an overflow", 1, Fx(-0.25), -7, -7},
        {"a positive status survives success", 1, Fx(1.5), 3, 3},
        {"a positive status gives way to an error", 9, Fx(1.5), 3, kBad},
    };
    for (const auto& c : cases) {
        Fx v = c.value;
        std::int32_t status = c.before;
        RoundToInteger(c.mode, kGreatest, kLeast, v, status);
        EXPECT_EQ(c.after, status) << c.what;
    }
}

TEST(TimeToUnitCount, CountsEveryUnit) {
    // Values are in seconds, and the mode works on the count, not on the seconds: 129600 s is 1.5
    // days, which gives 2 to nearest and 1 downward, and -90 s is -1.5 minutes, giving -2 or -1.
    // The smallest step times 10^18 is about 0.054, hence 0 to nearest and 1 upward.
    struct Case {
        const char* what;
        Fx value;
        std::uint32_t unit;
        std::int32_t mode;
        // This function takes no status, so a count that does not fit comes back wrapped without
        // notice: 2^54 x 1000 - 2^64 = -432345564227567616.
        std::int64_t count;
    } cases[] = {
        {"1.5 s in 10^-18 s", Fx(1.5), kAtto, 1, 1500000000000000000LL},
        {"1.5 s in 10^-15 s", Fx(1.5), kFemto, 1, 1500000000000000LL},
        {"1.5 s in 10^-12 s", Fx(1.5), kPico, 1, 1500000000000LL},
        {"1.5 s in ns", Fx(1.5), kNano, 1, 1500000000LL},
        {"1.5 s in 100 ns", Fx(1.5), k100ns, 1, 15000000LL},
        {"1.5 s in us", Fx(1.5), kMicro, 1, 1500000LL},
        {"1.5 s in ms", Fx(1.5), kMilli, 1, 1500LL},
        {"1.5 s in s, to even", Fx(1.5), kSecond, 1, 2},
        {"2.5 s in s, to even", Fx(2.5), kSecond, 1, 2},
        {"7200 s in hours", Fx(7200), kHour, 1, 2},
        {"3 days", Fx(259200), kDay, 2, 3},
        {"1.5 days, nearest", Fx(129600), kDay, 1, 2},
        {"1.5 days, down", Fx(129600), kDay, 4, 1},
        {"0.01 s in ms", Fx(0.01), kMilli, 1, 10},
        {"0.01 s in ms, toward zero", Fx(0.01), kMilli, 2, 10},
        // The double nearest 0.01 is a little above it, and the product keeps that exactly.
        {"0.01 s in 10^-18 s", Fx(0.01), kAtto, 1, 10000000000000000LL},
        {"0.01 s in 10^-18 s, up", Fx(0.01), kAtto, 3, 10000000000000001LL},
        {"90 s in minutes, nearest", Fx(90), kMinute, 1, 2},
        {"90 s in minutes, toward zero", Fx(90), kMinute, 2, 1},
        {"-90 s in minutes, nearest", Fx(-90), kMinute, 1, -2},
        {"-90 s in minutes, toward zero", Fx(-90), kMinute, 2, -1},
        {"-90 s in minutes, up", Fx(-90), kMinute, 3, -1},
        {"-90 s in minutes, down", Fx(-90), kMinute, 4, -2},
        {"-1.25 ms in us, nearest", Fx(-0.00125), kMicro, 1, -1250},
        {"a unit in 10^-18 s", kUnit, kAtto, 1, 0},
        {"a unit in 10^-18 s, up", kUnit, kAtto, 3, 1},
        {"greatest whole seconds", kGreatest, kSecond, 1, kInt64Max},
        {"least", kLeast, kSecond, 1, kInt64Min},
        {"least in minutes", kLeast, kMinute, 2, -153722867280912930LL},
        // An unknown code counts seconds.
        {"1 s in code 0x36CAD7C1", Fx(1), 0x36CAD7C1, 1, 1},
        {"1 s in code 0x36CAD7B6", Fx(1), 0x36CAD7B6, 1, 1},
        {"1 s in code 0x36CAD7D0", Fx(1), 0x36CAD7D0, 1, 1},
        {"2.5 s in code 0, to even", Fx(2.5), 0, 1, 2},
        // 2^54 s is 2^54 x 1000 ms, beyond 64 bits: the wrapped count comes back.
        {"2^54 s in ms wraps", Fx(18014398509481984LL), kMilli, 1, -432345564227567616LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.count, TimeToUnitCount(c.value, c.unit, c.mode)) << c.what;
    }
}

TEST(TimeToUnitCount, LeavesTheValueAlone) {
    const Fx v(1.75);
    EXPECT_EQ(1750, TimeToUnitCount(v, kMilli, 1));
    // 1.75 in words: the whole part is 1, and 0.75 x 2^32 is 0xC0000000.
    EXPECT_EQ((Words{0, 1, 0xC0000000, 0}), WordsOf(v));
}

TEST(TimeToEpochCount, CountsFromEachEpoch) {
    // AbsTime counts seconds from the start of 1904, so the value 0 stands for that moment.
    const AbsTime y2024(3786912000u); // 2024-01-01 00:00:00 UTC
    // The epoch shifts the time first, then the unit applies: 3786912000 - 2082844800 = 1704067200
    // s since 1970, times 1000 for ms. Epochs before 1904 add instead, 9561628800 s for 1601. An
    // unknown epoch shifts nothing.
    struct Case {
        const char* what;
        AbsTime time;
        std::uint32_t epoch;
        std::uint32_t unit;
        std::int32_t mode;
        std::int64_t count;
        // Rounding errors show here too: a quarter second before 1970 is -0.25, so nearest gives 0
        // with an overflow and down gives -1 without. AbsTime::max has a fraction of at least a
        // half, which is why nearest counts one more than toward zero.
        std::int32_t status;
    } cases[] = {
        {"1904 in 1970 seconds", AbsTime(0), 1970, kSecond, 1, -2082844800LL, 0},
        {"1904 in 1601 100 ns", AbsTime(0), 1601, k100ns, 1, 95616288000000000LL, 0},
        {"1904 in year-1 seconds", AbsTime(0), 1, kSecond, 1, 60052752000LL, 0},
        {"2024 in 1970 ms", y2024, 1970, kMilli, 1, 1704067200000LL, 0},
        {"2024 in 1601 100 ns", y2024, 1601, k100ns, 1, 133485408000000000LL, 0},
        {"2024 and a half second in 1970 s, to even", y2024 + AbsTime(0.5), 1970, kSecond, 1, 1704067200LL,
         0},
        {"2024 and a half second in 1970 s, up", y2024 + AbsTime(0.5), 1970, kSecond, 3, 1704067201LL, 0},
        {"a quarter second before 1970, nearest", AbsTime(2082844800u) - AbsTime(0.25), 1970, kSecond, 1, 0,
         kOverflow},
        {"a quarter second before 1970, down", AbsTime(2082844800u) - AbsTime(0.25), 1970, kSecond, 4, -1, 0},
        {"unknown epoch counts from 1904", y2024, 2000, kSecond, 1, 3786912000LL, kBad},
        {"epoch 0", AbsTime(5), 0, kSecond, 1, 5, kBad},
        {"unknown unit counts seconds", y2024, 1970, 0x36CAD7C1, 1, 1704067200LL, kBad},
        {"unknown epoch and unit", AbsTime(5), 1900, 0, 1, 5, kBad},
        {"max from 1970 cannot pass the top", AbsTime::max, 1970, kSecond, 2, 9223372034771931007LL, 0},
        {"max from 1970, nearest", AbsTime::max, 1970, kSecond, 1, 9223372034771931008LL, 0},
        // The offset moves the time past an end of the range.
        {"max from year 1 wraps", AbsTime::max, 1, kSecond, 2, kInt64Min + 60052752000LL, kOverflow},
        {"min from 1970 wraps", AbsTime::min, 1970, kSecond, 2, 9223372034771931008LL, kOverflow},
        {"min from 1601 does not", AbsTime::min, 1601, kSecond, 2, kInt64Min + 9561628800LL, 0},
        {"2^54 s in 1970 ms does not fit", AbsTime(18014398509481984LL), 1970, kMilli, 1,
         -432347647072367616LL, kOverflow},
    };
    for (const auto& c : cases) {
        std::int32_t status = 0;
        EXPECT_EQ(c.count, TimeToEpochCount(c.time, c.epoch, c.unit, c.mode, &status)) << c.what;
        EXPECT_EQ(c.status, status) << c.what;
        // A null status is allowed and must not change the count, not even in the rows that report
        // an error.
        EXPECT_EQ(c.count, TimeToEpochCount(c.time, c.epoch, c.unit, c.mode, nullptr))
            << c.what << " (no status)";
    }
}

TEST(TimeToEpochCount, WritesOnlyErrorsAndKeepsTheFirst) {
    const AbsTime t(5);
    // A positive value is not an error, so the successful call below has to leave it at 7.
    std::int32_t status = 7;
    EXPECT_EQ(-2082844795LL, TimeToEpochCount(t, 1970, kSecond, 1, &status));
    EXPECT_EQ(7, status);
    status = -7;
    // Epoch, unit and mode are all unknown here, yet the earlier -7 stays. The count falls back to
    // seconds from 1904, which is 5.
    EXPECT_EQ(5, TimeToEpochCount(t, 2000, 0, 9, &status));
    EXPECT_EQ(-7, status);
    status = 0;
    EXPECT_EQ(5, TimeToEpochCount(t, 2000, kSecond, 1, &status));
    EXPECT_EQ(kBad, status);
    // An epoch that moves the time past the top, then a unit that is unknown: the overflow stays.
    status = 0;
    // The shift to the epoch comes before the unit is judged, so its overflow is recorded first
    // and the bad unit cannot replace it. Swapping those steps would change the status callers
    // see.
    TimeToEpochCount(AbsTime::max, 1, 0, 1, &status);
    EXPECT_EQ(kOverflow, status);
}

} // namespace
