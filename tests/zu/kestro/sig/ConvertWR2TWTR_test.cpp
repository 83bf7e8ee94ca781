#include "zu/kestro/sig/ConvertWR2TWTR.h"

#include "support/FixedPointWords.h"
#include "support/PinnedWallClock.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/LoggingGroup.h"
#include "support/wiring/NoLiveNodes.h"
#include "support/wiring/RecordingSubscriber.h"
#include "support/wiring/ShowValue.h"

#include "zuTimeServiceTest.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::LinkHop;
using testsupport::LoggingGroup;
using testsupport::PinWallClock;
using testsupport::Show;
using testsupport::UnlinkHop;
using testsupport::Words;
using testsupport::WordsOf;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

// An untimed source of A, the converter (on the heap, as the factory makes it) and a timed sink
// of B, linked as the wiring links them: the hop into the converter first. The source's group is
// set before linking; the end unlinks both hops and releases the converter.
template <typename A, typename B>
class Chain {
public:
    explicit Chain(ITimeGroup* group = nullptr, bool request = false)
        : source("source", log), sink("sink", log), converter(new ConvertWR2TWTR<A, B>) {
        source.group = group;
        LinkHop(source.record, *converter, request);
        LinkHop(*converter, sink.record, request);
    }
    ~Chain() {
        UnlinkHop(source.record, *converter);
        UnlinkHop(*converter, sink.record);
        converter->release();
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // The stamp of a value pushed now and of a value pulled now.
    Words pushedStamp(const A& value) {
        source.push(value);
        return WordsOf(sink.received.back().time);
    }
    Words pulledStamp(const A& value) {
        source.hasValue = true;
        source.value = value;
        B got{};
        AbsTime time = AbsTime::max;
        EXPECT_TRUE(sink.pull(got, time));
        return WordsOf(time);
    }

    CallLog log;
    FakeEndPoint<A, false> source;
    FakeEndPoint<B, true> sink;
    ConvertWR2TWTR<A, B>* converter;
};

const AbsTime kT1(0x00000001, 0x23456789u, 0x80000000u, 0u);
const AbsTime kT2(0x00000001, 0x2345678Au, 0x40000000u, 7u);
const std::int64_t kUnixStart = 1700000000;

class UntimedToTimed : public testsupport::NoLiveNodes {
protected:
    void SetUp() override { clockTime = PinWallClock(kUnixStart); }
    void TearDown() override {
        zuTimeServiceTest::reset();
        NoLiveNodes::TearDown();
    }

    AbsTime clockTime;
};

} // namespace

