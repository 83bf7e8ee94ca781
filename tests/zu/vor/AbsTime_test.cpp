/*
 * Checks AbsTime and RelTime as 128-bit fixed-point numbers, mostly by comparing their four 32-bit
 * words, highest first. The upper two words hold whole seconds and the lower two the fraction, so
 * one unit is 2^-64 s. Covered are the extremes, the fraction as a double, arithmetic between the
 * two types and ordering.
 */
#include "zu/vor/AbsTime.h"
#include "zu/vor/RelTime.h"

#include "support/FixedPointWords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <type_traits>

using zu::vor::AbsTime;
using zu::vor::RelTime;

namespace {

using testsupport::Words;
using testsupport::WordsOf;

static_assert(sizeof(AbsTime) == 16 && sizeof(RelTime) == 16, "the fixed-point layout, nothing added");
static_assert(std::is_trivially_copyable<AbsTime>::value && std::is_trivially_copyable<RelTime>::value,
              "copied as four words");
// If one were an alias of the other, a point in time could be passed as a duration without an
// error.
static_assert(!std::is_same<AbsTime, RelTime>::value, "distinct types");

// Read during this file's dynamic initialisation, which may run before that of the file defining them.
const AbsTime kEarlyMin = AbsTime::min;
const AbsTime kEarlyMax = AbsTime::max;

TEST(AbsTime, ExtremesAreSetBeforeAnyStaticInitialiserRuns) {
    EXPECT_EQ((Words{0x80000000, 0, 0, 0}), WordsOf(AbsTime::min));
    EXPECT_EQ((Words{0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), WordsOf(AbsTime::max));
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(kEarlyMin));
    EXPECT_EQ(WordsOf(AbsTime::max), WordsOf(kEarlyMax));
}

// Two's complement has no positive counterpart for min, so negating it gives min again. Adding one
// unit to max carries through all four words into the sign bit.
TEST(AbsTime, ExtremesWrapIntoEachOther) {
    AbsTime t = AbsTime::min;
    t.negate();
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(t));
    const AbsTime wrapped = AbsTime::max + AbsTime(0, 0u, 0u, 1u);
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(wrapped));
    EXPECT_TRUE(AbsTime::min < AbsTime(-1e18) && AbsTime(1e18) < AbsTime::max);
}

// The fraction counts up from the second below, so -0.25 gives 0.75. A value within 2^-52 of 1,
// that distance included, becomes 0, which keeps the result below 1 even where the conversion to
// double would round up.
TEST(AbsTime, FractionalSecondsAreBelowOne) {
    struct Case {
        const char* what;
        AbsTime time;
        double fraction;
    } cases[] = {
        {"2.5 s", AbsTime(2.5), 0.5},
        {"-0.25 s is 0.75 above second -1", AbsTime(-0.25), 0.75},
        {"whole seconds", AbsTime(3786912000u), 0.0},
        {"min", AbsTime::min, 0.0},
        {"1 - 2^-64 rounds to 1.0", AbsTime(0, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu), 0.0},
        {"max has the same fraction", AbsTime::max, 0.0},
        {"1 - 2^-53, within epsilon of 1", AbsTime(0x1.fffffffffffffp-1), 0.0},
        {"1 - 2^-52, at epsilon from 1", AbsTime(0x1.ffffffffffffep-1), 0.0},
        {"1 - 2^-51 is kept", AbsTime(0x1.ffffffffffffcp-1), 0x1.ffffffffffffcp-1},
        {"0.999 s after a large count", AbsTime(1000000.0) + AbsTime(0.999), 0.999},
        {"a unit", AbsTime(0, 0u, 0u, 1u), 0x1p-64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fraction, AbsTime::getFractionalSeconds(c.time)) << c.what;
    }
}

TEST(AbsTime, SumsAndDifferencesWithRelTimeAreCopiedIntoTheWantedType) {
    const AbsTime start(3786912000u); // 2024-01-01 00:00:00 UTC
    const RelTime period(0.25);
    AbsTime fire = start + period;
    // 0x40000000 is a quarter of 2^32. Taking off one second then leaves fire 0.75 s before start,
    // hence 0xC0000000 in late.
    EXPECT_EQ((Words{0, 3786912000u, 0x40000000, 0}), WordsOf(fire));
    fire += RelTime(-1);
    const RelTime late = start - fire;
    EXPECT_EQ((Words{0, 0, 0xC0000000, 0}), WordsOf(late));
    EXPECT_TRUE(late > 0 && late < RelTime(1));
    RelTime timeout = 10;
    EXPECT_FALSE(timeout != 10);
    timeout = 0.01;
    // Exact, because the lowest bit of the double 0.01 is above 2^-64 and so survives the
    // conversion.
    EXPECT_EQ(0.01, timeout.toDouble());
}

// Keys go in unsorted. The two equal keys must keep their insertion order, 2 before 3, as a
// multimap guarantees when neither compares less.
TEST(AbsTime, OrdersTheKeysOfAMap) {
    std::multimap<AbsTime, int> due;
    due.emplace(AbsTime::max, 4);
    due.emplace(AbsTime(2.0), 2);
    due.emplace(AbsTime::min, 0);
    due.emplace(AbsTime(-1.5), 1);
    due.emplace(AbsTime(2.0), 3);
    int expected = 0;
    for (const auto& entry : due) {
        EXPECT_EQ(expected++, entry.second);
    }
}

} // namespace
