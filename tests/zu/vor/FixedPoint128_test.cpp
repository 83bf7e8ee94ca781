/*
 * Pins down the arithmetic of a signed 128-bit fixed-point number of seconds, word by word. Values
 * are built from numbers or from four raw words, run through one operation, and read back as
 * words, so that a single wrong bit in the last place shows. Sums, products and quotients wrap
 * modulo 2^128, whereas conversion from double and division by zero stop at the extremes. Rounding
 * differs too: multiplication goes to the nearest unit, while division and conversion from double
 * cut toward zero. The tables state these choices case by case, with edge values next to ordinary
 * ones.
 */
#include "zu/vor/FixedPoint128.h"

#include "support/FixedPointWords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <type_traits>

namespace {

using Fx = nZUSS100::tFixedPoint128<64u, true>;
using testsupport::Words;
using testsupport::WordsOf;

// The word-by-word checks rest on this layout: a virtual function or an extra member would enlarge
// the object.
static_assert(sizeof(Fx) == 16, "four words, nothing else");
static_assert(std::is_trivially_copyable<Fx>::value, "copied as four words");

// The branch avoids converting a value above 0x7FFFFFFF straight to int32, which was
// implementation-defined before C++20. For 0x80000000 the complement is 0x7FFFFFFF, giving
// -2147483647 - 1, the least int32, without overflow on the way.
Fx Make(const Words& w) {
    // Word 0 is handed over as two's complement.
    const std::int32_t w0 = w[0] <= 0x7FFFFFFFu ? std::int32_t(w[0]) : -std::int32_t(~w[0]) - 1;
    return Fx(w0, w[1], w[2], w[3]);
}

// Word 0 is the most significant. Words 0 and 1 hold the whole seconds, words 2 and 3 the fraction
// in steps of 2^-32 and 2^-64, and the four together form one two's-complement number. So 1.5 s is
// {0, 1, 0x80000000, 0}.
const Words kZero = {0, 0, 0, 0};
const Words kUnit = {0, 0, 0, 1};                                          // 2^-64 s
const Words kMinusUnit = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}; // -2^-64 s
// This is 2^63 - 2^-64 s, one unit short of 2^63; the least value below is exactly -2^63 s, so the
// range is not symmetric.
const Words kMax = {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
const Words kMin = {0x80000000, 0, 0, 0};
// One third cut to whole units: 2^64 / 3 leaves a remainder of 1, which is dropped.
const Words kOneThird = {0, 0, 0x55555555, 0x55555555};

// Signed arguments extend their sign into word 0, unsigned ones leave it zero: -1 gives
// {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, but 0xFFFFFFFFu gives {0, 0xFFFFFFFF, 0, 0}. A 64-bit argument
// fills both upper words, as 2^32 + 5 becomes 1 and 5.
TEST(FixedPoint128, WholeNumbersBecomeExactSeconds) {
    struct Case {
        const char* what;
        Fx value;
        Words words;
    } cases[] = {
        {"int 0", Fx(0), kZero},
        {"int 1", Fx(1), {0, 1, 0, 0}},
        {"int -1", Fx(-1), {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}},
        {"int least", Fx(std::numeric_limits<int>::min()), {0xFFFFFFFF, 0x80000000, 0, 0}},
        {"int greatest", Fx(std::numeric_limits<int>::max()), {0, 0x7FFFFFFF, 0, 0}},
        {"long -2", Fx(-2L), {0xFFFFFFFF, 0xFFFFFFFE, 0, 0}},
        {"long long 2^32 + 5", Fx(4294967301LL), {1, 5, 0, 0}},
        {"long long least", Fx(std::numeric_limits<long long>::min()), {0x80000000, 0, 0, 0}},
        {"long long greatest", Fx(std::numeric_limits<long long>::max()), {0x7FFFFFFF, 0xFFFFFFFF, 0, 0}},
        {"int64_t -2^40", Fx(std::int64_t(-1099511627776LL)), {0xFFFFFF00, 0, 0, 0}},
        {"unsigned greatest is not -1", Fx(0xFFFFFFFFu), {0, 0xFFFFFFFF, 0, 0}},
        {"unsigned 2^31", Fx(0x80000000u), {0, 0x80000000, 0, 0}},
        {"words", Fx(std::int32_t(-2), 3u, 4u, 5u), {0xFFFFFFFE, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.words, WordsOf(c.value)) << c.what;
    }
}

// The magnitude is cut and the sign applied afterwards: -1.5 units become -1 unit, where cutting
// the two's-complement form would give -2. Negative results still look rounded down in the words,
// since -1.5 s is stored as -2 plus a half. From 2^63 upward the result is the greatest value, and
// below -2^63 the least; a NaN goes to the extreme its sign bit picks.
TEST(FixedPoint128, FromDoubleTruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double value;
        Words words;
    } cases[] = {
        {"+inf", inf, kMax},
        {"-inf", -inf, kMin},
        {"NaN", nan, kMax},
        {"NaN with the sign bit", -nan, kMin},
        {"0.0", 0.0, kZero},
        {"-0.0", -0.0, kZero},
        {"1e-300", 1e-300, kZero},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), kZero},
        {"-1e-300", -1e-300, kZero},
        {"2^-64", 0x1p-64, kUnit},
        {"-2^-64", -0x1p-64, kMinusUnit},
        {"2^-65", 0x1p-65, kZero},
        {"1.5 units", 0x1.8p-64, kUnit},
        {"-1.5 units, toward zero", -0x1.8p-64, kMinusUnit},
        {"1.0", 1.0, {0, 1, 0, 0}},
        {"-1.5", -1.5, {0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0}},
        {"-0.25", -0.25, {0xFFFFFFFF, 0xFFFFFFFF, 0xC0000000, 0}},
        // The double nearest 0.01 has bits below 2^-64 s: they are cut, not rounded.
        {"0.01", 0.01, {0, 0, 0x028F5C28, 0xF5C28F60}},
        {"-0.01", -0.01, {0xFFFFFFFF, 0xFFFFFFFF, 0xFD70A3D7, 0x0A3D70A0}},
        {"123456.789", 123456.789, {0, 0x0001E240, 0xC9FBE76C, 0x90000000}},
        {"1e10 + 0.5", 1e10 + 0.5, {2, 0x540BE400, 0x80000000, 0}},
        {"2^62 + 2^11", 0x1.0000000000002p+62, {0x40000000, 0x00000800, 0, 0}},
        {"largest below 2^63", 0x1.fffffffffffffp+62, {0x7FFFFFFF, 0xFFFFFC00, 0, 0}},
        {"least above -2^63", -0x1.fffffffffffffp+62, {0x80000000, 0x00000400, 0, 0}},
        {"2^63 saturates", 0x1p63, kMax},
        {"-2^63 is the least value", -0x1p63, kMin},
        {"-2^63 - 2^11 saturates", -0x1.0000000000001p63, kMin},
        {"2^116 saturates", 0x1p116, kMax},
        {"1e300 saturates", 1e300, kMax},
        {"-1e300 saturates", -1e300, kMin},
        {"largest double", std::numeric_limits<double>::max(), kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.words, WordsOf(Fx(c.value))) << c.what;
    }
}

