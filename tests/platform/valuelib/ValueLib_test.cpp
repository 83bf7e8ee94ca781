/*
 * Exercises VarData values and the reference-counted objects behind them: conversion of texts and
 * objects to numbers and truth values, dictionary order, iterators, interface queries and
 * serialised payloads. The value tests go through VarData, while the object tests create guts
 * directly and balance the references by hand. Cases share a fixture, and some also read the live
 * object and iterator counts, so a reference left over in one case can upset those figures.
 */
#include "VarDataGuts.h"
#include "valuelibTest.h"

#include "support/HexBytes.h"
#include "support/NoLiveValues.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/FlexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using testsupport::FromHex;
using testsupport::Hex;

namespace {

class ValueLibTest : public testsupport::NoLiveValues {};

// Copies the bits instead of converting a number, so a NaN keeps its exact sign and payload. The
// dictionary tests depend on telling such patterns apart.
VarData DoubleOfBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return VarData(d);
}

TEST_F(ValueLibTest, ATextsNumberIsItsWholeTextInTheCLocale) {
    struct Case {
        const char* text;
        double number;
    };
    // Blanks around the number are ignored, but anything else left over makes the whole text count
    // as 0: "12abc" gives 0, not 12. The comma and the hexadecimal form are refused in the same
    // way.
    const Case cases[] = {
        {"12.5", 12.5},        {" \t-1E+06 \n", -1e6}, {"+.5", 0.5},  {"5.", 5.0},  {"1e-2", 0.01},
        {"1,5", 0.0},          {"12abc", 0.0},         {"0x10", 0.0}, {"1e", 0.0},  {".", 0.0},
        {"- 1", 0.0},          {"abc", 0.0},           {"  ", 0.0},   {"1 2", 0.0}, {"0", 0.0},
        {"1.5E+300", 1.5e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.number, VarData(c.text).toDouble());
        // The same text as 16-bit units must give the same number as its narrow form.
        EXPECT_EQ(c.number, VarData(zu::vor::WideString(c.text)).toDouble());
    }
    EXPECT_EQ(std::numeric_limits<double>::infinity(), VarData("INF").toDouble());
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), VarData("-infinity").toDouble());
    // A NaN is unequal to itself, so it cannot stand in the table that is compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(VarData("nan").toDouble()));
    // A unit beyond ASCII is no digit, not even its low byte.
    EXPECT_EQ(0.0, VarData(u"1\u0132").toDouble());
    // The low byte of 0x0131 is 0x31, the digit 1, so cutting the unit to a byte would answer 1.
    EXPECT_EQ(0.0, VarData(u"\u0131").toDouble());
}