// The stamp rule as a sequence: each step changes the groups or the clock and gives the stamp
// that a value pushed and a value pulled afterwards carry. The clock moves at every step, so a
// batch time is told apart from the clock.
TEST_F(UntimedToTimed, TheStampSequence) {
    TimeGroup first;
    TimeGroup second;
    Chain<double, double> chain;
    ISink* const sinkFace = chain.converter->getSink();
    std::int64_t unixSecond = kUnixStart;
    const auto tick = [&] { return PinWallClock(++unixSecond); };

    struct Step {
        const char* what;
        std::function<AbsTime()> act; // answers the stamp expected after it
    };
    const std::vector<Step> steps = {
        {"no group", [&] { return tick(); }},
        {"a group that never opened a batch",
         [&] {
             sinkFace->onTimeGroupChange(&first);
             return tick();
         }},
        {"inside a batch at t1",
         [&] {
             first.begin(kT1);
             tick();
             return kT1;
         }},
        {"after its end",
         [&] {
             first.end();
             tick();
             return kT1;
         }},
        {"a batch at t2, closed",
         [&] {
             first.begin(kT2);
             first.end();
             tick();
             return kT2;
         }},
        {"relinked to a source whose group has no batch",
         [&] {
             UnlinkHop(chain.source.record, *chain.converter);
             chain.source.group = &second;
             LinkHop(chain.source.record, *chain.converter, false);
             EXPECT_EQ(&second, chain.converter->group);
             tick();
             return kT2;
         }},
        {"switched to no group, although seen",
         [&] {
             sinkFace->onTimeGroupChange(nullptr);
             EXPECT_TRUE(chain.converter->seen);
             return tick();
         }},
        {"the clock set back",
         [&] {
             unixSecond = kUnixStart - 86400;
             return tick();
         }},
        {"the old group's batches no longer reach it",
         [&] {
             first.begin(kT1);
             first.end();
             return tick();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Words expected = WordsOf(step.act());
        EXPECT_EQ(expected, chain.pushedStamp(1.5));
        EXPECT_EQ(expected, chain.pulledStamp(2.5));
    }
}

// Linking while the source's group has a batch open stamps with its time at once; the
// converter's getTimeGroup answers the source's group.
TEST_F(UntimedToTimed, LinkingInsideABatchStampsWithItsTime) {
    TimeGroup group;
    group.begin(kT1);
    Chain<VarData, NarrowString> chain(&group);
    EXPECT_TRUE(chain.converter->seen);
    EXPECT_EQ(&group, chain.converter->getSource()->getTimeGroup());
    EXPECT_EQ(WordsOf(kT1), chain.pushedStamp(VarData(1.0)));
    EXPECT_EQ(WordsOf(kT1), chain.pulledStamp(VarData(1.0)));
}

// Relinking asks the new source for its group before the old one is left; connectInput(null)
// keeps the subscription and its stamps; disconnectInput drops it.
TEST_F(UntimedToTimed, FollowingTheSourcesGroup) {
    Chain<bool, VarData> chain;
    LoggingGroup oldGroup("old", chain.log);
    LoggingGroup newGroup("new", chain.log);
    ITimeGroupSubscriber* const subscriber = chain.converter;
    chain.converter->getSink()->onTimeGroupChange(&oldGroup);
    oldGroup.begin(kT1);
    oldGroup.end();

    FakeEndPoint<bool, false> next("next", chain.log);
    next.group = &newGroup;
    chain.log.clear();
    chain.converter->connectInput(next.getSource());
    EXPECT_EQ((std::vector<std::string>{"next.getReadable", "next.getTimeGroup", "old.unsubscribe",
                                        "new.subscribe"}),
              chain.log.names());
    EXPECT_EQ(subscriber, chain.log.calls[2].argument);
    EXPECT_EQ(subscriber, chain.log.calls[3].argument);
    EXPECT_EQ(&next.readable, chain.converter->in);

    chain.log.clear();
    chain.converter->connectInput(nullptr);
    EXPECT_TRUE(chain.log.calls.empty());
    EXPECT_EQ(nullptr, chain.converter->input);
    EXPECT_EQ(&next.readable, chain.converter->in);
    EXPECT_EQ(&newGroup, chain.converter->group);
    EXPECT_EQ(WordsOf(kT1), chain.pushedStamp(true));

    chain.log.clear();
    chain.converter->disconnectInput();
    EXPECT_EQ((std::vector<std::string>{"new.unsubscribe"}), chain.log.names());
    EXPECT_EQ(nullptr, chain.converter->group);
    EXPECT_EQ(nullptr, chain.converter->in);
    EXPECT_EQ(WordsOf(clockTime), chain.pushedStamp(true));
}

// The group goes while followed: the converter is told, later stamps come from the clock, and a
// subscriber listed after it is still told.
TEST_F(UntimedToTimed, AGroupDestroyedWhileFollowed) {
    CallLog log;
    testsupport::RecordingSubscriber after("after", log);
    auto group = std::make_unique<TimeGroup>();
    Chain<double, VarData> chain(group.get());
    group->subscribe(&after);
    group->begin(kT1);
    group->end();
    EXPECT_EQ(WordsOf(kT1), chain.pushedStamp(1.0));

    log.clear();
    group.reset();
    EXPECT_EQ((std::vector<std::string>{"after.freeingGroup"}), log.names());
    EXPECT_EQ(nullptr, chain.converter->group);
    EXPECT_EQ(WordsOf(clockTime), chain.pushedStamp(1.0));
    EXPECT_EQ(WordsOf(clockTime), chain.pulledStamp(1.0));
}

// A group that cannot take the converter: the exception reaches the linker, no group is
// recorded, and neither the group's destruction nor the converter's reaches it.
TEST_F(UntimedToTimed, AGroupWhoseSubscribeThrows) {
    CallLog log;
    FakeEndPoint<NarrowString, false> source("source", log);
    FakeEndPoint<VarData, true> sink("sink", log);
    auto failing = std::make_unique<LoggingGroup>("failing", log);
    failing->failSubscribe = true;
    source.group = failing.get();
    auto* c = new ConvertWR2TWTR<NarrowString, VarData>;
    EXPECT_THROW(LinkHop(source.record, *c, false), std::bad_alloc);
    EXPECT_EQ(nullptr, c->group);
    EXPECT_EQ(&source.readable, c->in);

    LinkHop(*c, sink.record, false);
    source.push(NarrowString("x"));
    EXPECT_EQ(WordsOf(clockTime), WordsOf(sink.received.back().time));

    failing.reset();
    UnlinkHop(source.record, *c);
    UnlinkHop(*c, sink.record);
    log.clear();
    c->release();
    EXPECT_TRUE(log.calls.empty());
}

// Destruction makes exactly one unsubscribe, while the node is still alive, when a group is
// followed; none after the group was freed.
TEST_F(UntimedToTimed, DestructionLeavesTheGroupOnce) {
    for (const bool freedFirst : {false, true}) {
        SCOPED_TRACE(freedFirst ? "group freed first" : "group followed");
        CallLog log;
        auto group = std::make_unique<LoggingGroup>("group", log);
        auto* c = new ConvertWR2TWTR<VarData, VarData>;
        const ITimeGroupSubscriber* const subscriber = c;
        c->getSink()->onTimeGroupChange(group.get());
        std::int32_t nodesAtUnsubscribe = -1;
        group->onUnsubscribe = [&] { nodesAtUnsubscribe = LiveWiringNodes(); };
        if (freedFirst) {
            group.reset();
        }
        log.clear();
        c->release();
        if (freedFirst) {
            EXPECT_TRUE(log.calls.empty());
        } else {
            ASSERT_EQ((std::vector<std::string>{"group.unsubscribe"}), log.names());
            EXPECT_EQ(subscriber, log.calls[0].argument);
            EXPECT_EQ(1, nodesAtUnsubscribe);
        }
        EXPECT_EQ(0, LiveWiringNodes());
    }
}

namespace {

// One value of each source-side type, and what each pair makes of it (as ShowValue shows it).
template <typename A>
A Input();
template <>
bool Input<bool>() {
    return true;
}
template <>
double Input<double>() {
    return -7.25;
}
template <>
NarrowString Input<NarrowString>() {
    return NarrowString("sample");
}
template <>
VarData Input<VarData>() {
    return VarData(0.5);
}

template <typename A, typename B>
std::string Expected() {
    if constexpr (std::is_same<A, VarData>::value) {
        return std::is_same<B, VarData>::value ? "d:0.5" : std::is_same<B, bool>::value ? "true" : "0.5";
    } else if constexpr (std::is_same<B, VarData>::value) {
        return std::is_same<A, bool>::value     ? "b:true"
               : std::is_same<A, double>::value ? "d:-7.25"
                                                : "s:sample";
    } else {
        return Show(Input<A>()); // a pair of one type copies
    }
}

// A value a reader starts with, which no pair makes.
template <typename B>
B Untouched() {
    if constexpr (std::is_same<B, bool>::value) {
        return false;
    } else if constexpr (std::is_same<B, double>::value) {
        return 99.0;
    } else {
        return B("untouched");
    }
}

// A value type other than T, for a source stream of the wrong type.
template <typename T>
using OtherType = std::conditional_t<std::is_same<T, VarData>::value, double, VarData>;

template <typename Pair>
class EveryPair : public UntimedToTimed {};

template <typename A_, typename B_>
struct Pair {
    using A = A_;
    using B = B_;
};

using Pairs = ::testing::Types<Pair<bool, VarData>, Pair<double, VarData>, Pair<NarrowString, VarData>,
                               Pair<VarData, bool>, Pair<VarData, double>, Pair<VarData, NarrowString>,
                               Pair<bool, bool>, Pair<double, double>, Pair<NarrowString, NarrowString>,
                               Pair<VarData, VarData>>;
TYPED_TEST_SUITE(EveryPair, Pairs);

} // namespace

// A fresh converter: its own record with flags 11, no links, no group, nothing seen; its own
// readable face also without an input, and no group to answer.
TYPED_TEST(EveryPair, AFreshConverter) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    auto* c = new ConvertWR2TWTR<A, B>;
    IDataItem* const item = c;
    EXPECT_EQ(item, c->owner);
    EXPECT_EQ(11u, c->streamInfo.flags);
    EXPECT_EQ(k_StreamNone, c->streamInfo.inputType);
    EXPECT_EQ(k_StreamNone, c->streamInfo.outputType);
    EXPECT_EQ(nullptr, c->input);
    EXPECT_EQ(nullptr, c->out);
    EXPECT_EQ(nullptr, c->in);
    EXPECT_EQ(nullptr, c->group);
    EXPECT_FALSE(c->seen);
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(c->time));
    EXPECT_EQ(static_cast<IStream*>(static_cast<ITimeReadable<B>*>(c)), c->getSource()->getReadable());
    EXPECT_EQ(static_cast<IStream*>(static_cast<IWritable<A>*>(c)), c->getSink()->getWritable());
    EXPECT_EQ(nullptr, c->getSource()->getTimeGroup());
    item->release();
}

