#include "zu/kestro/sig/ConvertTWTR2WR.h"

#include "support/FixedPointWords.h"
#include "support/TextOf.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/HookedEndPoint.h"
#include "support/wiring/Hop.h"
#include "support/wiring/NoLiveNodes.h"
#include "support/wiring/RecordingSubscriber.h"
#include "support/wiring/ShowValue.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/CodePageFunctions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::HookedEndPoint;
using testsupport::LinkHop;
using testsupport::RecordingSubscriber;
using testsupport::Show;
using testsupport::UnlinkHop;
using testsupport::WordsOf;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

const AbsTime kT1(0x0000000D, 0x11111111u, 0x22222222u, 0x33333333u);
const AbsTime kT2(0x0000000E, 0x44444444u, 0x55555555u, 0x66666666u);

// A timed source of A, the converter (on the heap, as the factory makes it) and an untimed sink
// of B, all with one call log; linked as the wiring links them, the hop into the converter first.
// Sink and source may be hooked fakes. The end unlinks what is linked and releases the converter.
template <typename A, typename B, typename Source = FakeEndPoint<A, true>,
          typename Sink = FakeEndPoint<B, false>>
class Chain {
public:
    explicit Chain(bool linkInput = true, bool linkOutput = true)
        : source("source", log), sink("sink", log), converter(new ConvertTWTR2WR<A, B>) {
        if (linkInput) {
            LinkHop(source.record, *converter, false);
            inputLinked = true;
        }
        if (linkOutput) {
            LinkHop(*converter, sink.record, false);
            outputLinked = true;
        }
    }
    ~Chain() {
        unlink();
        converter->release();
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    void unlink() {
        if (inputLinked) {
            UnlinkHop(source.record, *converter);
            inputLinked = false;
        }
        if (outputLinked) {
            UnlinkHop(*converter, sink.record);
            outputLinked = false;
        }
    }
    ITimeGroup* group() { return static_cast<TimeGroup*>(converter); }
    // A new subscriber of the converter's group, found as a neighbour finds it. It lives as long
    // as the chain and hears the group's end.
    RecordingSubscriber& follow(const std::string& name) {
        subscribers.push_back(std::make_unique<RecordingSubscriber>(name, log));
        converter->getSource()->getTimeGroup()->subscribe(subscribers.back().get());
        return *subscribers.back();
    }

    CallLog log;
    std::vector<std::unique_ptr<RecordingSubscriber>> subscribers;
    Source source;
    Sink sink;
    ConvertTWTR2WR<A, B>* converter;
    bool inputLinked = false;
    bool outputLinked = false;
};

// A value of A for each pair, and what it becomes as B.
template <typename A, typename B>
struct Case;
template <>
struct Case<bool, VarData> {
    static bool in() { return true; }
    static const char* out() { return "b:true"; }
};
template <>
struct Case<double, VarData> {
    static double in() { return 2.5; }
    static const char* out() { return "d:2.5"; }
};
template <>
struct Case<NarrowString, VarData> {
    static NarrowString in() { return NarrowString("text"); }
    static const char* out() { return "s:text"; }
};
template <>
struct Case<VarData, bool> {
    static VarData in() { return VarData(0.25); }
    static const char* out() { return "true"; }
};
template <>
struct Case<VarData, double> {
    static VarData in() { return VarData(true); }
    static const char* out() { return "1"; }
};
template <>
struct Case<VarData, NarrowString> {
    static VarData in() { return VarData(1e6); }
    static const char* out() { return "1E+06"; }
};
template <>
struct Case<bool, bool> {
    static bool in() { return true; }
    static const char* out() { return "true"; }
};
template <>
struct Case<double, double> {
    static double in() { return -7.25; }
    static const char* out() { return "-7.25"; }
};
template <>
struct Case<NarrowString, NarrowString> {
    static NarrowString in() { return NarrowString("te\0xt", 5); }
    static std::string out() { return std::string("te\0xt", 5); }
};
template <>
struct Case<VarData, VarData> {
    static VarData in() { return VarData("shared"); }
    static const char* out() { return "s:shared"; }
};

template <typename A_, typename B_>
struct Pair {
    using A = A_;
    using B = B_;
};

template <typename P>
class TimedToUntimed : public testsupport::NoLiveNodes {};

using Pairs = ::testing::Types<Pair<bool, VarData>, Pair<double, VarData>, Pair<NarrowString, VarData>,
                               Pair<VarData, bool>, Pair<VarData, double>, Pair<VarData, NarrowString>,
                               Pair<bool, bool>, Pair<double, double>, Pair<NarrowString, NarrowString>,
                               Pair<VarData, VarData>>;
TYPED_TEST_SUITE(TimedToUntimed, Pairs);

using Converter = testsupport::NoLiveNodes;

} // namespace

