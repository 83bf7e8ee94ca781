#include "zu/kestro/sig/ConverterFactories.h"

#include "support/FixedPointWords.h"
#include "support/PinnedWallClock.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/ConverterChain.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/NoLiveNodes.h"

#include "zuTimeServiceTest.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConvertTWTR2WR.h"
#include "zu/kestro/sig/ConvertWR2TWTR.h"
#include "zu/kestro/sig/Delta.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/SubscribeTimeGroup.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::WordsOf;
using zu::vor::AbsTime;

namespace {

class Factories : public testsupport::NoLiveNodes {
protected:
    void TearDown() override {
        zuTimeServiceTest::reset();
        NoLiveNodes::TearDown();
    }
};

constexpr std::uint32_t kSource = k_FlagOutput;
constexpr std::uint32_t kTimedSource = k_FlagOutput | k_FlagTimedOutput;
constexpr std::uint32_t kSink = k_FlagInput;
constexpr std::uint32_t kTimedSink = k_FlagInput | k_FlagTimedInput;

// A converter's record as "input>output/flags", or "none".
std::string RecordText(const OneToOne* converter) {
    if (converter == nullptr) {
        return "none";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%u>%u/%u", static_cast<unsigned>(converter->streamInfo.inputType),
                  static_cast<unsigned>(converter->streamInfo.outputType),
                  static_cast<unsigned>(converter->streamInfo.flags));
    return text;
}

StreamInfo SourceInfo(std::uint32_t flags, std::uint32_t type) {
    StreamInfo info;
    info.inputType = k_StreamNone;
    info.outputType = static_cast<StreamDataType>(type);
    info.flags = flags;
    return info;
}

StreamInfo SinkInfo(std::uint32_t flags, std::uint32_t type) {
    StreamInfo info;
    info.inputType = static_cast<StreamDataType>(type);
    info.outputType = k_StreamNone;
    info.flags = flags;
    return info;
}

} // namespace

// The converters of a hop, by the two ends' timings and types, as the records of what was made.
TEST_F(Factories, TheConvertersOfAHop) {
    struct Case {
        std::uint32_t sourceFlags;
        std::uint32_t a;
        std::uint32_t sinkFlags;
        std::uint32_t b;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        // One step: VarData on a side, or one type.
        {kSource, 3, kSink, 0, "3>0/3", "none"},
        {kTimedSource, 2, kSink, 2, "2>2/7", "none"},
        {kSource, 1, kTimedSink, 1, "1>1/11", "none"},
        {kSource, 0, kTimedSink, 0, "0>0/11", "none"},
        {kTimedSource, 0, kTimedSink, 1, "0>1/15", "none"},
        {kTimedSource | k_FlagSourceDelta, 3, kSink | k_FlagSinkCycleWatcher, 0, "3>0/7", "none"},
        // One type and one timing: none.
        {kTimedSource, 0, kTimedSink, 0, "none", "none"},
        {kSource, 1, kSink, 1, "none", "none"},
        // Two steps through VarData; the second follows the first's timing.
        {kSource, 1, kTimedSink, 2, "1>0/11", "0>2/15"},
        {kTimedSource, 2, kSink, 1, "2>0/7", "0>1/3"},
        {kTimedSource, 1, kTimedSink, 3, "1>0/15", "0>3/15"},
        {kSource, 2, kSink, 3, "2>0/3", "0>3/3"},
        // Codes no stream has. A missing first asks for no second.
        {kSource, 4, kSink, 1, "none", "none"},
        {kTimedSource, 7, kSink, 2, "none", "none"},
        {kSource, 0xFFFFFFFFu, kTimedSink, 3, "none", "none"},
        {kTimedSource, 0xFFFFFFFFu, kTimedSink, 0xFFFFFFFFu, "none", "none"},
        {kSource, 4, kSink, 0, "none", "none"},
        {kTimedSource, 4, kSink, 4, "none", "none"},
        {kSource, 7, kTimedSink, 0, "none", "none"},
        {kSource, 0, kSink, 4, "none", "none"},
        {kSource, 0, kTimedSink, 7, "none", "none"},
        // A first that is made keeps its slot when no second can follow it.
        {kSource, 1, kSink, 4, "1>0/3", "none"},
        {kTimedSource, 2, kSink, 7, "2>0/7", "none"},
        {kSource, 3, kTimedSink, 0xFFFFFFFFu, "3>0/11", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sourceFlags << ":" << c.a << " -> " << c.sinkFlags << ":" << c.b);
        const StreamInfo source = SourceInfo(c.sourceFlags, c.a);
        const StreamInfo sink = SinkInfo(c.sinkFlags, c.b);
        // Slots holding something else before the call.
        int stale = 0;
        OneToOne* first = reinterpret_cast<OneToOne*>(&stale);
        OneToOne* second = first;
        newConverters(&source, &sink, first, second);
        EXPECT_EQ(c.first, RecordText(first));
        EXPECT_EQ(c.second, RecordText(second));
        EXPECT_EQ((first != nullptr ? 1 : 0) + (second != nullptr ? 1 : 0), LiveWiringNodes());
        // The one-converter factory agrees with the first step of a one-step hop.
        if (std::string(c.second) == "none" && (c.a == 0 || c.b == 0 || c.a == c.b)) {
            OneToOne* const one = newConverter(&source, &sink);
            EXPECT_EQ(c.first, RecordText(one));
            if (one != nullptr) {
                one->release();
            }
        }
        for (OneToOne* made : {first, second}) {
            if (made != nullptr) {
                made->release();
            }
        }
    }
}