// The converted value with its stamp, pushed and pulled; breaks and escapes carry the stamp, the
// escape the caller's payload object itself.
TYPED_TEST(EveryPair, ValuesBreaksAndEscapesCarryTheStamp) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    TimeGroup group;
    Chain<A, B> chain(&group);
    group.begin(kT1);
    group.end();

    const A value = Input<A>();
    const VarData payload(3.0);
    chain.log.clear();
    chain.source.push(value);
    chain.source.pushBreak();
    chain.source.pushEscape(StreamBaseType::k_EscapeStatus, payload);
    ASSERT_EQ((std::vector<std::string>{"sink.write", "sink.writeBreak", "sink.writeEscape"}),
              chain.log.names());
    for (const auto& r : chain.sink.received) {
        EXPECT_EQ(WordsOf(kT1), WordsOf(r.time)) << r.op;
    }
    EXPECT_EQ((Expected<A, B>()), Show(chain.sink.received[0].value));
    EXPECT_EQ(&payload, chain.log.calls[2].payload);
    EXPECT_EQ(3u, chain.log.calls[2].command);
    EXPECT_EQ(Show(Input<A>()), Show(value)); // the source's value is left as it was

    chain.source.hasValue = true;
    chain.source.value = value;
    B got = Untouched<B>();
    AbsTime time = AbsTime::max;
    EXPECT_TRUE(chain.sink.pull(got, time));
    EXPECT_EQ((Expected<A, B>()), Show(got));
    EXPECT_EQ(WordsOf(kT1), WordsOf(time));

    chain.source.escapes[StreamBaseType::k_EscapeStatus] = VarData("status");
    VarData escaped;
    AbsTime escapeTime = AbsTime::max;
    chain.log.clear();
    EXPECT_TRUE(chain.sink.pullEscape(StreamBaseType::k_EscapeStatus, escaped, escapeTime));
    EXPECT_EQ(&escaped, chain.log.calls.back().payload);
    EXPECT_EQ("s:status", Show(escaped));
    EXPECT_EQ(WordsOf(kT1), WordsOf(escapeTime));
}