// Every pair: its record, the value pushed and pulled, and the time found only on the group,
// announced around the downstream write and after the reader's object is filled.
TYPED_TEST(TimedToUntimed, ConvertsAndMovesTheTimeToTheGroup) {
    using A = typename TypeParam::A;
    using B = typename TypeParam::B;
    using C = Case<A, B>;
    Chain<A, B> chain;
    ConvertTWTR2WR<A, B>& c = *chain.converter;
    IDataItem* const item = &c;
    EXPECT_EQ(item, c.owner);
    EXPECT_EQ(7u, c.streamInfo.flags);
    EXPECT_EQ(k_StreamNone, c.streamInfo.inputType);
    EXPECT_EQ(k_StreamNone, c.streamInfo.outputType);
    ASSERT_NE(nullptr, c.in);
    ASSERT_NE(nullptr, c.out);

    RecordingSubscriber& sub = chain.follow("sub");
    chain.log.clear();
    const A value = C::in();
    ASSERT_TRUE(chain.source.push(value, kT1));
    ASSERT_EQ((std::vector<std::string>{"sub.begin", "sink.write", "sub.end"}), chain.log.names());
    EXPECT_EQ(&kT1, chain.log.calls[0].time);
    EXPECT_EQ(C::out(), Show(chain.sink.received[0].value));
    EXPECT_EQ(WordsOf(AbsTime(0)), WordsOf(chain.sink.received[0].time));
    EXPECT_EQ(WordsOf(kT1), WordsOf(chain.group()->latestTime()));

    chain.source.hasValue = true;
    chain.source.value = value;
    chain.source.valueTime = kT2;
    chain.log.clear();
    B got{};
    std::string atBegin;
    sub.onBegin = [&] { atBegin = Show(got); };
    AbsTime untouched(5);
    ASSERT_TRUE(chain.sink.pull(got, untouched));
    EXPECT_EQ((std::vector<std::string>{"source.read", "sub.begin", "sub.end"}), chain.log.names());
    EXPECT_EQ(C::out(), Show(got));
    EXPECT_EQ(C::out(), atBegin);
    EXPECT_EQ(WordsOf(kT2), WordsOf(chain.log.calls[1].at));
    EXPECT_EQ(WordsOf(AbsTime(5)), WordsOf(untouched));
    EXPECT_EQ(WordsOf(kT2), WordsOf(chain.group()->latestTime()));
    if constexpr (std::is_same<A, VarData>::value && std::is_same<B, VarData>::value) {
        EXPECT_EQ(chain.source.value.getGuts(), got.getGuts());
    }
    sub.onBegin = nullptr;
}