// Each family's factory over every pair of codes: the pairs it has, with their records, and none
// for the others; only the source's output type and the sink's input type count.
TEST_F(Factories, EachFamilyMakesItsPairs) {
    using Factory = OneToOne* (*)(const StreamInfo*, const StreamInfo*);
    struct Family {
        const char* name;
        Factory make;
        std::uint32_t flags;
        bool oneType; // also makes the pairs of one type
    };
    const Family families[] = {
        {"WR2WR", newConvertWR2WR, 3, false},
        {"TWTR2TWTR", newConvertTWTR2TWTR, 15, false},
        {"TWTR2WR", newConvertTWTR2WR, 7, true},
        {"WR2TWTR", newConvertWR2TWTR, 11, true},
    };
    const std::uint32_t codes[] = {0, 1, 2, 3, 4, 7, 0xFFFFFFFFu};
    for (const Family& f : families) {
        for (std::uint32_t a : codes) {
            for (std::uint32_t b : codes) {
                SCOPED_TRACE(testing::Message() << f.name << " " << a << ">" << b);
                // Flags and the other types of the records are not the factory's concern.
                StreamInfo source = SourceInfo(0, a);
                source.inputType = static_cast<StreamDataType>(b);
                StreamInfo sink = SinkInfo(0xFFFFFFFFu, b);
                sink.outputType = static_cast<StreamDataType>(a);
                const bool known = a <= 3 && b <= 3;
                const bool made = known && ((a == 0) != (b == 0) || (f.oneType && a == b));
                OneToOne* const converter = f.make(&source, &sink);
                if (!made) {
                    EXPECT_EQ(nullptr, converter);
                    EXPECT_EQ(0, LiveWiringNodes());
                    continue;
                }
                ASSERT_NE(nullptr, converter);
                EXPECT_EQ(static_cast<IDataItem*>(converter), converter->owner);
                char expected[48];
                std::snprintf(expected, sizeof expected, "%u>%u/%u", a, b, f.flags);
                EXPECT_EQ(expected, RecordText(converter));
                converter->release();
            }
        }
    }
}