// An upstream that answers false leaves the reader's value and time unwritten, for values and
// escapes alike; without an output, writes, breaks and escapes reach nobody.
TYPED_TEST(EveryPair, NoUpstreamValueNoOutputNothingWritten) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    Chain<A, B> chain;
    chain.source.hasValue = false;
    B got = Untouched<B>();
    AbsTime time = AbsTime::max;
    EXPECT_FALSE(chain.sink.pull(got, time));
    EXPECT_EQ(Show(Untouched<B>()), Show(got));
    EXPECT_EQ(WordsOf(AbsTime::max), WordsOf(time));

    VarData payload(4.0);
    EXPECT_FALSE(chain.sink.pullEscape(StreamBaseType::k_EscapeQuality, payload, time));
    EXPECT_EQ("d:4", Show(payload));
    EXPECT_EQ(WordsOf(AbsTime::max), WordsOf(time));

    chain.converter->disconnectOutput();
    chain.log.clear();
    chain.source.push(Input<A>());
    chain.source.pushBreak();
    chain.source.pushEscape(StreamBaseType::k_EscapeQuality, payload);
    EXPECT_TRUE(chain.log.calls.empty());
    EXPECT_TRUE(chain.sink.received.empty());
}

// A source whose stream is timed, or of another value type, gives no in, while the subscription
// still follows its group.
TYPED_TEST(EveryPair, ASourceOfAnotherStreamStillGivesItsGroup) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    CallLog log;
    TimeGroup group;
    group.begin(kT2);
    FakeEndPoint<A, true> timed("timed", log);
    FakeEndPoint<OtherType<A>, false> otherType("other type", log);
    timed.group = &group;
    otherType.group = &group;
    for (ISource* source : {timed.getSource(), otherType.getSource()}) {
        auto* c = new ConvertWR2TWTR<A, B>;
        EXPECT_EQ(c->getSink(), c->connectInput(source));
        EXPECT_EQ(source, c->input);
        EXPECT_EQ(nullptr, c->in);
        EXPECT_EQ(&group, c->group);
        B got = Untouched<B>();
        AbsTime time = AbsTime::max;
        EXPECT_FALSE(c->read(got, time));
        EXPECT_EQ(WordsOf(AbsTime::max), WordsOf(time));
        EXPECT_EQ(WordsOf(kT2), WordsOf(c->stamp()));
        c->disconnectInput();
        c->release();
    }
}