// Breaks and escapes are published like values; the payload is the caller's own object, both
// ways, and an escape read announces the upstream's time.
TEST_F(Converter, BreaksAndEscapesPublishTheirTime) {
    Chain<double, VarData> chain;
    chain.follow("sub");
    const VarData payload(3.0);
    chain.log.clear();
    chain.source.pushBreak(kT1);
    chain.source.pushEscape(StreamBaseType::k_EscapeStatus, payload, kT2);
    EXPECT_EQ((std::vector<std::string>{"sub.begin", "sink.writeBreak", "sub.end", "sub.begin",
                                        "sink.writeEscape", "sub.end"}),
              chain.log.names());
    EXPECT_EQ(&kT1, chain.log.calls[0].time);
    EXPECT_EQ(&kT2, chain.log.calls[3].time);
    EXPECT_EQ(&payload, chain.log.calls[4].payload);
    EXPECT_EQ(3u, chain.log.calls[4].command);

    chain.source.escapes[2] = VarData("q");
    chain.source.valueTime = kT1;
    VarData got;
    AbsTime time(0);
    chain.log.clear();
    EXPECT_TRUE(chain.sink.pullEscape(StreamBaseType::k_EscapeQuality64, got, time));
    EXPECT_EQ((std::vector<std::string>{"source.readEscape", "sub.begin", "sub.end"}), chain.log.names());
    EXPECT_EQ(&got, chain.log.calls[0].payload);
    EXPECT_EQ("s:q", Show(got));
    EXPECT_EQ(WordsOf(kT1), WordsOf(chain.log.calls[1].at));

    // An escape the upstream does not have.
    chain.log.clear();
    EXPECT_FALSE(chain.sink.pullEscape(StreamBaseType::k_EscapeQuality, got, time));
    EXPECT_EQ((std::vector<std::string>{"source.readEscape"}), chain.log.names());
}

namespace {

// A timed source that answers every read with a value and no time, and notes the time it was
// handed.
class UnstampedSource : public ISource, public ITimeReadable<double> {
public:
    void activate() override {}
    void deactivate() override {}
    void escape(IRequestSource::EscapeCommand, const VarData&) override {}
    IStream* getReadable() override { return static_cast<ITimeReadable<double>*>(this); }
    ITimeGroup* getTimeGroup() override { return nullptr; }
    bool read(double& value, AbsTime& time) override {
        handed = WordsOf(time);
        value = 1.5;
        return true;
    }
    bool readEscape(StreamBaseType::EscapeCommand, VarData&, AbsTime& time) override {
        handed = WordsOf(time);
        return true;
    }
    testsupport::Words handed{};
};

} // namespace

// A read hands upstream a time object holding the earliest time; an upstream that writes none
// gets that time announced.
TEST_F(Converter, AnUnstampedReadAnnouncesTheEarliestTime) {
    CallLog log;
    UnstampedSource source;
    RecordingSubscriber sub("sub", log);
    auto* c = new ConvertTWTR2WR<double, VarData>;
    c->connectInput(&source);
    c->subscribe(&sub);
    VarData got;
    EXPECT_TRUE(c->read(got));
    EXPECT_EQ(WordsOf(AbsTime::min), source.handed);
    ASSERT_EQ(2u, log.calls.size());
    EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(log.calls[0].at));

    source.handed = {};
    EXPECT_TRUE(c->readEscape(StreamBaseType::k_EscapeQuality, got));
    EXPECT_EQ(WordsOf(AbsTime::min), source.handed);
    c->unsubscribe(&sub);
    c->disconnectInput();
    c->release();
}

// Nothing to pass on, nothing published: the subscriber hears nothing and the latest time stays.
TEST_F(Converter, NoValueNoBatch) {
    struct Step {
        const char* what;
        bool linkInput;
        bool linkOutput;
        bool hasValue;
        bool push;
    };
    const Step steps[] = {
        {"upstream answers false", true, true, false, false},
        {"no in", false, true, true, false},
        {"no out", true, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Chain<VarData, NarrowString> chain(s.linkInput, s.linkOutput);
        chain.follow("sub");
        chain.source.hasValue = s.hasValue;
        chain.source.value = VarData(2.0);
        chain.log.clear();
        NarrowString got("kept");
        VarData payload;
        if (s.push) {
            chain.converter->write(VarData(2.0), kT1);
            chain.converter->writeBreak(kT1);
            chain.converter->writeEscape(StreamBaseType::k_EscapeQuality, payload, kT1);
        } else {
            EXPECT_FALSE(chain.converter->read(got));
            EXPECT_FALSE(chain.converter->readEscape(StreamBaseType::k_EscapeStatus, payload));
        }
        EXPECT_EQ("kept", testsupport::Text(got));
        for (const std::string& name : chain.log.names()) {
            EXPECT_EQ(0u, name.rfind("source.", 0)) << name;
        }
        EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(chain.group()->latestTime()));
    }
}