// The factories make the class of the pair: the stream faces a neighbour finds are those of the
// pair's types and timings.
TEST_F(Factories, TheClassOfThePair) {
    const StreamInfo source = SourceInfo(kTimedSource, 1);
    const StreamInfo sink = SinkInfo(kSink, 0);
    OneToOne* const made = newConverter(&source, &sink);
    EXPECT_NE(nullptr, (dynamic_cast<ConvertTWTR2WR<double, VarData>*>(made)));
    EXPECT_NE(nullptr, dynamic_cast<ITimeWritable<double>*>(made->getSink()->getWritable()));
    made->release();

    const StreamInfo varSource = SourceInfo(kSource, 0);
    const StreamInfo boolSink = SinkInfo(kTimedSink, 2);
    OneToOne* const stamped = newConverter(&varSource, &boolSink);
    EXPECT_NE(nullptr, (dynamic_cast<ConvertWR2TWTR<VarData, bool>*>(stamped)));
    EXPECT_NE(nullptr, dynamic_cast<ITimeReadable<bool>*>(stamped->getSource()->getReadable()));
    stamped->release();
}

// End to end, the clock pinned elsewhere: a timed double source, the timed-to-untimed converter, a
// change filter (a pass-through node), the untimed-to-timed converter and a timed bool sink, the
// converters from the factories. Values pushed and pulled arrive with the source's exact time;
// unlinking leaves no subscription, and release no value objects.
TEST_F(Factories, AStampCrossesAnUntimedStretch) {
    const AbsTime clock = testsupport::PinWallClock(1700000000);
    const AbsTime t1(0x00000007, 0x01020304u, 0x05060708u, 0x090A0B0Cu);
    const AbsTime t2(0x00000008, 0xA0B0C0D0u, 0x0u, 0x1u);
    ASSERT_NE(WordsOf(clock), WordsOf(t1));
    CallLog log;
    FakeEndPoint<double, true> source("source", log);
    FakeEndPoint<bool, true> sink("sink", log);
    // The untimed stretch between carries VarData.
    const StreamInfo untimedIn = SinkInfo(kSink, k_StreamVarData);
    const StreamInfo untimedOut = SourceInfo(kSource, k_StreamVarData);
    OneToOne* const toUntimed = newConverter(&source.record.streamInfo, &untimedIn);
    OneToOne* const filter = new DeltaW<VarData>;
    OneToOne* const toTimed = newConverter(&untimedOut, &sink.record.streamInfo);
    ASSERT_NE(nullptr, (dynamic_cast<ConvertTWTR2WR<double, VarData>*>(toUntimed)));
    ASSERT_NE(nullptr, (dynamic_cast<ConvertWR2TWTR<VarData, bool>*>(toTimed)));
    const std::vector<ConnectionInfo*> chain = {&source.record, toUntimed, filter, toTimed, &sink.record};
    testsupport::LinkChain(chain);
    auto* const subscription = dynamic_cast<SubscribeTimeGroup*>(toTimed);
    ASSERT_NE(nullptr, subscription);
    EXPECT_EQ(toUntimed->getTimeGroup(), subscription->group);

    ASSERT_TRUE(source.push(2.5, t1));
    ASSERT_TRUE(source.push(0.0, t2));
    ASSERT_EQ(2u, sink.received.size());
    EXPECT_TRUE(sink.received[0].value);
    EXPECT_EQ(WordsOf(t1), WordsOf(sink.received[0].time));
    EXPECT_FALSE(sink.received[1].value);
    EXPECT_EQ(WordsOf(t2), WordsOf(sink.received[1].time));

    source.hasValue = true;
    source.value = -1.0;
    source.valueTime = t1;
    bool got = false;
    AbsTime time = AbsTime::max;
    ASSERT_TRUE(sink.pull(got, time));
    EXPECT_TRUE(got);
    EXPECT_EQ(WordsOf(t1), WordsOf(time));

    for (std::size_t i = 1; i < chain.size(); ++i) {
        testsupport::UnlinkHop(*chain[i - 1], *chain[i]);
    }
    EXPECT_EQ(nullptr, subscription->group);
    toUntimed->release();
    filter->release();
    toTimed->release();
}
