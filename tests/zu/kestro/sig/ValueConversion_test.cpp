/*
 * Sends values through one converter at a time, untimed and timed, pushed from the source and
 * pulled from the sink, and compares the results with a single expected value. PushAndPull drives
 * one family both ways on a fresh chain, and Through gathers its results from the two families
 * into an array in the order that kWays names. A second fixture replaces the process-wide
 * wide-to-narrow function pointer with one that fails, to show that a conversion which throws
 * delivers nothing. That pointer is shared state, so it has to be put back before other tests
 * convert text.
 */
#include "zu/kestro/sig/ValueConversion.h"

#include "support/TextOf.h"
#include "support/wiring/ConverterChain.h"
#include "support/wiring/NoLiveNodes.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConvertTWTR2TWTR.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/CodePageFunctions.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

using namespace zu::kestro::sig;
using testsupport::ConverterChain;
using testsupport::ConverterKind;
using testsupport::Text;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

using Conversions = testsupport::NoLiveNodes;

// Lets doubles be compared exactly: with == a -0.0 would pass for 0.0, and a NaN would not even
// equal itself. The memcpy reads the representation without breaking the aliasing rules.
std::uint64_t BitsOf(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The value pushed through the converter of (A, B) in one timing, and the value pulled through
// it from an upstream holding from.
template <template <typename, typename> class Converter, bool Timed, typename A, typename B>
void PushAndPull(const A& from, B& pushed, B& pulled) {
    // ASSERT macros need a function returning void, so the results leave through references. A
    // failed ASSERT ends only this function, and Through then carries on with the
    // value-initialised entries of its array.
    ConverterChain<ConverterKind<Converter, A, B, Timed>> chain;
    ASSERT_TRUE(chain.source.push(from));
    ASSERT_EQ(1u, chain.sink.received.size());
    pushed = chain.sink.received[0].value;
    // The push left nothing for the pull to read: the source must be given the value separately,
    // or the pull would find no value upstream.
    chain.source.hasValue = true;
    chain.source.value = from;
    AbsTime time(0);
    ASSERT_TRUE(chain.sink.pull(pulled, time));
}

// Both ways through both families: four results, which must agree.
template <typename A, typename B>
std::array<B, 4> Through(const A& from) {
    std::array<B, 4> out{};
    PushAndPull<ConvertWR2WR, false>(from, out[0], out[1]);
    PushAndPull<ConvertTWTR2TWTR, true>(from, out[2], out[3]);
    return out;
}

// Indexed like the array from Through, so the order here must follow the order in which Through
// fills it.
const char* const kWays[] = {"untimed push", "untimed pull", "timed push", "timed pull"};

// Goes through the setter to get a different kind of value from the VarData(0xABu) row: this one
// prints with sixteen hex digits, that one with eight.
VarData UInt64Value(std::uint64_t v) {
    VarData d;
    d.setUInt64(v);
    return d;
}

} // namespace

// What a VarData becomes as a bool, a double and a string, the same pushed and pulled in both
// families; the source keeps its code and contents.
TEST_F(Conversions, FromVarData) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        VarData value;
        bool asBool;
        double asDouble;
        std::string asString;
    };
    // The three targets are judged independently of each other. The wide text TRUE is true as a
    // bool yet 0.0 as a double, while the text 1.5 is both true and 1.5, and a NaN counts as true.
    // Texts with a zero byte are given an explicit length, since a plain literal would end at that
    // byte.
    const Case cases[] = {
        {"null", VarData(), false, 0.0, ""},
        {"true", VarData(true), true, 1.0, "on"},
        {"false", VarData(false), false, 0.0, "off"},
        {"0.5", VarData(0.5), true, 0.5, "0.5"},
        {"1e6", VarData(1e6), true, 1e6, "1E+06"},
        {"bit array", VarData(0xABu), true, 171.0, "0x000000AB"},
        {"code 17", UInt64Value(1), true, 1.0, "0x0000000000000001"},
        {"NaN", VarData(nan), true, nan, "NAN"},
        {"narrow text with a zero byte", VarData("a\0b", 3), false, 0.0, std::string("a\0b", 3)},
        {"narrow number text", VarData("1.5"), true, 1.5, "1.5"},
        {"empty text", VarData(""), false, 0.0, ""},
        {"ASCII wide text", VarData(u"on 2"), false, 0.0, "on 2"},
        {"wide truth", VarData(u"TRUE"), true, 0.0, "TRUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the twelve conversions below, three target types in four ways, and compared
        // again after them.
        const std::uint32_t typeWord = c.value.getTypeWord();
        const std::uint64_t stored = c.value.getStoredWord();
        const std::uint32_t size = c.value.getSize();

        const std::array<bool, 4> bools = Through<VarData, bool>(c.value);
        const std::array<double, 4> doubles = Through<VarData, double>(c.value);
        const std::array<NarrowString, 4> strings = Through<VarData, NarrowString>(c.value);
        for (int way = 0; way < 4; ++way) {
            SCOPED_TRACE(kWays[way]);
            EXPECT_EQ(c.asBool, bools[way]);
            // For a NaN only its being a NaN is required, not its bit pattern. Other doubles must
            // match bit for bit, so a -0.0 where 0.0 is expected fails.
            if (std::isnan(c.asDouble)) {
                EXPECT_TRUE(std::isnan(doubles[way]));
            } else {
                EXPECT_EQ(BitsOf(c.asDouble), BitsOf(doubles[way]));
            }
            EXPECT_EQ(c.asString, Text(strings[way]));
        }
        // The conversions worked on copies.
        EXPECT_EQ(typeWord, c.value.getTypeWord());
        EXPECT_EQ(stored, c.value.getStoredWord());
        EXPECT_EQ(size, c.value.getSize());
    }
}

