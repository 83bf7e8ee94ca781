/*
 * Drives a typed value cache through the IValueCache overloads for double, bool and VarData and
 * checks which writes it takes and which reads it answers. The typed tests run once for each kind:
 * a write takes hold when its argument has the cache's own kind, and newBreak withdraws the value
 * while the time stays. The last two tests cover the untyped pair, getVarData and setVarData,
 * where a value is converted instead of ignored.
 */
#include "zu/monads/tag/ValueCache.h"

#include "support/FixedPointWords.h"
#include "support/NoLiveValues.h"
#include "support/TextOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

using testsupport::Text;
using testsupport::Words;
using testsupport::WordsOf;
using zu::monads::tag::IValueCache;
using zu::monads::tag::ValueCache;
using zu::vor::AbsTime;

namespace {

// The words of a time that was never set: the top bit of the first word and nothing else. Times
// are compared as words, so all four have to match.
const Words k_NoTime = {0x80000000u, 0, 0, 0};
const AbsTime k_Time(3000000000u);
const AbsTime k_OtherTime(-7);

// Two values of each kind, a sentinel the reads must leave alone, and what getVarData answers.
template <typename T>
struct Kind;

template <>
struct Kind<double> {
    static double first() { return 5.0; }
    static double second() { return -2.5; }
    static double sentinel() { return 99.0; }
    static bool same(double a, double b) { return a == b; }
};

template <>
struct Kind<bool> {
    static bool first() { return true; }
    static bool second() { return false; }
    static bool sentinel() { return true; }
    static bool same(bool a, bool b) { return a == b; }
};

template <>
struct Kind<VarData> {
    static VarData first() { return VarData(u"five"); }
    static VarData second() { return VarData(2u, 1.5); }
    static VarData sentinel() { return VarData("sentinel"); }
    // The type word must agree too, so a value that arrives as another type fails even where
    // compare() answers 0.
    static bool same(const VarData& a, const VarData& b) {
        return a.getTypeWord() == b.getTypeWord() && a.compare(b) == 0;
    }
};

// Every read of every kind answers false and leaves its arguments alone.
void ExpectNoValueAnywhere(const IValueCache& cache) {
    // Each argument starts from a known value and is checked once, after all the reads, so a read
    // that changes it and still answers false can be seen.
    double d = 99.0;
    bool b = true;
    VarData v("sentinel");
    AbsTime t = k_OtherTime;
    EXPECT_FALSE(cache.getValue(d));
    EXPECT_FALSE(cache.getValue(b));
    EXPECT_FALSE(cache.getValue(v));
    EXPECT_FALSE(cache.getValue(d, t));
    EXPECT_FALSE(cache.getValue(b, t));
    EXPECT_FALSE(cache.getValue(v, t));
    EXPECT_FALSE(cache.getVarData(v));
    EXPECT_EQ(99.0, d);
    EXPECT_TRUE(b);
    EXPECT_EQ("sentinel", Text(v.getAnsiString()));
    EXPECT_EQ(WordsOf(k_OtherTime), WordsOf(t));
}

// Writes of every kind but T.
template <typename T>
void WriteOtherKinds(IValueCache& cache) {
    // A plain if is enough: all three overloads belong to IValueCache, so each branch compiles for
    // every T. The timed writes carry k_OtherTime, which would show up if an ignored write still
    // moved the time.
    if (!std::is_same<T, double>::value) {
        cache.setValue(1.25);
        cache.setValue(1.25, k_OtherTime);
    }
    if (!std::is_same<T, bool>::value) {
        cache.setValue(true);
        cache.setValue(false, k_OtherTime);
    }
    if (!std::is_same<T, VarData>::value) {
        cache.setValue(VarData("x"));
        cache.setValue(VarData("x"), k_OtherTime);
    }
}

template <typename T>
class ValueCacheTest : public testsupport::NoLiveValues {};

using Kinds = ::testing::Types<double, bool, VarData>;
TYPED_TEST_SUITE(ValueCacheTest, Kinds);

TYPED_TEST(ValueCacheTest, NewCacheHoldsNothingAndIgnoresOtherKinds) {
    ValueCache<TypeParam> cache;
    ExpectNoValueAnywhere(cache);
    WriteOtherKinds<TypeParam>(cache);
    ExpectNoValueAnywhere(cache);
}

TYPED_TEST(ValueCacheTest, SetsWithAndWithoutTimeAndABreak) {
    using K = Kind<TypeParam>;
    ValueCache<TypeParam> cache;
    TypeParam value = K::sentinel();
    AbsTime time = k_OtherTime;

    // Without a time the time stays "no time".
    cache.setValue(K::first());
    ASSERT_TRUE(cache.getValue(value));
    EXPECT_TRUE(K::same(K::first(), value));
    ASSERT_TRUE(cache.getValue(value, time));
    EXPECT_EQ(k_NoTime, WordsOf(time));

    cache.setValue(K::second(), k_Time);
    ASSERT_TRUE(cache.getValue(value, time));
    EXPECT_TRUE(K::same(K::second(), value));
    EXPECT_EQ(WordsOf(k_Time), WordsOf(time));

    // A later set without time keeps the time.
    cache.setValue(K::first());
    ASSERT_TRUE(cache.getValue(value, time));
    EXPECT_TRUE(K::same(K::first(), value));
    EXPECT_EQ(WordsOf(k_Time), WordsOf(time));

    // Writes of other kinds change nothing; reads of other kinds still answer false.
    WriteOtherKinds<TypeParam>(cache);
    ASSERT_TRUE(cache.getValue(value, time));
    EXPECT_TRUE(K::same(K::first(), value));
    EXPECT_EQ(WordsOf(k_Time), WordsOf(time));

    // A break withdraws the value for every read but must not clear the stored time: the set that
    // follows has no time of its own and still shows k_Time.
    cache.newBreak();
    ExpectNoValueAnywhere(cache);
    // The next set holds a value again, the time as it was before the break.
    cache.setValue(K::second());
    ASSERT_TRUE(cache.getValue(value, time));
    EXPECT_TRUE(K::same(K::second(), value));
    EXPECT_EQ(WordsOf(k_Time), WordsOf(time));
}

class ValueCacheVarDataTest : public testsupport::NoLiveValues {};

TEST_F(ValueCacheVarDataTest, GetVarDataAnswersTheValueAsAVariant) {
    ValueCache<double> doubles;
    doubles.setValue(2.5);
    // One variant takes all three answers in turn, so getVarData must also replace the type left
    // from before: type word 3 for the double, then 2 for the bool, then 0x1006 for the wide text.
    VarData v;
    ASSERT_TRUE(doubles.getVarData(v));
    EXPECT_EQ(3u, v.getTypeWord());
    EXPECT_EQ(2.5, v.getDoubleValue());

    ValueCache<bool> bools;
    bools.setValue(true);
    ASSERT_TRUE(bools.getVarData(v));
    EXPECT_EQ(2u, v.getTypeWord());
    EXPECT_TRUE(v.getBoolValue());

    ValueCache<VarData> variants;
    variants.setValue(VarData(u"text"));
    ASSERT_TRUE(variants.getVarData(v));
    EXPECT_EQ(0x1006u, v.getTypeWord());
    EXPECT_EQ("text", Text(v.toUnicodeString()));
}

// A number becomes true by being nonzero, so -3.5 and the bit array 6 give true, and null gives
// 0.0 and false. The VarData cache keeps value and type unchanged.
TEST_F(ValueCacheVarDataTest, SetVarDataConvertsToTheCachesKindAndKeepsTheTime) {
    struct Case {
        const char* name;
        VarData value;
        double asDouble;
        bool asBool;
    };
    const std::vector<Case> cases = {
        {"bool true", VarData(true), 1.0, true}, {"bool false", VarData(false), 0.0, false},
        {"double", VarData(-3.5), -3.5, true},   {"double 0", VarData(0.0), 0.0, false},
        {"bit array", VarData(6u), 6.0, true},   {"null", VarData(), 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueCache<double> doubles;
        ValueCache<bool> bools;
        ValueCache<VarData> variants;
        IValueCache* caches[] = {&doubles, &bools, &variants};
        for (IValueCache* cache : caches) {
            // All three sets run on every cache and just the one of its own kind takes hold, so
            // each cache ends up with k_Time. newBreak then withdraws that value, and what is read
            // below can have come from setVarData alone.
            cache->setValue(VarData(), k_Time);
            cache->setValue(0.0, k_Time);
            cache->setValue(false, k_Time);
            cache->newBreak();
            cache->setVarData(c.value);
        }
        double d = 99.0;
        bool b = !c.asBool;
        VarData v;
        AbsTime t;
        ASSERT_TRUE(doubles.getValue(d, t));
        EXPECT_EQ(c.asDouble, d);
        EXPECT_EQ(WordsOf(k_Time), WordsOf(t));
        ASSERT_TRUE(bools.getValue(b, t));
        EXPECT_EQ(c.asBool, b);
        EXPECT_EQ(WordsOf(k_Time), WordsOf(t));
        // A null is a value too: the read answers true for it and hands back a null.
        ASSERT_TRUE(variants.getValue(v, t));
        EXPECT_EQ(c.value.getTypeWord(), v.getTypeWord());
        EXPECT_EQ(0, c.value.compare(v));
        EXPECT_EQ(WordsOf(k_Time), WordsOf(t));
    }
}

} // namespace
