/*
 * Checks that this converter changes the value type between two timed streams and leaves the time
 * alone. Fake end points on either side record their calls in one shared log. Pushes run from
 * source to sink, while pulls start at the sink and are answered by the source. The log keeps the
 * address of each time object, so the tests can tell the caller's own object from an equal copy.
 * Links are made before any traffic and undone before the end points go out of scope.
 */
#include "zu/kestro/sig/ConvertTWTR2TWTR.h"

#include "support/FixedPointWords.h"
#include "support/TextOf.h"
#include "support/wiring/ConverterChain.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/NoLiveNodes.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::ConverterChain;
using testsupport::ConverterKind;
using testsupport::FakeEndPoint;
using testsupport::LinkChain;
using testsupport::UnlinkChain;
using testsupport::WordsOf;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

using TimedConverter = testsupport::NoLiveNodes;

// Both extremes, plus a time whose four words all differ and are non-zero, so a dropped or swapped
// word shows up in the comparison.
const AbsTime kTimes[] = {AbsTime::min, AbsTime::max, AbsTime(0x12345678, 0x9ABCDEF0u, 0x0Fu, 0x80000001u)};

} // namespace

// The caller's time object itself goes downstream with every value, break and escape, and a
// read hands the reader's time object upstream, which stamps it.
TEST_F(TimedConverter, TheCallersTimeObjectTravels) {
    for (const AbsTime& t : kTimes) {
        SCOPED_TRACE(testing::PrintToString(WordsOf(t)));
        ConverterChain<ConverterKind<ConvertTWTR2TWTR, VarData, double, true>> chain;
        const VarData payload(7.0);
        chain.log.clear();
        chain.source.push(VarData(2.5), t);
        chain.source.pushBreak(t);
        chain.source.pushEscape(StreamBaseType::k_EscapeQuality, payload, t);
        ASSERT_EQ((std::vector<std::string>{"sink.write", "sink.writeBreak", "sink.writeEscape"}),
                  chain.log.names());
        // The address check fails if a converter hands on a copy, even one with equal words.
        for (const testsupport::Call& call : chain.log.calls) {
            EXPECT_EQ(&t, call.time);
            EXPECT_EQ(WordsOf(t), WordsOf(call.at));
        }
        EXPECT_EQ(2.5, chain.sink.received[0].value);

        chain.source.hasValue = true;
        // A bool held in the VarData makes the pull convert: true arrives as 1.0, which differs
        // from the 0.0 the reader starts with.
        chain.source.value = VarData(true);
        chain.source.valueTime = t;
        // Slot 2 is the one the k_EscapeQuality64 read below is answered from.
        chain.source.escapes[2] = payload;
        chain.log.clear();
        double value = 0.0;
        // Starts at a time not in kTimes, so a match below means the source stamped it.
        AbsTime readTime(1);
        EXPECT_TRUE(chain.sink.pull(value, readTime));
        EXPECT_EQ(1.0, value);
        EXPECT_EQ(WordsOf(t), WordsOf(readTime));
        EXPECT_EQ(&readTime, chain.log.calls.back().time);

        VarData got;
        AbsTime escapeTime(1);
        EXPECT_TRUE(chain.sink.pullEscape(StreamBaseType::k_EscapeQuality64, got, escapeTime));
        EXPECT_EQ(WordsOf(t), WordsOf(escapeTime));
        EXPECT_EQ(&escapeTime, chain.log.calls.back().time);
        EXPECT_EQ(7.0, got.getDoubleValue());
    }
}

// A time-stamped bool source and a time-stamped double sink, joined through VarData by two
// converters: values and their times arrive either way.
TEST_F(TimedConverter, BoolToDoubleThroughVarDataKeepsTheTime) {
    CallLog log;
    FakeEndPoint<bool, true> source("source", log);
    FakeEndPoint<double, true> sink("sink", log);
    auto* first = new ConvertTWTR2TWTR<bool, VarData>;
    auto* second = new ConvertTWTR2TWTR<VarData, double>;
    LinkChain({&source.record, first, second, &sink.record});

    for (const AbsTime& t : kTimes) {
        log.clear();
        // Emptied on each pass, so the size check and received[0] concern this push alone.
        sink.received.clear();
        source.push(true, t);
        ASSERT_EQ(1u, sink.received.size());
        EXPECT_EQ(1.0, sink.received[0].value);
        EXPECT_EQ(&t, log.calls.back().time);

        source.hasValue = true;
        source.value = false;
        source.valueTime = t;
        // Starts away from 0.0, so the converted false must really have been written.
        double value = 5.0;
        AbsTime readTime(1);
        EXPECT_TRUE(sink.pull(value, readTime));
        EXPECT_EQ(0.0, value);
        EXPECT_EQ(WordsOf(t), WordsOf(readTime));
    }

    UnlinkChain({&source.record, first, second, &sink.record});
}

// A stream of the other value type or timing leaves the converter without out: writes vanish.
TEST_F(TimedConverter, AnUntimedSinkGetsNothing) {
    CallLog log;
    // The value type matches the converter's output, so timing alone is the mismatch.
    FakeEndPoint<NarrowString, false> untimed("untimed", log);
    auto* c = new ConvertTWTR2TWTR<VarData, NarrowString>;
    c->connectOutput(untimed.getSink());
    EXPECT_EQ(nullptr, c->out);
    // Called on the converter directly, as no source is linked; with out null the value is dropped
    // without an error.
    c->write(VarData("x"), AbsTime::max);
    EXPECT_TRUE(untimed.received.empty());
    c->disconnectOutput();
    c->release();
}