// Over a request hop upstream only: reads answer false, control still goes up, writes from
// upstream still pass and are published.
TEST_F(Converter, OverARequestInput) {
    CallLog log;
    FakeEndPoint<bool, true> source("source", log);
    FakeEndPoint<VarData, false> sink("sink", log);
    auto* c = new ConvertTWTR2WR<bool, VarData>;
    LinkHop(source.record, *c, true);
    LinkHop(*c, sink.record, false);
    EXPECT_EQ(nullptr, c->in);
    RecordingSubscriber sub("sub", log);
    c->subscribe(&sub);
    source.hasValue = true;
    log.clear();
    VarData got;
    EXPECT_FALSE(c->read(got));
    c->activate();
    c->write(true, kT1);
    EXPECT_EQ((std::vector<std::string>{"source.activate", "sub.begin", "sink.write", "sub.end"}),
              log.names());
    c->unsubscribe(&sub);
    UnlinkHop(source.record, *c);
    UnlinkHop(*c, sink.record);
    c->release();
}

namespace {

std::int32_t FailingWideToNarrow(std::uint32_t, std::uint32_t, const zu::vor::WChar*, std::int32_t, char*,
                                 std::int32_t, const char*, std::int32_t*) {
    errno = EILSEQ;
    return 0;
}

} // namespace

// A conversion that throws does so before the batch: no subscriber is called, nothing reaches
// the sink, the reader's object is kept.
TEST_F(Converter, AThrowingConversionCallsNoSubscriber) {
    const zu::vor::osdep::WideCharToMultiByteFunction saved = zu::vor::osdep::SystemWideCharToMultiByte();
    zu::vor::osdep::s_WideCharToMultiByte = FailingWideToNarrow;
    {
        Chain<VarData, NarrowString> chain;
        chain.follow("sub");
        chain.log.clear();
        EXPECT_ANY_THROW(chain.source.push(VarData(u"wide"), kT1));
        EXPECT_TRUE(chain.log.calls.empty());

        chain.source.hasValue = true;
        chain.source.value = VarData(u"wide");
        chain.source.valueTime = kT1;
        NarrowString got("kept");
        AbsTime time(0);
        EXPECT_ANY_THROW(chain.sink.pull(got, time));
        EXPECT_EQ((std::vector<std::string>{"source.read"}), chain.log.names());
        EXPECT_EQ("kept", testsupport::Text(got));
        EXPECT_EQ(WordsOf(AbsTime::min), WordsOf(chain.group()->latestTime()));
    }
    zu::vor::osdep::s_WideCharToMultiByte = saved;
}

// A downstream write that throws leaves the batch open at its time: a subscriber joining then is
// told that time at once. The next completed publication closes it.
TEST_F(Converter, AThrowingDownstreamWriteLeavesTheBatchOpen) {
    Chain<double, double, FakeEndPoint<double, true>, HookedEndPoint<double, false>> chain;
    chain.follow("early");
    chain.sink.onPush = [] { throw std::runtime_error("downstream"); };
    chain.log.clear();
    EXPECT_THROW(chain.source.push(1.0, kT1), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"early.begin", "sink.write"}), chain.log.names());
    EXPECT_EQ(WordsOf(kT1), WordsOf(chain.group()->latestTime()));

    chain.log.clear();
    chain.follow("late");
    ASSERT_EQ((std::vector<std::string>{"late.begin"}), chain.log.names());
    EXPECT_EQ(WordsOf(kT1), WordsOf(chain.log.calls[0].at));

    chain.sink.onPush = nullptr;
    chain.source.push(2.0, kT2);
    chain.log.clear();
    chain.follow("after");
    EXPECT_TRUE(chain.log.calls.empty());
}