TEST_F(ValueLibTest, ATextsTruthIsOnTrueOrANumberOtherThanZero) {
    struct Case {
        const char* text;
        bool truth;
    };
    // The words match in any case and with blanks around them, but only whole: "onn" is false.
    // Other texts go by their number, so "yes" counts as 0 and is false, while NaN differs from
    // zero and is true.
    const Case cases[] = {{"on", true},     {"ON", true},       {" tRuE ", true}, {"1", true},
                          {"-0.1", true},   {"NaN", true},      {"off", false},   {"false", false},
                          {"0", false},     {"0.0E+00", false}, {"yes", false},   {"onn", false},
                          {"truth", false}, {"  0  ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.truth, VarData(c.text).toBool());
        EXPECT_EQ(c.truth, VarData(zu::vor::WideString(c.text)).toBool());
    }
}

TEST_F(ValueLibTest, TimesAndFlexDataHaveTheirNumbersOtherObjectsNone) {
    EXPECT_EQ(5.5, VarData(zu::vor::AbsTime(5.5)).toDouble());
    EXPECT_TRUE(VarData(zu::vor::AbsTime(5.5)).toBool());
    EXPECT_FALSE(VarData(zu::vor::RelTime(0)).toBool());
    EXPECT_EQ(-2.0, VarData(zu::vor::FlexData(std::int64_t(-2))).toDouble());
    // The largest unsigned 64-bit number, 2^64 - 1, has no exact double and rounds up to 2^64, the
    // value expected here.
    EXPECT_EQ(18446744073709551616.0, VarData(zu::vor::FlexData(~std::uint64_t(0))).toDouble());
    EXPECT_FALSE(VarData(zu::vor::FlexData(std::uint64_t(0))).toBool());
    EXPECT_EQ(0.0, VarData(zu::vor::FlexData()).toDouble());
    const char raw[] = "12";
    // The bytes spell "12", yet as raw data they are not read as text and give 0.
    EXPECT_EQ(0.0, VarData(static_cast<const void*>(raw), 2).toDouble());
    // The 1.0 inside the cell does not count; the cell itself has no truth value of its own.
    EXPECT_FALSE(VarData(1, 1, VarData(1.0)).toBool());
    VarData sequence;
    sequence.setElement(0, VarData(1.0));
    EXPECT_FALSE(sequence.toBool());
}

TEST_F(ValueLibTest, DictionaryKeysFollowTheLibrarysTotalOrder) {
    // Three NaNs that differ in payload or sign. Comparing them as doubles would find no order and
    // no equality, so the keys need a rule based on their bits.
    const std::uint64_t quiet = 0x7FF8000000000000ull;
    const std::uint64_t other = 0x7FF8000000000001ull;
    const std::uint64_t negative = 0xFFF8000000000000ull;
    VarData d = VarData::makeDictionary();
    d.set(DoubleOfBits(quiet), VarData("quiet"));
    d.set(DoubleOfBits(other), VarData("other"));
    d.set(DoubleOfBits(negative), VarData("negative"));
    d.set(VarData(0.0), VarData("zero"));
    d.set(VarData(-0.0), VarData("minus zero"));
    // The same bit pattern as the first key, so this replaces its value. Six calls to set
    // therefore leave five entries.
    d.set(DoubleOfBits(quiet), VarData("quiet again"));
    EXPECT_EQ(5u, d.getSize());
    EXPECT_STREQ("quiet again", d.lookup(DoubleOfBits(quiet)).getAnsiString().c_str());
    EXPECT_TRUE(d.contains(DoubleOfBits(other)));
    EXPECT_TRUE(d.contains(VarData(-0.0)));
    // One more payload bit pattern that was never set: being a NaN is not enough to match.
    EXPECT_FALSE(d.contains(DoubleOfBits(0x7FF8000000000002ull)));

    // Keys in order: by bit pattern as unsigned numbers.
    std::vector<std::uint64_t> keys;
    for (VarData::DictionaryIterator it = d.begin(), last = d.end(); it != last; it.next()) {
        // The stored word is the raw bit pattern of the double key, which makes the two zeros and
        // the NaNs distinguishable here.
        keys.push_back(it.key()->getStoredWord());
    }
    // Minus zero is 0x8000000000000000, so as an unsigned number it comes after both positive NaNs
    // and before the negative one, far from plain zero.
    EXPECT_EQ((std::vector<std::uint64_t>{0, quiet, other, 0x8000000000000000ull, negative}), keys);

    // A missing key answers one static null value.
    const VarData& missing = d.lookup(VarData("none"));
    EXPECT_EQ(1u, missing.getTypeWord());
    EXPECT_EQ(&missing, &d.lookup(VarData(17.0)));

    struct Case {
        const char* name;
        VarData a;
        VarData b;
        std::int32_t sign;
    };
    // The sign is that of order(a, b). The first row shows that the type decides before the value
    // does; later rows compare two values of one type, where the sub-kind of a double is ignored
    // and a cell's numbers or inner value decide.
    const std::vector<Case> cases = {
        {"codes first", VarData(5.0), VarData(true), 1},
        {"NaN equal to itself", DoubleOfBits(quiet), DoubleOfBits(quiet), 0},
        {"sub-kinds are one key", VarData(8u, 2.0), VarData(2.0), 0},
        {"texts by units", VarData("ab"), VarData("b"), -1},
        {"prefix first", VarData("ab"), VarData("abc"), -1},
        {"bytes above 0x7F after ASCII", VarData("\xE9"), VarData("z"), 1},
        {"empty text before any", VarData(""), VarData("a"), -1},
        {"cells by numbers", VarData(1, 9, VarData()), VarData(2, 0, VarData()), -1},
        {"cells by inner value", VarData(1, 1, VarData(2.0)), VarData(1, 1, VarData(1.0)), 1},
        {"times signed", VarData(zu::vor::RelTime(-1)), VarData(zu::vor::RelTime(1)), -1},
        {"FlexData by bytes", VarData(zu::vor::FlexData(std::uint64_t(1))),
         VarData(zu::vor::FlexData(std::uint64_t(2))), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t o = valuelibTest::order(c.a, c.b);
        // Just the sign of the result is compared, because its size is not part of the
        // expectation.
        EXPECT_EQ(c.sign, o < 0 ? -1 : (o > 0 ? 1 : 0));
        // Swapping the operands must turn the sign round, and equal values must stay at 0. A
        // sorted dictionary cannot find its keys without this.
        const std::int32_t reverse = valuelibTest::order(c.b, c.a);
        EXPECT_EQ(-c.sign, reverse < 0 ? -1 : (reverse > 0 ? 1 : 0));
    }
}

TEST_F(ValueLibTest, IteratorsKeepTheirDictionaryAlive) {
    // The local dictionary is destroyed when the lambda returns, so from here on the iterator
    // holds the last reference to it.
    VarData::DictionaryIterator it = [] {
        VarData d = VarData::makeDictionary();
        d.set(VarData("k"), VarData(4.0));
        return d.begin();
    }();
    EXPECT_EQ(1, valuelibTest::liveIterators());
    ASSERT_NE(nullptr, it.value());
    EXPECT_EQ(4.0, it.value()->getDoubleValue());
    // The dictionary has one entry, so this step reaches the end, where key and value are null.
    // The further step below must stay there.
    it.next();
    EXPECT_EQ(nullptr, it.key());
    it.next();
    EXPECT_EQ(nullptr, it.value());
}

TEST_F(ValueLibTest, ObjectsAnswerTheirOwnInterfacesAndCountReferences) {
    // A new object starts with one reference, owned by the caller. The counts returned by addRef
    // and release are followed from here down to 0, where the object is destroyed.
    IVarDataAnsi* text = NewAnsiGuts("abc");
    EXPECT_EQ(1, valuelibTest::liveValueObjects());
    void* out = nullptr;
    EXPECT_LT(text->queryInterface(IID_IVarDataRaw, &out), 0);
    EXPECT_EQ(nullptr, out);
    ASSERT_GE(text->queryInterface(IID_IVarDataAnsi, &out), 0);
    EXPECT_EQ(static_cast<void*>(text), out);
    // The successful query took a second reference, so releasing it brings the count from 2 back
    // to 1. A caller that drops the queried pointer without this would leak the object.
    EXPECT_EQ(1u, static_cast<IVarDataAnsi*>(out)->release());
    EXPECT_EQ(2u, text->addRef());
    EXPECT_EQ(1u, text->release());
    EXPECT_EQ(3u, text->getLength());
    EXPECT_STREQ("abc", text->getBuffer());
    EXPECT_EQ(0u, text->release());
    EXPECT_EQ(0, valuelibTest::liveValueObjects());

    struct Case {
        const char* name;
        IVarDataGuts* guts;
        const VarDataIID* iid;
    };
    const VarData inner;
    const std::uint8_t bytes[] = {1};
    const zu::vor::FlexData flex(std::uint64_t(3));
    // Every row creates an object holding one reference, which the loop below has to release.
    const Case cases[] = {
        {"wide", NewUnicodeGutsLen(u"ab", 2), &IID_IVarDataUnicode},
        {"raw", NewRawGuts(bytes, 1), &IID_IVarDataRaw},
        {"cell", NewCellGuts(1, 2, &inner), &IID_IVarDataCell},
        {"sequence", NewVectorGuts(), &IID_IVarDataSequence},
        {"FlexData", NewVarDataFlexData(&flex), &IID_IVarDataFlexData2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.guts->queryInterface(*c.iid, &out), 0);
        // The answer of 1 proves that the query added a reference and that this object was not
        // shared with another owner.
        EXPECT_EQ(1u, static_cast<IVarDataGuts*>(out)->release());
        EXPECT_LT(c.guts->queryInterface(IID_IVarDataAnsi, &out), 0);
        EXPECT_EQ(0u, c.guts->release());
    }
}

TEST_F(ValueLibTest, SharedValuesCountAtomicallyAcrossThreads) {
    const VarData shared("shared by threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                // Copying and then assigning takes two references, and both are dropped at the end
                // of the round. Four threads make 80000 such rounds on one count, so a lost update
                // would leave it wrong.
                VarData copy(shared);
                VarData another;
                another = copy;
            }
        });
    }
    for (std::thread& t : threads) {
        // The threads hold a reference to the local value, and the counts below are final only
        // once all of them have ended.
        t.join();
    }
    EXPECT_EQ(1, valuelibTest::liveValueObjects());
    // Only the original reference may be left, so adding one must answer 2.
    EXPECT_EQ(2u, shared.getGuts()->addRef());
    EXPECT_EQ(1u, shared.getGuts()->release());
}