TEST(FixedPoint128, LongDoubleIsRoundedToDoubleFirst) {
    // Where long double is wider, 1 + 2^-60 survives in it but not in double: both builds give 1 s.
    const long double value = 1.0L + 0x1p-60L;
    // The extra parentheses keep the commas inside the braces from splitting the macro argument. A
    // direct conversion from a wide long double would leave 0x10 in word 3, as 2^-60 s is 16
    // units.
    EXPECT_EQ((Words{0, 1, 0, 0}), WordsOf(Fx(value)));
    EXPECT_EQ((Words{0, 0, 0x80000000, 0}), WordsOf(Fx(0.5L)));
}

// The sum has to run over the magnitude, with the sign put on last. Adding the two's-complement
// words of -2^-64 s would round 1 - 2^-64 up to 1 and end at 0, yet the table expects -2^-64. For
// the same reason the negative partial-sums row mirrors the positive one: its magnitude is 2^53 +
// 1 + 2^-64, which comes out as 2^53.
TEST(FixedPoint128, ToDoubleSumsTheWordsLeastSignificantFirst) {
    struct Case {
        const char* what;
        Words words;
        double value;
    } cases[] = {
        {"0", kZero, 0.0},
        {"1 s", {0, 1, 0, 0}, 1.0},
        {"-0.25 s", {0xFFFFFFFF, 0xFFFFFFFF, 0xC0000000, 0}, -0.25},
        {"2^-64 s", kUnit, 0x1p-64},
        {"-2^-64 s", kMinusUnit, -0x1p-64},
        {"1 - 2^-64 rounds to 1", {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, 1.0},
        {"least value", kMin, -0x1p63},
        {"greatest value", kMax, 0x1p63},
        {"4294967295 s", {0, 0xFFFFFFFF, 0, 0}, 4294967295.0},
        // 2^53 + 1 + 2^-64: the low terms vanish before the tie at 2^53 + 1 is rounded to even, so the
        // result is 2^53, not the nearest double 2^53 + 2.
        {"partial sums round", {0x00200000, 1, 0, 1}, 0x1p53},
        // 2^53 + 1 + 2^-32 + 2^-64: the low terms, summed first, lift the tie above half: 2^53 + 2.
        {"low terms first", {0x00200000, 1, 1, 1}, 0x1.0000000000001p53},
        {"negative partial sums", {0xFFDFFFFF, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF}, -0x1p53},
    };
    for (const Case& c : cases) {
        const Fx v = Make(c.words);
        // Compared without tolerance, because the table fixes the rounding itself. The greatest
        // value gives 2^63, which lies outside the type's range, so converting that result back
        // would saturate.
        EXPECT_EQ(c.value, v.toDouble()) << c.what;
        // The long double conversion has to pass through the same double. A wider type could hold
        // 1 - 2^-64 exactly, but the expected result is 1.
        EXPECT_EQ(static_cast<long double>(c.value), static_cast<long double>(v)) << c.what;
    }
}

// A double has 53 significant bits, so from a magnitude of 2^-12 upward its last bit is worth at
// least 2^-64 and nothing is cut. Smaller values survive when their lowest set bit is no finer
// than that, as 2^-64 itself does. The negative fractions also need the sum over the magnitude,
// since their two's-complement words would lose low bits.
TEST(FixedPoint128, DoublesWithoutBitsBelowTheUnitSurviveTheRoundTrip) {
    const double values[] = {
        0.01, -0.01, -1.5, 0.1, 1e10 + 0.5, -123456.789, 0x1p-64, 0x1.fffffffffffffp+62, -0x1p63};
    for (double d : values) {
        EXPECT_EQ(d, Fx(d).toDouble()) << d;
    }
}

// Carries and borrows have to travel through the four words. When each lower word of both operands
// is 0x80000000, word 3 becomes 0 and carries, words 2 and 1 each become 0 plus the carry and
// carry again, and word 0 receives 1. The first two rows run past either end and come out at the
// opposite one.
TEST(FixedPoint128, AdditionAndSubtractionCarryAcrossWordsAndWrap) {
    struct Case {
        const char* what;
        Words a;
        Words b;
        Words sum;
        Words difference;
    } cases[] = {
        {"max + unit wraps to min", kMax, kUnit, kMin, {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}},
        {"min - unit wraps to max",
         kMin,
         kMinusUnit,
         {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         {0x80000000, 0, 0, 1}},
        {"carry through the fraction",
         {0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
         kUnit,
         {0, 1, 0, 0},
         {0, 0, 0xFFFFFFFF, 0xFFFFFFFE}},
        {"carry into word 0",
         {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         kUnit,
         {1, 0, 0, 0},
         {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}},
        {"borrow through every word",
         {1, 0, 0, 0},
         {0, 0, 0, 1},
         {1, 0, 0, 1},
         {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"-1 + 1", {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, {0, 1, 0, 0}, kZero, {0xFFFFFFFF, 0xFFFFFFFE, 0, 0}},
        {"words carry independently",
         {0, 0x80000000, 0x80000000, 0x80000000},
         {0, 0x80000000, 0x80000000, 0x80000000},
         {1, 1, 1, 0},
         kZero},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sum, WordsOf(Make(c.a) + Make(c.b))) << c.what;
        EXPECT_EQ(c.difference, WordsOf(Make(c.a) - Make(c.b))) << c.what;
        Fx inPlace = Make(c.a);
        inPlace += Make(c.b);
        EXPECT_EQ(c.sum, WordsOf(inPlace)) << c.what;
        // Wrapping loses nothing here: arithmetic modulo 2^128 lets the subtraction restore the
        // start value even after the sum has overflowed.
        inPlace -= Make(c.b);
        EXPECT_EQ(c.a, WordsOf(inPlace)) << c.what;
    }
    // The left operand is not changed by + and -.
    const Fx one(1);
    const Fx sum = one + Fx(2);
    EXPECT_EQ((Words{0, 1, 0, 0}), WordsOf(one));
    EXPECT_EQ((Words{0, 3, 0, 0}), WordsOf(sum));
}

// The whole number on the left is taken as seconds. -2 - 0.5 is -2.5, stored as -3 (0xFFFFFFFD)
// plus a half.
TEST(FixedPoint128, WholeSecondsMinusAValue) {
    EXPECT_EQ((Words{0, 0, 0xC0000000, 0}), WordsOf(1 - Fx(0.25)));
    EXPECT_EQ((Words{0xFFFFFFFF, 0xFFFFFFFD, 0x80000000, 0}), WordsOf(-2 - Fx(0.5)));
    // The difference 2^63 - 1 fits, although the negated least value on its own would not.
    EXPECT_EQ((Words{0x7FFFFFFF, 0xFFFFFFFF, 0, 0}), WordsOf(-1 - Make(kMin)));
}

TEST(FixedPoint128, NegationIsTwosComplement) {
    struct Case {
        const char* what;
        Words value;
        Words negated;
    } cases[] = {
        {"0", kZero, kZero},
        {"unit", kUnit, kMinusUnit},
        {"1 s", {0, 1, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}},
        {"-0.25 s", {0xFFFFFFFF, 0xFFFFFFFF, 0xC0000000, 0}, {0, 0, 0x40000000, 0}},
        {"min stays min", kMin, kMin},
        {"max", kMax, {0x80000000, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Fx v = Make(c.value);
        v.negate();
        EXPECT_EQ(c.negated, WordsOf(v)) << c.what;
        v.negate();
        EXPECT_EQ(c.value, WordsOf(v)) << c.what;
    }
}

// Word 0 is compared as signed and the other three as unsigned, and the first difference decides.
// That also orders negative fractions correctly: -1 s and -0.5 s agree in words 0 and 1, and the
// larger word 2 of -0.5 s makes it the greater one. Both orders of each pair are tried, so an
// operator with its operands swapped is noticed.
TEST(FixedPoint128, ComparisonIsSignedOverTheWholeValue) {
    // Each pair in strictly increasing order.
    struct Case {
        const char* what;
        Words lower;
        Words higher;
    } cases[] = {
        {"min below max", kMin, kMax},
        {"min below the next value", kMin, {0x80000000, 0, 0, 1}},
        {"min below -unit", kMin, kMinusUnit},
        {"max above 2^63 - 1", {0x7FFFFFFF, 0xFFFFFFFF, 0, 0}, kMax},
        {"word 0 all ones is below 0", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, kZero},
        {"word 0 all ones below 0 whatever the other words", {0xFFFFFFFF, 0, 0, 0}, {0, 0, 0, 0}},
        {"-1 s below -0.5 s", {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0}},
        {"word 1 is unsigned", {0, 0x7FFFFFFF, 0, 0}, {0, 0x80000000, 0, 0}},
        {"word 2 is unsigned", {0, 0, 0x7FFFFFFF, 0xFFFFFFFF}, {0, 0, 0x80000000, 0}},
        {"word 3 is unsigned", {0, 0, 0, 0x7FFFFFFF}, {0, 0, 0, 0x80000000}},
        {"the first difference decides", {0, 1, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        const Fx lo = Make(c.lower);
        const Fx hi = Make(c.higher);
        EXPECT_TRUE(lo < hi) << c.what;
        EXPECT_FALSE(hi < lo) << c.what;
        EXPECT_TRUE(hi > lo) << c.what;
        EXPECT_FALSE(lo > hi) << c.what;
        EXPECT_TRUE(lo <= hi) << c.what;
        EXPECT_FALSE(hi <= lo) << c.what;
        EXPECT_TRUE(hi >= lo) << c.what;
        EXPECT_FALSE(lo >= hi) << c.what;
        EXPECT_TRUE(lo != hi) << c.what;
        EXPECT_FALSE(lo == hi) << c.what;
        // Equal operands are checked separately, since the ordered pairs cannot tell < from <= or
        // > from >=.
        EXPECT_TRUE(lo <= lo && lo >= lo && lo == lo && !(lo != lo) && !(lo < lo)) << c.what;
    }
}

TEST(FixedPoint128, ComparisonWithWholeNumbersTakesThemAsSeconds) {
    const Fx five(5);
    // One unit above 5 s, so a comparison that looked at the whole seconds alone would call it
    // equal to 5.
    const Fx fivePlus = five + Make(kUnit);
    EXPECT_FALSE(five != 5);
    EXPECT_FALSE(five != 5u);
    EXPECT_TRUE(fivePlus != 5);
    EXPECT_TRUE(fivePlus != 5u);
    EXPECT_FALSE(Fx(-1) != -1);
    // The unsigned 4294967295 is that many seconds, not -1.
    EXPECT_FALSE(Fx(0xFFFFFFFFu) != 0xFFFFFFFFu);
    // Both values have 0xFFFFFFFF in word 1 and differ in word 0, which is 0 for the unsigned
    // number and all ones for -1.
    EXPECT_TRUE(Fx(0xFFFFFFFFu) != -1);
    EXPECT_TRUE(Fx(-1) != 0xFFFFFFFFu);
    // Numbers on either side convert.
    EXPECT_TRUE(0 < fivePlus);
    EXPECT_TRUE(fivePlus > 5);
    EXPECT_TRUE(Fx(-0.25) < 0);
    EXPECT_TRUE(Fx(0.25) <= 0.25);
}

// The full product has 128 fraction bits; half a unit is added to its magnitude, the lower 64 bits
// are dropped, and the sign follows. Hence unit x 0.5 gives a whole unit and its negative
// counterpart a whole negative unit. Overflow keeps the lower 128 bits: max x max is 2^126 - 1 +
// 2^-128, where 2^126 falls out at the top and the tiny rest rounds away, leaving -1 s.
TEST(FixedPoint128, MultiplicationRoundsTheMagnitudeToNearest) {
    struct Case {
        const char* what;
        Words a;
        Words b;
        Words product;
    } cases[] = {
        {"1.5 x 2", {0, 1, 0x80000000, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}},
        {"unit x 0.5 rounds away from zero", kUnit, {0, 0, 0x80000000, 0}, kUnit},
        {"-unit x 0.5 rounds away from zero", kMinusUnit, {0, 0, 0x80000000, 0}, kMinusUnit},
        {"unit x -0.5", kUnit, {0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0}, kMinusUnit},
        {"unit x (0.5 - unit) rounds down", kUnit, {0, 0, 0x7FFFFFFF, 0xFFFFFFFF}, kZero},
        {"-3 x 2", {0xFFFFFFFF, 0xFFFFFFFD, 0, 0}, {0, 2, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFA, 0, 0}},
        {"-3 x -2", {0xFFFFFFFF, 0xFFFFFFFD, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFE, 0, 0}, {0, 6, 0, 0}},
        {"x 0", {0x12345678, 1, 2, 3}, kZero, kZero},
        // (2^40 + 3) x 2^40: 2^80 leaves the top without a report.
        {"high bits are lost", {0x00000100, 0, 0, 0}, {0x00000100, 3, 0, 0}, {0x00000300, 0, 0, 0}},
        {"mixed words",
         {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321},
         {0, 3, 0x55555555, 0x55555555},
         {0x3CAE7592, 0x03CAE720, 0x2F0734B7, 0x8FBD401E}},
        {"negative by a fraction",
         {0xFEDCBA98, 0x76543210, 0x01234567, 0x89ABCDEF},
         {0, 0, 0x9E3779B9, 0x7F4A7C15},
         {0xFF4BFC0B, 0xB0ED76EA, 0x55E8E283, 0x34DA6465}},
        {"negative by negative",
         {0xFEDCBA98, 0x76543210, 0x01234567, 0x89ABCDEF},
         {0xFFFFFFFF, 0xFFFFFFF0, 0x9E3779B9, 0x7F4A7C15},
         {0x11805284, 0x4BAA55EA, 0x43B48C0A, 0x9A1D8575}},
        {"a remainder far below half a unit",
         {0, 1, 0x80000000, 1},
         {0, 0, 0, 0x80000000},
         {0, 0, 0, 0xC0000000}},
        {"-unit x -unit", kMinusUnit, kMinusUnit, kZero},
        {"max x max wraps", kMax, kMax, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}},
        {"min x 0.5", kMin, {0, 0, 0x80000000, 0}, {0xC0000000, 0, 0, 0}},
        {"min x -1 wraps to min", kMin, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, kMin},
    };
    for (const Case& c : cases) {
        Fx p = Make(c.a);
        p *= Make(c.b);
        EXPECT_EQ(c.product, WordsOf(p)) << c.what;
        // The operands trade places, because the product must not depend on which one is updated
        // in place.
        Fx q = Make(c.b);
        q *= Make(c.a);
        EXPECT_EQ(c.product, WordsOf(q)) << c.what << " (swapped)";
    }
}

// The dividend's magnitude is scaled by 2^64, divided by the divisor's magnitude and cut, and the
// sign is applied last. So -1 unit / 2 is 0, while an arithmetic shift right by 1 would leave -1
// unit, and the two are not interchangeable. A quotient that is too large keeps its lower 128
// bits: (2^62 + 1) / 0.125 is 2^65 + 8, of which 8 s remain, and 0.5 / unit is 2^63, which reads
// as the least value.
TEST(FixedPoint128, DivisionTruncatesTowardZero) {
    struct Case {
        const char* what;
        Words a;
        Words b;
        Words quotient;
    } cases[] = {
        {"1 / 3", {0, 1, 0, 0}, {0, 3, 0, 0}, kOneThird},
        {"-1 / 3",
         {0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
         {0, 3, 0, 0},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xAAAAAAAA, 0xAAAAAAAB}},
        {"1 / -3",
         {0, 1, 0, 0},
         {0xFFFFFFFF, 0xFFFFFFFD, 0, 0},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xAAAAAAAA, 0xAAAAAAAB}},
        {"-1 / -3", {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFD, 0, 0}, kOneThird},
        {"7 / 2", {0, 7, 0, 0}, {0, 2, 0, 0}, {0, 3, 0x80000000, 0}},
        {"-7 / 2", {0xFFFFFFFF, 0xFFFFFFF9, 0, 0}, {0, 2, 0, 0}, {0xFFFFFFFF, 0xFFFFFFFC, 0x80000000, 0}},
        {"0 / 5", kZero, {0, 5, 0, 0}, kZero},
        {"0 / -unit", kZero, kMinusUnit, kZero},
        {"-unit / 2 is zero, not -unit", kMinusUnit, {0, 2, 0, 0}, kZero},
        {"unit / max", kUnit, kMax, kZero},
        {"10 s in days", {0, 10, 0, 0}, {0, 86400, 0, 0}, {0, 0, 0x000795CE, 0xB240795C}},
        {"-10 s in minutes",
         {0xFFFFFFFF, 0xFFFFFFF6, 0, 0},
         {0, 60, 0, 0},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xD5555555, 0x55555556}},
        {"by a wide divisor",
         {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321},
         {0, 3, 0x55555555, 0x55555555},
         {0x057619F0, 0xFB38A948, 0x05532617, 0xC1BDA511}},
        {"by a divisor with word 0 set",
         {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321},
         {1, 0, 0, 1},
         {0, 0x12345678, 0x9ABCDEF0, 0x0FEDCBA9}},
        {"negative by a fraction",
         {0xFEDCBA98, 0x76543210, 0x01234567, 0x89ABCDEF},
         {0, 0, 0x9E3779B9, 0x7F4A7C15},
         {0xFE28B6A4, 0x2741A8FA, 0x53215240, 0xCA773327}},
        {"negative by negative",
         {0xFEDCBA98, 0x76543210, 0x01234567, 0x89ABCDEF},
         {0xFFFFFFFF, 0xFFFFFFF0, 0x9E3779B9, 0x7F4A7C15},
         {0x0012EF96, 0x09DF6455, 0x0A008ED7, 0xF207CE56}},
        {"max / (max - unit)", kMax, {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}, {0, 1, 0, 0}},
        {"(max - unit) / max",
         {0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
         kMax,
         {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"min / min", kMin, kMin, {0, 1, 0, 0}},
        {"0.5 / unit wraps to min", {0, 0, 0x80000000, 0}, kUnit, kMin},
        {"min / unit wraps to 0", kMin, kUnit, kZero},
        {"(2^62 + 1) / 0.125 wraps", {0x40000000, 1, 0, 0}, {0, 0, 0x20000000, 0}, {0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        Fx q = Make(c.a);
        q /= Make(c.b);
        EXPECT_EQ(c.quotient, WordsOf(q)) << c.what;
    }
}

// Division by zero does not trap and does not wrap like other oversized quotients. Code that needs
// to notice it has to test the divisor beforehand, as the extremes are also valid values, and 0 /
// 0 gives an ordinary 0.
TEST(FixedPoint128, DivisionByZeroGivesTheExtremeOfTheDividendsSign) {
    Fx v(5);
    v /= Fx(0);
    EXPECT_EQ(kMax, WordsOf(v));
    v = Fx(-0.25);
    v /= Fx(0);
    EXPECT_EQ(kMin, WordsOf(v));
    v = Fx(0);
    v /= Fx(0);
    EXPECT_EQ(kZero, WordsOf(v));
}

// A positive count shifts right and a negative one left. The flag matters just for right shifts of
// negative values, where it fills with ones instead of zeros; left shifts bring in zeros either
// way. Shifting the least value right by 68 arithmetically moves its top bit into word 2 and fills
// above it, giving 0xF8000000 there. From 128 places on nothing of the value is left but the fill,
// so the result is 0 or, for an arithmetic shift of a negative value, all ones.
TEST(FixedPoint128, ShiftFillsBySignAndFlag) {
    const Words minusOne = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
    const Words pattern = {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};
    struct Case {
        const char* what;
        Words value;
        std::int32_t count;
        bool arithmetic;
        Words result;
    } cases[] = {
        {"0 changes nothing", pattern, 0, true, pattern},
        {"-1 s right by 1, arithmetic", minusOne, 1, true, {0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0}},
        {"-1 s right by 1, logical", minusOne, 1, false, {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0}},
        {"positive, arithmetic fills zeros", {0x40000000, 0, 0, 0}, 2, true, {0x10000000, 0, 0, 0}},
        {"right by 4 across words", pattern, 4, false, {0x01234567, 0x89ABCDEF, 0x00FEDCBA, 0x98765432}},
        {"right by 32", pattern, 32, false, {0, 0x12345678, 0x9ABCDEF0, 0x0FEDCBA9}},
        {"right by 64", pattern, 64, false, {0, 0, 0x12345678, 0x9ABCDEF0}},
        {"right by 68, arithmetic", {0x80000000, 0, 0, 0}, 68, true, {0xFFFFFFFF, 0xFFFFFFFF, 0xF8000000, 0}},
        {"right by 127, arithmetic", kMin, 127, true, kMinusUnit},
        {"right by 127, logical", kMin, 127, false, kUnit},
        {"right by 128, arithmetic, negative", minusOne, 128, true, kMinusUnit},
        {"right by 128, logical, negative", minusOne, 128, false, kZero},
        {"right by 128, arithmetic, positive", kMax, 128, true, kZero},
        {"right by the greatest count", minusOne, std::numeric_limits<std::int32_t>::max(), true, kMinusUnit},
        {"left by 1", {0x40000000, 0x80000000, 0x80000000, 0x80000001}, -1, false, {0x80000001, 1, 1, 2}},
        {"left by 4 across words", pattern, -4, true, {0x23456789, 0xABCDEF00, 0xFEDCBA98, 0x76543210}},
        {"left by 64", pattern, -64, false, {0x0FEDCBA9, 0x87654321, 0, 0}},
        {"left by 100", pattern, -100, false, {0x76543210, 0, 0, 0}},
        {"left by 127", kUnit, -127, false, kMin},
        {"left by 128", kMinusUnit, -128, true, kZero},
        {"left by the least count", kMinusUnit, std::numeric_limits<std::int32_t>::min(), true, kZero},
    };
    for (const Case& c : cases) {
        Fx v = Make(c.value);
        v.shift(c.count, c.arithmetic);
        EXPECT_EQ(c.result, WordsOf(v)) << c.what;
    }
}

TEST(FixedPoint128, ShiftLeftIsShiftWithTheCountNegated) {
    const Words pattern = {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};
    const std::int32_t counts[] = {0,   1,  31,  64,   127,
                                   128, -1, -64, -200, std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t n : counts) {
        Fx a = Make(pattern);
        Fx b = Make(pattern);
        a.shiftLeft(n);
        // The pattern is positive, so the fill flag cannot influence this comparison; the negative
        // value after the loop covers that side.
        b.shift(-n, false);
        EXPECT_EQ(WordsOf(b), WordsOf(a)) << n;
    }
    Fx v = Make({0x80000000, 0, 0, 1});
    // This count is kept out of the loop because negating it does not fit in int32. It stands for
    // a right shift by 2^31 places, and the zero result for a negative value shows that shiftLeft
    // fills with zeros there.
    v.shiftLeft(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(kZero, WordsOf(v));
}

// toInt32 and isOdd look at word 1, so they see the second at or below the value, not the one
// nearer to zero: -0.25 s reads as -1 and counts as odd. toInt32 drops word 0 without a report, so
// 2^32 + 5 s gives 5 and 2^31 s gives the least int32. isZero needs all four words clear, as the
// single unit shows.
TEST(FixedPoint128, ReadersSeeTheWords) {
    struct Case {
        const char* what;
        Words value;
        bool negative;
        bool zero;
        bool odd;
        std::int32_t int32;
    } cases[] = {
        {"0", kZero, false, true, false, 0},
        {"unit", kUnit, false, false, false, 0},
        {"-0.25 s is in second -1", {0xFFFFFFFF, 0xFFFFFFFF, 0xC0000000, 0}, true, false, true, -1},
        {"2^32 + 5 s", {1, 5, 0, 0}, false, false, true, 5},
        {"2^31 s", {0, 0x80000000, 0, 0}, false, false, false, std::numeric_limits<std::int32_t>::min()},
        {"-2^31 - 1 s", {0xFFFFFFFF, 0x7FFFFFFF, 0, 0}, true, false, true, 0x7FFFFFFF},
        {"-2 s", {0xFFFFFFFF, 0xFFFFFFFE, 0, 0}, true, false, false, -2},
        {"min", kMin, true, false, false, 0},
        {"max", kMax, false, false, true, -1},
    };
    for (const Case& c : cases) {
        const Fx v = Make(c.value);
        EXPECT_EQ(c.negative, v.isNegative()) << c.what;
        EXPECT_EQ(c.zero, v.isZero()) << c.what;
        EXPECT_EQ(c.odd, v.isOdd()) << c.what;
        EXPECT_EQ(c.int32, v.toInt32()) << c.what;
    }
}

TEST(FixedPoint128, MaskAndClear) {
    // The mask keeps words 2 and 3. Applied to a negative value it gives the distance above the
    // next lower whole second, not the fraction of the magnitude: -1.5 s gives 0.5, but -1.25 s
    // would give 0.75.
    const Fx fraction(0, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ((Words{0, 0, 0x80000000, 0}), WordsOf(Fx(-1.5) & fraction));
    Fx v = Make({0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321});
    v &= Make({0xFF00FF00, 0x0F0F0F0F, 0, 0xFFFFFFFF});
    EXPECT_EQ((Words{0x12005600, 0x0A0C0E00, 0, 0x87654321}), WordsOf(v));
    v.clear();
    EXPECT_EQ(kZero, WordsOf(v));
    // Empty braces must give zero too, the same state that clear leaves behind.
    EXPECT_EQ(kZero, WordsOf(Fx{}));
}

} // namespace