// A read nested inside a downstream write opens and closes a batch of its own inside the
// write's; the write's end follows.
TEST_F(Converter, AReadNestedInAWriteShowsItsBatchInside) {
    Chain<VarData, double, FakeEndPoint<VarData, true>, HookedEndPoint<double, false>> chain;
    chain.follow("sub");
    chain.source.hasValue = true;
    chain.source.value = VarData(4.0);
    chain.source.valueTime = kT2;
    double nested = 0.0;
    chain.sink.onPush = [&] {
        AbsTime unused(0);
        EXPECT_TRUE(chain.sink.pull(nested, unused));
    };
    chain.log.clear();
    chain.source.push(VarData(1.0), kT1);
    EXPECT_EQ((std::vector<std::string>{"sub.begin", "sink.write", "source.read", "sub.begin", "sub.end",
                                        "sub.end"}),
              chain.log.names());
    EXPECT_EQ(WordsOf(kT1), WordsOf(chain.log.calls[0].at));
    EXPECT_EQ(WordsOf(kT2), WordsOf(chain.log.calls[3].at));
    EXPECT_EQ(4.0, nested);
    EXPECT_EQ(WordsOf(kT2), WordsOf(chain.group()->latestTime()));
}

// The converter's own group through both halves, the node and its source face, before, while and after
// linking; never the upstream's. A group announced from upstream goes downstream as it is, and the
// converter's subscribers hear nothing of it.
TEST_F(Converter, ItsOwnGroupThroughEveryFace) {
    TimeGroup upstreamGroup;
    TimeGroup announced;
    Chain<NarrowString, VarData> chain(false, false);
    chain.source.group = &upstreamGroup;
    ConvertTWTR2WR<NarrowString, VarData>& c = *chain.converter;
    ITimeGroup* const own = static_cast<TimeGroup*>(&c);
    ASSERT_NE(nullptr, own);
    const auto askAll = [&](const char* when) {
        SCOPED_TRACE(when);
        ConvertTW2W<NarrowString, VarData>& pushHalf = c;
        ConvertTR2R<NarrowString, VarData>& pullHalf = c;
        OneToOne& node = c;
        EXPECT_EQ(own, pushHalf.getTimeGroup());
        EXPECT_EQ(own, pullHalf.getTimeGroup());
        EXPECT_EQ(own, node.getTimeGroup());
        EXPECT_EQ(own, c.getSource()->getTimeGroup());
    };
    askAll("before linking");
    LinkHop(chain.source.record, c, false);
    LinkHop(c, chain.sink.record, false);
    chain.inputLinked = chain.outputLinked = true;
    askAll("linked");

    chain.follow("sub");
    chain.log.clear();
    c.getSink()->onTimeGroupChange(&announced);
    ASSERT_EQ((std::vector<std::string>{"sink.onTimeGroupChange"}), chain.log.names());
    EXPECT_EQ(&announced, chain.log.calls[0].argument);

    chain.unlink();
    askAll("unlinked");
}

// Destroying the converter tells its subscribers freeingGroup in order, after the halves and
// without end(), also with a batch left open; an unsubscribe inside skips nobody; no neighbour
// is called.
TEST_F(Converter, DestructionTellsEverySubscriber) {
    CallLog log;
    HookedEndPoint<bool, false> sink("sink", log);
    FakeEndPoint<bool, true> source("source", log);
    auto* c = new ConvertTWTR2WR<bool, bool>;
    LinkHop(source.record, *c, false);
    LinkHop(*c, sink.record, false);
    RecordingSubscriber s1("s1", log);
    RecordingSubscriber s2("s2", log);
    c->subscribe(&s1);
    c->subscribe(&s2);
    ITimeGroup* const group = c->getTimeGroup();
    s1.onFreeingGroup = [&](ITimeGroup* g) { g->unsubscribe(&s1); };
    sink.onPush = [] { throw std::runtime_error("leave the batch open"); };
    EXPECT_ANY_THROW(source.push(true, kT1));
    UnlinkHop(source.record, *c);
    UnlinkHop(*c, sink.record);
    log.clear();
    c->release();
    ASSERT_EQ((std::vector<std::string>{"s1.freeingGroup", "s2.freeingGroup"}), log.names());
    EXPECT_EQ(group, log.calls[0].argument);
    EXPECT_EQ(group, log.calls[1].argument);
    EXPECT_EQ(0, LiveWiringNodes());
}