TEST_F(ValueLibTest, PayloadsOfJNVariantsAndFlexData) {
    // Seven of these eight bytes belong to the value. The last one follows it and must stay
    // unread, so the cursor has to stop at offset 7.
    const testsupport::Bytes jn = FromHex("03 00 00 00 AA BB CC 77");
    const std::uint8_t* pos = jn.data();
    IVarDataPayload* payload = DeserializeVarDataJNVariant(pos, jn.data() + jn.size());
    ASSERT_NE(nullptr, payload);
    EXPECT_EQ(jn.data() + 7, pos);
    EXPECT_EQ(7u, payload->getPayloadSize());
    EXPECT_EQ(nullptr, payload->getFlexData());
    testsupport::Bytes written(7);
    std::uint8_t* out = written.data();
    // Room for 6 bytes is one too few: the write is refused and the output cursor stays at the
    // start. With exactly 7 it succeeds and gives back the bytes that were read.
    EXPECT_FALSE(payload->write(out, written.data() + 6));
    EXPECT_EQ(written.data(), out);
    EXPECT_TRUE(payload->write(out, written.data() + 7));
    EXPECT_EQ("03 00 00 00 AA BB CC", Hex(written));
    payload->release();

    // Fourteen bytes of value and one that follows it, so the size and the cursor must both come
    // to 14.
    const testsupport::Bytes flex = FromHex("0E 00 00 00 00 04 FE FF FF FF FF FF FF FF 55");
    pos = flex.data();
    IVarDataFlexData2* value = DeserializeVarDataFlexData(pos, flex.data() + flex.size());
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(flex.data() + 14, pos);
    EXPECT_EQ(0x400, value->getFlexData()->getTypeCode());
    EXPECT_EQ(-2.0, value->getFlexData()->toDouble());
    EXPECT_EQ(14u, value->getPayloadSize());
    VarData native;
    // Starts as false, so the check below passes only if flatten reports success itself.
    bool ok = false;
    value->flatten(native, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(-2.0, native.getDoubleValue());
    value->release();

    // Refused input leaves the cursor.
    pos = flex.data();
    // One byte less than the 14 the value needs; a partial value must give null rather than a
    // short object.
    EXPECT_EQ(nullptr, DeserializeVarDataFlexData(pos, flex.data() + 13));
    EXPECT_EQ(flex.data(), pos);
    pos = jn.data();
    EXPECT_EQ(nullptr, DeserializeVarDataJNVariant(pos, jn.data() + 6));
    EXPECT_EQ(jn.data(), pos);
}

} // namespace
