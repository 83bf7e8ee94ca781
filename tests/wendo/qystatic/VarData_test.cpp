/*
 * Checks VarData in memory: which type word each construction gives, when a value holds an object,
 * and how values are shared, changed, compared and converted. The low 16 bits of the type word are
 * the code and the upper 16 a sub-kind. Copies share one object until one of them changes, so many
 * tests keep a second value and check that it stays as it was. Most of the rest run a table of
 * cases through one loop, with the case name in the failure trace.
 */
#include "wendo/qystatic/VarData.h"

#include "support/NoLiveValues.h"
#include "support/TextOf.h"
#include "zu/vor/FlexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using testsupport::Text;
using zu::vor::NarrowString;
using zu::vor::WideString;

namespace {

// ContainersStoredIntoThemselvesHoldASnapshot depends on this base to notice objects that outlive
// the test, so tests here should use the fixture and not a plain TEST.
class VarDataTest : public testsupport::NoLiveValues {};

// NaN is neither below, above nor equal to a number, so it falls through each ordinary comparison;
// the compare and bit array tests pin what comes out then.
const double k_NaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(VarDataTest, ConstructionsGiveTheirCodeAndOnlyNonEmptyValuesHoldAValueObject) {
    struct Case {
        const char* name;
        std::function<VarData()> make;
        std::uint32_t typeWord;
        bool object;
        std::uint32_t size;
    };
    const char raw[] = {1, 2, 3};
    // Empty text and raw data keep their code but hold no object, and a null pointer counts as
    // empty even with length 3. A cell goes without an object when both numbers are 0 and the
    // inner value is null; changing one of these is enough to need one. An empty dictionary does
    // hold an object. Sizes count units, so u"abcd" gives 4 and not 8.
    const std::vector<Case> cases = {
        {"default", [] { return VarData(); }, 1, false, 0},
        {"empty narrow", [] { return VarData(""); }, 0x1005, false, 0},
        {"null narrow", [] { return VarData(static_cast<const char*>(nullptr)); }, 0x1005, false, 0},
        {"narrow", [] { return VarData("abc"); }, 0x1005, true, 3},
        {"narrow, length 0", [] { return VarData("abc", 0); }, 0x1005, false, 0},
        {"narrow, length", [] { return VarData("abc", 2); }, 0x1005, true, 2},
        {"empty wide", [] { return VarData(u""); }, 0x1006, false, 0},
        {"null wide", [] { return VarData(static_cast<const zu::vor::WChar*>(nullptr)); }, 0x1006, false, 0},
        {"wide", [] { return VarData(u"abcd"); }, 0x1006, true, 4},
        {"empty narrow string", [] { return VarData(NarrowString()); }, 0x1005, false, 0},
        {"wide string", [] { return VarData(WideString(u"xy")); }, 0x1006, true, 2},
        {"raw", [&raw] { return VarData(static_cast<const void*>(raw), 3); }, 0x1009, true, 3},
        {"null raw", [] { return VarData(static_cast<const void*>(nullptr), 3); }, 0x1009, false, 0},
        {"empty cell", [] { return VarData(0, 0, VarData()); }, 0x100A, false, 0},
        {"cell", [] { return VarData(0, 1, VarData()); }, 0x100A, true, 0},
        {"cell of a value", [] { return VarData(0, 0, VarData(1.0)); }, 0x100A, true, 0},
        {"dictionary", [] { return VarData::makeDictionary(); }, 0x100C, true, 0},
        {"absolute time", [] { return VarData(zu::vor::AbsTime(5)); }, 0x100F, true, 0},
        {"relative time", [] { return VarData(zu::vor::RelTime(5)); }, 0x1010, true, 0},
        {"FlexData", [] { return VarData(zu::vor::FlexData(std::uint64_t(7))); }, 0x1013, true, 0},
        {"double", [] { return VarData(2.5); }, 3, false, 0},
        {"double of a sub-kind", [] { return VarData(2u, 2.5); }, 0x20003, false, 0},
        {"bit array", [] { return VarData(0xABu); }, 0x80003, false, 0},
        {"integer", [] { return VarData(std::int32_t(-4)); }, 3, false, 0},
        {"bool", [] { return VarData(true); }, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VarData v = c.make();
        EXPECT_EQ(c.typeWord, v.getTypeWord());
        EXPECT_EQ(c.object, v.getGuts() != nullptr);
        EXPECT_EQ(c.size, v.getSize());
        if (!c.object) {
            // No address or stale bytes: only a number's own bits.
            if ((c.typeWord & 0xFFFF) != 3 && (c.typeWord & 0xFFFF) != 2) {
                EXPECT_EQ(0u, v.getStoredWord());
            }
        }
    }
    // Integers and bit arrays are stored as doubles, so getDoubleValue reads them without a
    // conversion.
    EXPECT_EQ(-4.0, VarData(std::int32_t(-4)).getDoubleValue());
    EXPECT_EQ(0xAB, VarData(0xABu).getDoubleValue());
    // This constructor takes the type word from the caller and must reject a code that is not a
    // time, such as 0x1005. With code 0x100F the upper half, here 0x1234, is kept as given.
    EXPECT_THROW(VarData(0x1005u, nZUSS100::tFixedPoint128<64u, true>(1)), TypeErrorException);
    EXPECT_EQ(0x1234100Fu, VarData(0x1234100Fu, nZUSS100::tFixedPoint128<64u, true>(1)).getTypeWord());
}

// Each case begins with a text that owns an object, then moves to a state without one. The stored
// word must be replaced as a whole: a leftover pointer or a half-written word would show up in
// getStoredWord. setInt32(0) gives 0 because the double 0.0 has no bit set.
TEST_F(VarDataTest, ClearingSettingAndResettingLeaveNoStaleBytes) {
    struct Case {
        const char* name;
        std::function<void(VarData&)> change;
        std::uint32_t typeWord;
        std::uint64_t word;
    };
    const std::vector<Case> cases = {
        {"clear", [](VarData& v) { v.clear(); }, 1, 0},
        {"setBool", [](VarData& v) { v.setBool(true); }, 2, 1},
        {"setInt32", [](VarData& v) { v.setInt32(0); }, 3, 0},
        {"setUInt64", [](VarData& v) { v.setUInt64(5); }, 17, 5},
        {"setAnsiString empty", [](VarData& v) { v.setAnsiString(""); }, 0x1005, 0},
        {"setUnicodeString null", [](VarData& v) { v.setUnicodeString(nullptr); }, 0x1006, 0},
        {"setRaw empty", [](VarData& v) { v.setRaw("x", 0); }, 0x1009, 0},
        {"to a sequence", [](VarData& v) { v.changeType(0x3007); }, 0x3007, 0},
        {"to code 8", [](VarData& v) { v.changeType(8); }, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarData v("some text");
        c.change(v);
        EXPECT_EQ(c.typeWord, v.getTypeWord());
        EXPECT_EQ(c.word, v.getStoredWord());
        EXPECT_EQ(nullptr, v.getGuts());
    }
}

// The argument may point into the very object that the setter is about to release. The new object
// therefore has to be made first; releasing first would copy from freed memory.
TEST_F(VarDataTest, SettersMakeTheNewObjectBeforeTheOldGoes) {
    VarData v("first");
    const char* own = nullptr;
    ASSERT_TRUE(v.getAnsiBuffer(own));
    // The text comes from the object that the setter replaces.
    v.setAnsiString(own + 1);
    EXPECT_EQ("irst", Text(v.getAnsiString()));
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    v.changeType(0x1009);
    ASSERT_TRUE(v.getRaw(bytes, size));
    // The raw bytes are now "irst" without a terminator, size 4, so skipping two leaves "st" and
    // size 2.
    v.setRaw(static_cast<const char*>(bytes) + 2, size - 2);
    ASSERT_TRUE(v.getRaw(bytes, size));
    EXPECT_EQ(2u, size);
    EXPECT_EQ('s', static_cast<const char*>(bytes)[0]);
}

// Follows one object through copy, assignment, move and swap. The live count stays at 1, which
// shows that no step copies the text, and the text must still be readable after each one.
TEST_F(VarDataTest, CopiesShareAndAssignmentIsSafeOnSelfAndSharers) {
    VarData a("shared");
    VarData b(a);
    EXPECT_EQ(a.getGuts(), b.getGuts());
    EXPECT_EQ(1, valuelibTest::liveValueObjects());
    a = b;             // two values sharing one object
    VarData& self = a; // a plain self-assignment is a compiler warning
    a = self;
    b = a;
    EXPECT_EQ("shared", Text(a.getAnsiString()));
    b = VarData(1.0);
    EXPECT_EQ("shared", Text(a.getAnsiString()));
    VarData moved(std::move(a));
    // A moved-from value becomes a proper null with a zero word, so it can be used again and
    // destroying it does not release the object a second time.
    EXPECT_EQ(1u, a.getTypeWord());
    EXPECT_EQ(0u, a.getStoredWord());
    EXPECT_EQ(1, valuelibTest::liveValueObjects());
    moved.swap(b);
    EXPECT_EQ("shared", Text(b.getAnsiString()));
    EXPECT_EQ(3u, moved.getTypeCode());
}

// A change to a shared container must first give the changed value an object of its own; without
// that, the write would show through in every copy.
TEST_F(VarDataTest, SharedDictionariesAndSequencesAreClonedBeforeAChange) {
    VarData d = VarData::makeDictionary();
    d.set(VarData("k"), VarData(1.0));
    VarData copy(d);
    // operator[] hands out a reference before the assignment happens, so it has to clone by
    // itself, whether or not the caller goes on to write.
    d[VarData("k")] = VarData(2.0);
    d[VarData("new")] = VarData(true);
    EXPECT_EQ(1.0, copy.lookup(VarData("k")).getDoubleValue());
    EXPECT_FALSE(copy.contains(VarData("new")));
    EXPECT_EQ(2.0, d.lookup(VarData("k")).getDoubleValue());
    EXPECT_EQ(2u, d.getSize());

    VarData s;
    // setElement follows the same rule: the sharer keeps 1.0 while s gets 9.0.
    s.setElement(0, VarData(1.0));
    VarData sharer(s);
    s.setElement(0, VarData(9.0));
    EXPECT_EQ(1.0, sharer.getElement(0).getDoubleValue());
    EXPECT_EQ(9.0, s.getElement(0).getDoubleValue());

    // An unshared value changes in place.
    IVarDataGuts* before = s.getGuts();
    s.setElement(1, VarData(2.0));
    EXPECT_EQ(before, s.getGuts());
}

// Here the container is both the target and the argument. What gets stored is its state before the
// call: s has two elements, but the copy at index 1 has one, and the dictionary's copy of itself
// is empty.
TEST_F(VarDataTest, ContainersStoredIntoThemselvesHoldASnapshot) {
    VarData s;
    s.setElement(0, VarData(1.0));
    s.setElement(1, s);
    EXPECT_EQ(2u, s.getSize());
    EXPECT_EQ(1u, s.getElement(1).getSize());
    VarData d = VarData::makeDictionary();
    d.set(VarData("self"), d);
    EXPECT_EQ(0u, d.lookup(VarData("self")).getSize());
    // The fixture finds no object left: no cycle was made.
}

TEST_F(VarDataTest, CompareFollowsTheCodesThenTheValues) {
    const VarData text("b");
    struct Case {
        const char* name;
        VarData a;
        VarData b;
        std::int32_t result;
    };
    // The values of code 13 come from bytes, the same route the serialization tests use for this
    // code.
    VarData int13a;
    VarData int13b;
    const std::uint8_t minusOne[] = {0x0D, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t one[] = {0x0D, 0, 0, 0, 0x01, 0, 0, 0};
    std::uint32_t used = 0;
    int13a = VarData::deserialize(minusOne, sizeof minusOne, used, true);
    int13b = VarData::deserialize(one, sizeof one, used, true);
    // Different codes decide alone: true is below 0.0 because 2 is below 3, and narrow "a" is
    // below wide "a" because 0x1005 is below 0x1006. Code 13 compares as unsigned, so -1, stored
    // as 0xFFFFFFFF, is above 1. NaN against a number gives 0, so a result of 0 does not prove
    // that two values are equal.
    const std::vector<Case> cases = {
        {"bool true with double 0.0", VarData(true), VarData(0.0), -1},
        {"double with bool", VarData(0.0), VarData(true), 1},
        {"sub-kinds are not compared", VarData(0xABu), VarData(171.0), 0},
        {"1.0 with NaN", VarData(1.0), VarData(k_NaN), 0},
        {"NaN with NaN", VarData(k_NaN), VarData(k_NaN), 0},
        {"doubles below", VarData(1.0), VarData(2.0), -1},
        {"doubles above", VarData(-1.0), VarData(-2.0), 1},
        {"bools", VarData(true), VarData(false), 1},
        {"nulls", VarData(), VarData(), 0},
        {"64-bit words as unsigned", VarData().setUInt64(~0ull), VarData().setUInt64(1), 1},
        {"code 13 as unsigned", int13a, int13b, 1},
        {"same object", text, text, 0},
        {"both without object", VarData(""), VarData(static_cast<const char*>(nullptr)), 0},
        {"no object is smaller", VarData(""), VarData("a"), -1},
        {"object against none", VarData("a"), VarData(""), 1},
        {"texts by their objects", VarData("a"), VarData("b"), -1},
        {"text with wide text", VarData("a"), VarData(u"a"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t result = c.a.compare(c.b);
        // Reduces the result to its sign, so the table does not depend on the size of a
        // difference.
        EXPECT_EQ(c.result, result < 0 ? -1 : (result > 0 ? 1 : 0));
    }
    EXPECT_EQ(2 - 3, VarData(true).compare(VarData(0.0)));
}

// Bit arrays are stored as doubles and are clamped on reading: 7.9 gives 7, -3.0 gives 0, and 5e9,
// which is above 4294967295, gives all ones, as does NaN.
TEST_F(VarDataTest, BitArraysClampRoundDownAndCombine) {
    struct Case {
        double stored;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {7.9, 7}, {-3.0, 0}, {5e9, 0xFFFFFFFFu}, {k_NaN, 0xFFFFFFFFu}, {4294967295.0, 0xFFFFFFFFu}, {0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::uint32_t bits = 1;
        // Sub-kind 8 is what makes a double a bit array; the plain 7.0 below is refused and leaves
        // the output as it was.
        EXPECT_TRUE(VarData(8u, c.stored).getBitArray(bits));
        EXPECT_EQ(c.bits, bits);
    }
    std::uint32_t untouched = 5;
    EXPECT_FALSE(VarData(7.0).getBitArray(untouched));
    EXPECT_FALSE(VarData(true).getBitArray(untouched));
    EXPECT_EQ(5u, untouched);

    // 0xF0F0 ^ 0xFFFF = 0x0F0F, and the result is again a bit array with type word 0x80003.
    const VarData x = VarData(0xF0F0u) ^ VarData(0xFFFFu);
    EXPECT_EQ(0x80003u, x.getTypeWord());
    std::uint32_t bits = 0;
    EXPECT_TRUE(x.getBitArray(bits));
    EXPECT_EQ(0x0F0Fu, bits);
    EXPECT_EQ(0x00F0u, (VarData(0xF0F0u) & VarData(0x00FFu)).toBitArray());
    // Other kinds become doubles first.
    EXPECT_EQ(1u, VarData(true).toBitArray());
    EXPECT_EQ(12u, VarData(12.7).toBitArray());
    EXPECT_EQ(0xFFFFFFFFu, VarData(k_NaN).toBitArray());
    VarData y(0xFFu);
    // The text "15" is parsed as a number first, then 0xFF & 15 = 15.
    y &= VarData("15");
    EXPECT_EQ(15u, y.toBitArray());
}

// Three manners of reading are told apart. Getters that return a bool report a wrong code with
// false, the string getters convert between narrow and wide text, and a code that is neither makes
// them throw TypeErrorException.
TEST_F(VarDataTest, TypedReadersTellTheirCodesApart) {
    double d = 0.5;
    EXPECT_FALSE(VarData(true).getDouble(d));
    EXPECT_EQ(0.5, d);
    EXPECT_TRUE(VarData(2u, 4.0).getDouble(d));
    EXPECT_EQ(4.0, d);

    NarrowString narrow;
    VarData(u"wide").getAnsiString(narrow);
    EXPECT_EQ("wide", Text(narrow));
    VarData("").getAnsiString(narrow);
    EXPECT_TRUE(narrow.empty());
    WideString wide;
    VarData("narrow").getUnicodeString(wide);
    EXPECT_EQ("narrow", Text(wide));
    EXPECT_THROW(VarData(1.0).getAnsiString(narrow), TypeErrorException);
    EXPECT_THROW(VarData().getUnicodeString(wide), TypeErrorException);
    EXPECT_THROW(VarData(1.0).getFlexData(), TypeErrorException);
    EXPECT_THROW(VarData(1.0).checkType(2), TypeErrorException);
    EXPECT_NO_THROW(VarData(1.0).checkType(3));

    const char* text = nullptr;
    // Unlike getAnsiString, the buffer getter does not convert, since it can lend out just what
    // the value already holds.
    EXPECT_FALSE(VarData(u"x").getAnsiBuffer(text));
    // The temporary is gone by the time the text is read, so the pointer for an empty text must
    // not depend on the value's lifetime.
    EXPECT_TRUE(VarData("").getAnsiBuffer(text));
    EXPECT_STREQ("", text);
    const zu::vor::WChar* units = nullptr;
    // Kept in a variable because the pointer leads into the object that the value owns.
    const VarData ab(u"ab");
    EXPECT_TRUE(ab.getUnicodeBuffer(units));
    EXPECT_EQ(u'b', units[1]);

    // The presets are non-null and 9, so the checks prove that an empty raw value overwrites both
    // outputs.
    const void* bytes = &d;
    std::uint32_t size = 9;
    EXPECT_TRUE(VarData(static_cast<const void*>(nullptr), 0).getRaw(bytes, size));
    EXPECT_EQ(nullptr, bytes);
    EXPECT_EQ(0u, size);
    EXPECT_FALSE(VarData("x").getRaw(bytes, size));

    std::uint16_t first = 9;
    std::uint16_t second = 9;
    VarData inner(1.0);
    // An empty cell has no object to read from, yet it must still fill all three outputs: 0, 0 and
    // a null in place of the earlier 1.0.
    EXPECT_TRUE(VarData(0, 0, VarData()).getCell(first, second, inner));
    EXPECT_EQ(0, first);
    EXPECT_EQ(0, second);
    EXPECT_EQ(1u, inner.getTypeWord());
    EXPECT_TRUE(VarData(3, 4, VarData("in")).getCell(first, second, inner));
    EXPECT_EQ(3, first);
    EXPECT_EQ(4, second);
    EXPECT_EQ("in", Text(inner.getAnsiString()));
    EXPECT_FALSE(VarData(1.0).getCell(first, second, inner));
}

// The old value is not lost: 5.0 moves to index 0, index 1 is filled with a null, and "x" lands at
// index 2, giving size 3. Reading past the end, as with index 7, returns a null and does not
// throw.
TEST_F(VarDataTest, SetElementTurnsAnyValueIntoASequence) {
    VarData v(5.0);
    v.setElement(2, VarData("x"));
    EXPECT_EQ(0x3007u, v.getTypeWord());
    EXPECT_EQ(3u, v.getSize());
    EXPECT_EQ(5.0, v.getElement(0).getDoubleValue());
    EXPECT_EQ(1u, v.getElement(1).getTypeWord());
    EXPECT_EQ("x", Text(v.getElement(2).getAnsiString()));
    EXPECT_EQ(1u, v.getElement(7).getTypeWord());

    VarData null;
    null.setElement(0, VarData(true));
    EXPECT_EQ(1u, null.getSize());
    EXPECT_TRUE(null.getElement(0).getBoolValue());

    // Reading does not convert: element 0 of a plain double is a null, not the double itself.
    EXPECT_EQ(1u, VarData(1.0).getElement(0).getTypeWord());
}

// Keys are ordered by code and then by value, so 3.0 comes before the texts although it was added
// after them. Setting "a" twice replaces the value, hence 3 entries from 4 calls, and wide "a" is
// a different key from narrow "a".
TEST_F(VarDataTest, DictionariesStoreFindAndIterateInKeyOrder) {
    VarData d = VarData::makeDictionary();
    d.set(VarData("b"), VarData(2.0));
    d.set(VarData("a"), VarData(1.0));
    d.set(VarData(3.0), VarData("three"));
    d.set(VarData("a"), VarData(10.0));
    EXPECT_EQ(3u, d.getSize());
    EXPECT_TRUE(d.contains(VarData("a")));
    EXPECT_FALSE(d.contains(VarData(u"a")));
    EXPECT_EQ(10.0, d.lookup(VarData("a")).getDoubleValue());
    // A lookup that finds nothing returns a null and must not add the key, which the next check
    // confirms; operator[] does add it.
    EXPECT_EQ(1u, d.lookup(VarData("missing")).getTypeWord());
    EXPECT_FALSE(d.contains(VarData("missing")));

    std::vector<std::uint32_t> codes;
    for (VarData::DictionaryIterator it = d.begin(), last = d.end(); it != last; it.next()) {
        codes.push_back(it.key()->getTypeCode());
    }
    EXPECT_EQ((std::vector<std::uint32_t>{3, 0x1005, 0x1005}), codes);

    VarData::DictionaryIterator found = d.find(VarData("b"));
    ASSERT_TRUE(found != d.end());
    EXPECT_EQ(2.0, found.value()->getDoubleValue());
    EXPECT_FALSE(d.find(VarData("zz")) != d.end());

    d[VarData("c")].setBool(true);
    EXPECT_TRUE(d.lookup(VarData("c")).getBoolValue());

    const VarData notADictionary(1.0);
    EXPECT_THROW(notADictionary.contains(VarData()), TypeErrorException);
    EXPECT_THROW(notADictionary.lookup(VarData()), TypeErrorException);
    EXPECT_THROW(notADictionary.begin(), TypeErrorException);
    EXPECT_THROW(notADictionary.find(VarData()), TypeErrorException);
    VarData other(1.0);
    // On a value that is not a dictionary, operator[] and set throw and do not convert it, unlike
    // setElement; the 1.0 must survive.
    EXPECT_THROW(other[VarData()], TypeErrorException);
    EXPECT_THROW(other.set(VarData(), VarData()), TypeErrorException);
    EXPECT_EQ(1.0, other.getDoubleValue());
}

TEST_F(VarDataTest, FlattenGivesNativeValuesOfFlexData) {
    // 2^64 - 1 needs all 64 bits, more than a double can hold exactly, so an unsigned value
    // becomes code 17 and not code 3.
    VarData unsignedValue{zu::vor::FlexData(std::uint64_t(0xFFFFFFFFFFFFFFFFull))};
    EXPECT_TRUE(unsignedValue.flatten());
    EXPECT_EQ(17u, unsignedValue.getTypeWord());
    EXPECT_EQ(0xFFFFFFFFu, unsignedValue.getUInt64High());
    EXPECT_EQ(0xFFFFFFFFu, unsignedValue.getUInt64Low());

    VarData signedValue{zu::vor::FlexData(std::int64_t(-2))};
    ASSERT_NE(nullptr, signedValue.getFlexData());
    EXPECT_EQ(0x400, signedValue.getFlexData()->getTypeCode());
    // The signed -2 becomes a double instead, so the resulting code depends on the type held in
    // the FlexData.
    EXPECT_TRUE(signedValue.flatten());
    EXPECT_EQ(3u, signedValue.getTypeWord());
    EXPECT_EQ(-2.0, signedValue.getDoubleValue());

    // The braces matter: with parentheses this line would declare a function. An empty FlexData
    // has no native value, so flatten returns false and the code stays.
    VarData empty{zu::vor::FlexData()};
    EXPECT_FALSE(empty.flatten());
    EXPECT_EQ(0x1013u, empty.getTypeWord());

    VarData text("x");
    EXPECT_FALSE(text.flatten());
    EXPECT_EQ(0x1005u, text.getTypeWord());
}

// flatten leaves code 0x1012 alone and reports false. Changing it to a text does not carry the two
// payload bytes over: the result is an empty text of size 0.
TEST_F(VarDataTest, AJNVariantIsNotFlattened) {
    const std::uint8_t bytes[] = {0x12, 0x10, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB};
    std::uint32_t used = 0;
    VarData jn = VarData::deserialize(bytes, sizeof bytes, used, true);
    EXPECT_FALSE(jn.flatten());
    EXPECT_EQ(0x1012u, jn.getTypeWord());
    jn.changeType(0x1005);
    EXPECT_EQ(0x1005u, jn.getTypeWord());
    EXPECT_EQ(0u, jn.getSize());
}

} // namespace