// A time-group change moves the subscription and goes no further: the sink never hears of it.
TYPED_TEST(EveryPair, ATimeGroupChangeStopsHere) {
    TimeGroup group;
    Chain<typename TypeParam::A, typename TypeParam::B> chain;
    chain.log.clear();
    chain.converter->getSink()->onTimeGroupChange(&group);
    EXPECT_EQ(&group, chain.converter->group);
    chain.converter->getSink()->onTimeGroupChange(nullptr);
    EXPECT_EQ(nullptr, chain.converter->group);
    EXPECT_TRUE(chain.log.calls.empty());
}

// Over a request hop upstream: no in and no subscription, so reads answer false and writes carry
// the clock, though the source has a group with a batch open.
TYPED_TEST(EveryPair, OverARequestInputOnly) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    TimeGroup group;
    group.begin(kT1);
    Chain<A, B> chain(&group, true);
    EXPECT_EQ(nullptr, chain.converter->in);
    EXPECT_EQ(nullptr, chain.converter->group);
    chain.source.hasValue = true;
    chain.source.value = Input<A>();
    B got = Untouched<B>();
    AbsTime time = AbsTime::max;
    EXPECT_FALSE(chain.converter->read(got, time));
    EXPECT_EQ(Show(Untouched<B>()), Show(got));
    EXPECT_EQ(WordsOf(AbsTime::max), WordsOf(time));
    EXPECT_EQ(WordsOf(this->clockTime), chain.pushedStamp(Input<A>()));
}

namespace {

// The push half by itself, which the system never builds: its own input steps follow the
// source's group without asking for a readable stream.
class PushHalfAlone : public ConvertW2TW<double, double> {};

} // namespace

TEST_F(UntimedToTimed, ThePushHalfsOwnInputSteps) {
    CallLog log;
    LoggingGroup group("group", log);
    FakeEndPoint<double, false> source("source", log);
    FakeEndPoint<double, true> sink("sink", log);
    source.group = &group;
    PushHalfAlone half;
    EXPECT_EQ(11u, half.streamInfo.flags);
    LinkHop(half, sink.record, false);
    log.clear();
    EXPECT_EQ(half.getSink(), half.connectInput(source.getSource()));
    EXPECT_EQ((std::vector<std::string>{"source.getTimeGroup", "group.subscribe"}), log.names());
    group.begin(kT1);
    group.end();
    source.connectOutput(half.getSink());
    source.push(1.0);
    EXPECT_EQ(WordsOf(kT1), WordsOf(sink.received.back().time));

    log.clear();
    half.connectInput(nullptr);
    half.getSink()->onTimeGroupChange(nullptr);
    half.getSink()->onTimeGroupChange(&group);
    half.disconnectInput();
    EXPECT_EQ((std::vector<std::string>{"group.unsubscribe", "group.subscribe", "group.unsubscribe"}),
              log.names());
    EXPECT_EQ(nullptr, half.group);
    UnlinkHop(half, sink.record);
}