// What a bool, a double and a string become as a VarData, and a text read back.
TEST_F(Conversions, ToVarData) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool b : {true, false}) {
        for (const VarData& v : Through<bool, VarData>(b)) {
            EXPECT_EQ(VarData::k_Bool, v.getTypeWord());
            EXPECT_EQ(b, v.getBoolValue());
        }
    }
    // Here the NaN is compared by its bits too, because storing a double must not alter it. The
    // -0.0 would slip through an ordinary comparison if its sign were lost.
    for (double d : {0.5, -0.0, nan, -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(d);
        for (const VarData& v : Through<double, VarData>(d)) {
            EXPECT_EQ(VarData::k_Double, v.getTypeWord());
            EXPECT_EQ(BitsOf(d), BitsOf(v.getDoubleValue()));
        }
    }
    for (const std::string& s : {std::string("a\0b", 3), std::string("text"), std::string()}) {
        SCOPED_TRACE(s);
        // The length is passed explicitly so that the zero byte in the first text does not cut it
        // to one character.
        const NarrowString from(s.data(), static_cast<std::uint32_t>(s.size()));
        for (const VarData& v : Through<NarrowString, VarData>(from)) {
            EXPECT_EQ(VarData::k_AnsiString, v.getTypeWord());
            // The empty text holds no value object.
            EXPECT_EQ(s.empty(), v.getGuts() == nullptr);
            // Four stored values are read back in four ways each, sixteen results per text, so a
            // value made by one family is also read by the other.
            for (const NarrowString& back : Through<VarData, NarrowString>(v)) {
                EXPECT_EQ(s, Text(back));
            }
        }
        EXPECT_EQ(s, Text(from));
    }
}

// The equal-type rules, which the timing families use: exact copies, a VarData sharing the
// source's contents.
TEST_F(Conversions, EqualTypesCopy) {
    bool b = false;
    ValueConversion<bool, bool>::apply(true, b);
    EXPECT_TRUE(b);
    double d = 0.0;
    ValueConversion<double, double>::apply(-2.5, d);
    EXPECT_EQ(-2.5, d);
    // The target starts out longer than the three characters assigned to it, so that any leftover
    // of the old text would show.
    NarrowString s("old and longer");
    ValueConversion<NarrowString, NarrowString>::apply(NarrowString("x\0y", 3), s);
    EXPECT_EQ(std::string("x\0y", 3), Text(s));
    const VarData text("shared");
    // The target starts as a double, so the copy has to replace its type as well as its contents.
    VarData v(1.0);
    ValueConversion<VarData, VarData>::apply(text, v);
    // Comparing the pointers, not the characters, tells sharing from an equal but separate copy.
    EXPECT_EQ(text.getGuts(), v.getGuts());
}

namespace {

// Returns 0, which is how this conversion reports failure, with errno set to go with it, and
// leaves the output buffer and the flag untouched.
std::int32_t FailingWideCharToMultiByte(std::uint32_t, std::uint32_t, const zu::vor::WChar*, std::int32_t,
                                        char*, std::int32_t, const char*, std::int32_t*) {
    errno = EILSEQ;
    return 0;
}

// The system's wide-to-narrow conversion fails for the test's length.
class FailingCodePage : public Conversions {
protected:
    void SetUp() override {
        // The symbol loader sets the pointer at its first use; after that it stays ours.
        saved = zu::vor::osdep::SystemWideCharToMultiByte();
        zu::vor::osdep::s_WideCharToMultiByte = FailingWideCharToMultiByte;
    }
    void TearDown() override {
        // The real function is put back before the base class's own teardown runs, so neither that
        // nor a later test meets the failing one.
        zu::vor::osdep::s_WideCharToMultiByte = saved;
        NoLiveNodes::TearDown();
    }

private:
    zu::vor::osdep::WideCharToMultiByteFunction saved = nullptr;
};

// Takes the chain's kind as its parameter so that the same checks serve both families. The source
// text is wide and the target narrow, which forces the conversion through the replaced system
// function.
template <typename Kind>
void ThrowingConversionWritesNothing() {
    const VarData wide(u"wide");
    {
        ConverterChain<Kind> chain;
        // The exception has to travel out through the push to the caller, and it must do so before
        // the sink is written to.
        EXPECT_ANY_THROW(chain.source.push(wide));
        EXPECT_TRUE(chain.sink.received.empty());

        chain.source.hasValue = true;
        chain.source.value = wide;
        // The reader holds a text beforehand, so a pull that cleared or partly filled it before
        // throwing would be noticed.
        NarrowString reader("kept");
        AbsTime time(0);
        EXPECT_ANY_THROW(chain.sink.pull(reader, time));
        EXPECT_EQ("kept", Text(reader));
        EXPECT_EQ(VarData::k_UnicodeString, wide.getTypeWord());
    }
    {
        // Without out nothing is converted, so nothing throws.
        ConverterChain<Kind> chain(false, false);
        // The timed write takes a time and the untimed one does not. The branch has to be chosen
        // at compile time, because the other call would not compile for this Kind.
        if constexpr (Kind::Timed) {
            EXPECT_NO_THROW(chain.converter->write(wide, AbsTime(0)));
        } else {
            EXPECT_NO_THROW(chain.converter->write(wide));
        }
    }
}

} // namespace

TEST_F(FailingCodePage, AThrowingConversionWritesNothingAndLeavesTheReader) {
    ThrowingConversionWritesNothing<ConverterKind<ConvertWR2WR, VarData, NarrowString, false>>();
    ThrowingConversionWritesNothing<ConverterKind<ConvertTWTR2TWTR, VarData, NarrowString, true>>();
}
