/*
 * Drives real mergers between recording fakes and checks what arrives at the far end. A test links
 * a sink below the merger and sources above its inputs, then pushes values down from the sources
 * or sends requests up from the sink. Where logged calls are compared, the log is cleared after
 * the wiring, so only that traffic counts. The fakes of one test share one CallLog, so its order
 * is the order of calls across all its end points. The later tests change links and inputs by hand
 * to see how the input list, the output and the node count follow.
 */
#include "zu/kestro/sig/Merger.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/FanTestSupport.h"
#include "support/wiring/Hop.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;
using testsupport::LinkHop;
using testsupport::Listed;
using testsupport::RecordOf;
using testsupport::UnlinkHop;
using zu::vor::AbsTime;

namespace {

using Sink = FakeEndPoint<double, false>;
using Source = FakeEndPoint<double, false>;
using Names = std::vector<std::string>;

class MergerTest : public testsupport::FanTest {};

// A merger in front of sink, with one input per source, each fed by a request hop, as the wiring
// builds it.
template <typename Merger>
struct Fan : testsupport::OwnedFan<Merger> {
    // A copy of the base's pointer, taken once the base is constructed. The base depends on the
    // template parameter, so its member is found only through this->.
    Merger* const merger = this->node;
    template <typename Fake>
    void linkSink(Fake& sink) {
        // The upstream end of a hop comes first: here that is the merger, in feed it is the
        // source.
        LinkHop(*merger, sink.record, true);
    }
    // A new input, fed by source when there is one.
    template <typename Fake>
    IDataItem* feed(Fake* source) {
        // The input takes its place in the list here, whether or not it gets linked. A null source
        // therefore gives an unlinked input that a test can link later; its caller has to name the
        // fake's type, which cannot be deduced from nullptr.
        IDataItem* const input = merger->addInput();
        if (source != nullptr) {
            LinkHop(source->record, RecordOf(input), true);
        }
        return input;
    }
};

// Turns pointers into names by position: names[i] belongs to all[i], so names must be at least as
// long as all. The order of items is kept and a repeated item repeats its name. A pointer that is
// not in all adds nothing, so all has to list each input the test may meet.
Names Of(const std::vector<IDataItem*>& items, const std::vector<IDataItem*>& all,
         const std::vector<std::string>& names) {
    Names out;
    for (IDataItem* item : items) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == item) {
                out.push_back(names[i]);
            }
        }
    }
    return out;
}

// For one instantiation: a value and a break written into either of two inputs reach the sink
// in arrival order, the value as the writer's own object.
template <typename T, bool Timed, typename Merger>
void ForwardsByReference() {
    // Eight instantiations run through the same lines, so a failure has to say which one it came
    // from.
    SCOPED_TRACE(typeid(Merger).name());
    CallLog log;
    FakeEndPoint<T, Timed> sink("sink", log, k_SinkFace);
    FakeEndPoint<T, Timed> a("a", log, k_SourceFace);
    FakeEndPoint<T, Timed> b("b", log, k_SourceFace);
    Fan<Merger> fan;
    fan.linkSink(sink);
    fan.feed(&a);
    fan.feed(&b);
    // The checks below index the log from 0, so anything recorded during linking has to go first.
    log.clear();
    const T value = testsupport::Sample<T>();
    EXPECT_TRUE(b.push(value));
    EXPECT_TRUE(a.pushBreak());
    EXPECT_TRUE(a.push(value));
    EXPECT_EQ((Names{"sink.write", "sink.writeBreak", "sink.write"}), log.names());
    // The log keeps the address the sink was given. If it equals the address of the writer's
    // variable, no copy was made on the way. Entry 1 is the break, so the two values are entries 0
    // and 2.
    EXPECT_EQ(&value, log.calls[0].value);
    EXPECT_EQ(&value, log.calls[2].value);
}

} // namespace

TEST_F(MergerTest, EveryInstantiationForwardsValuesByReference) {
    // The flag has to agree with the merger: false with MergerW, true with MergerTW. A sink of the
    // other timing would get nothing, as OnlyASinkStreamOfTheMergersKindIsUsed shows.
    ForwardsByReference<VarData, false, MergerW<VarData>>();
    ForwardsByReference<double, false, MergerW<double>>();
    ForwardsByReference<bool, false, MergerW<bool>>();
    ForwardsByReference<zu::vor::NarrowString, false, MergerW<zu::vor::NarrowString>>();
    ForwardsByReference<VarData, true, MergerTW<VarData>>();
    ForwardsByReference<double, true, MergerTW<double>>();
    ForwardsByReference<bool, true, MergerTW<bool>>();
    ForwardsByReference<zu::vor::NarrowString, true, MergerTW<zu::vor::NarrowString>>();
}

TEST_F(MergerTest, WithoutInputsActivationReachesNobody) {
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Fan<MergerW<double>> fan;
    fan.linkSink(sink);
    // Linking gave the sink the merger itself as its upstream. This is an ASSERT because the next
    // lines call through the pointer.
    ASSERT_EQ(static_cast<IRequestSource*>(fan.merger), sink.requestUpstream);
    log.clear();
    sink.requestUpstream->activate();
    sink.requestUpstream->deactivate();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(fan.merger->getInputs().empty());
}

TEST_F(MergerTest, WithoutOutputLinkValuesAreDropped) {
    CallLog log;
    Source a("a", log, k_SourceFace);
    Source b("b", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    fan.feed(&a);
    fan.feed(&b);
    log.clear();
    const VarData payload(true);
    // The inputs offer their streams, so the sources do push.
    EXPECT_TRUE(a.push(1.0));
    EXPECT_TRUE(b.pushBreak());
    EXPECT_TRUE(a.pushEscape(StreamBaseType::k_EscapeQuality, payload));
    // A true result from a push says only that the source had a stream to write to, not that a
    // sink got anything.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(MergerTest, InputsWrittenInTurnArriveInOrderWithRepeats) {
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Source a("a", log, k_SourceFace);
    Source b("b", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    fan.linkSink(sink);
    fan.feed(&a);
    fan.feed(&b);
    a.push(1.0);
    b.push(2.0);
    b.push(2.0);
    a.pushBreak();
    a.push(3.0);
    b.push(3.0);
    // One entry for each call above. Equal neighbours are not merged into one: 2.0 comes twice
    // from b, and 3.0 once from each input. The break at index 3 is recorded with the value 0.0.
    const std::vector<double> expected{1.0, 2.0, 2.0, 0.0, 3.0, 3.0};
    ASSERT_EQ(expected.size(), sink.received.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(i == 3 ? "writeBreak" : "write", sink.received[i].op) << i;
        EXPECT_EQ(expected[i], sink.received[i].value) << i;
    }
}

// The timed input stamps what it forwards with the wall clock at that moment, not with the
// writer's stamp: two writes with one stamp arrive with two times.
TEST_F(MergerTest, TimedInputsStampWithTheTimeOfPassing) {
    using Timed = FakeEndPoint<VarData, true>;
    CallLog log;
    Timed sink("sink", log, k_SinkFace);
    Timed a("a", log, k_SourceFace);
    Timed b("b", log, k_SourceFace);
    Fan<MergerTW<VarData>> fan;
    fan.linkSink(sink);
    fan.feed(&a);
    fan.feed(&b);
    // Shared by all three writes. If the merger passed it on, the sink would see one time three
    // times over.
    const AbsTime stamp(5);

    // The order is set, read, push: the expected time has to be read under the same clock setting
    // as the write it is compared with.
    zuTimeServiceTest::setWallClock(1700000000, 250000000);
    const AbsTime first = timer::now();
    a.push(VarData(1.0), stamp);
    zuTimeServiceTest::setWallClock(1700000001, 0);
    const AbsTime second = timer::now();
    b.push(VarData(2.0), stamp);
    zuTimeServiceTest::setWallClock(1700000002, 500000000);
    const AbsTime third = timer::now();
    a.pushBreak(stamp);

    // Guards the test itself: if two clock settings gave equal times, the comparisons below could
    // not tell a fresh stamp from an old one.
    ASSERT_TRUE(first != second);
    ASSERT_EQ(3u, sink.received.size());
    EXPECT_EQ("write", sink.received[0].op);
    EXPECT_TRUE(first == sink.received[0].time);
    EXPECT_EQ("write", sink.received[1].op);
    EXPECT_TRUE(second == sink.received[1].time);
    EXPECT_EQ("writeBreak", sink.received[2].op);
    EXPECT_TRUE(third == sink.received[2].time);
}

TEST_F(MergerTest, EscapesStopAtTheMergerBothWays) {
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Source a("a", log, k_SourceFace);
    FakeEndPoint<double, true> timedSink("timedSink", log, k_SinkFace);
    FakeEndPoint<double, true> timedSource("timedSource", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    Fan<MergerTW<double>> timedFan;
    fan.linkSink(sink);
    fan.feed(&a);
    timedFan.linkSink(timedSink);
    timedFan.feed(&timedSource);
    log.clear();
    const VarData payload(true);
    // Each round sends four escapes, two down from the sources and two up from the sinks, so the
    // five commands make twenty calls. The two directions have separate command enumerations,
    // hence the two casts of the same number.
    for (std::uint32_t command = 0; command <= 4; ++command) {
        const auto c = static_cast<StreamBaseType::EscapeCommand>(command);
        a.pushEscape(c, payload);
        timedSource.pushEscape(c, payload, AbsTime(3));
        sink.requestUpstream->escape(static_cast<IRequestSource::EscapeCommand>(command), payload);
        timedSink.requestUpstream->escape(static_cast<IRequestSource::EscapeCommand>(command), payload);
    }
    EXPECT_TRUE(log.calls.empty());
}

// Activation from the sink reaches every linked input's source in the order the inputs were
// added, whatever the order of linking; an unlinked input is passed over.
TEST_F(MergerTest, ActivationReachesTheLinkedInputsInListOrder) {
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Source first("first", log, k_SourceFace);
    Source third("third", log, k_SourceFace);
    Source fourth("fourth", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    fan.linkSink(sink);
    // Inputs 1 and 3 are linked only after input 4, and 3 before 1, while input 2 stays unlinked.
    // A walk in order of linking would give fourth, third, first.
    IDataItem* const in1 = fan.feed<Source>(nullptr);
    fan.feed<Source>(nullptr);
    IDataItem* const in3 = fan.feed<Source>(nullptr);
    fan.feed(&fourth);
    LinkHop(third.record, RecordOf(in3), true);
    LinkHop(first.record, RecordOf(in1), true);
    log.clear();
    sink.requestUpstream->activate();
    // Deactivation walks the list in the same forward order as activation, not in reverse.
    sink.requestUpstream->deactivate();
    sink.requestUpstream->activate();
    EXPECT_EQ(
        (Names{"first.activate", "third.activate", "fourth.activate", "first.deactivate", "third.deactivate",
               "fourth.deactivate", "first.activate", "third.activate", "fourth.activate"}),
        log.names());

    // An unlinked input is passed over again.
    UnlinkHop(third.record, RecordOf(in3));
    log.clear();
    sink.requestUpstream->deactivate();
    // The walk passes over the input that third fed and still goes on to the one after it.
    EXPECT_EQ((Names{"first.deactivate", "fourth.deactivate"}), log.names());
}

TEST_F(MergerTest, AnUpstreamExceptionEndsTheActivationWalk) {
    // Records the call before it throws, so the log shows that the walk got as far as this source.
    struct Throwing : Source {
        using Source::Source;
        void activate() override {
            Source::activate();
            throw std::runtime_error("activate");
        }
    };
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Source a("a", log, k_SourceFace);
    Throwing b("b", log, k_SourceFace);
    Source c("c", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    fan.linkSink(sink);
    fan.feed(&a);
    // Handed over as a plain Source; activate is virtual, so the throwing override still runs.
    fan.feed<Source>(&b);
    fan.feed(&c);
    log.clear();
    // The merger lets the exception through to the caller. The source c, next in the list, is not
    // activated, and a, already activated, is not deactivated again.
    EXPECT_THROW(sink.requestUpstream->activate(), std::runtime_error);
    EXPECT_EQ((Names{"a.activate", "b.activate"}), log.names());
    EXPECT_EQ(3u, fan.merger->getInputs().size());
}

TEST_F(MergerTest, RemoveInputTakesOutOnlyItsOwnInput) {
    CallLog log;
    Sink sink("sink", log, k_SinkFace);
    Source a("a", log, k_SourceFace);
    Source b("b", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    Fan<MergerW<double>> other;
    fan.linkSink(sink);
    IDataItem* const ia = fan.feed(&a);
    IDataItem* const ib = fan.feed(&b);
    IDataItem* const foreign = other.feed<Source>(nullptr);
    auto* const adapter = new OneToOne;
    const std::vector<IDataItem*> all{ia, ib, foreign};
    const Names names{"ia", "ib", "foreign"};

    // Three kinds of stranger: an input of another merger, a node that is no merger's input, and
    // null. Each must leave the list as it was. The casts give the braced list a single element
    // type.
    for (IDataItem* stranger :
         {foreign, static_cast<IDataItem*>(adapter), static_cast<IDataItem*>(nullptr)}) {
        fan.merger->removeInput(stranger);
        EXPECT_EQ((Names{"ia", "ib"}), Of(Listed(*fan.merger), all, names));
    }
    EXPECT_EQ((Names{"foreign"}), Of(Listed(*other.merger), all, names));
    adapter->release();

    // Taken out, the input lives on but activation no longer reaches its source.
    const std::int32_t live = LiveWiringNodes();
    fan.merger->removeInput(ia);
    EXPECT_EQ((Names{"ib"}), Of(Listed(*fan.merger), all, names));
    EXPECT_EQ(live, LiveWiringNodes());
    log.clear();
    sink.requestUpstream->activate();
    EXPECT_EQ((Names{"b.activate"}), log.names());
    // An input that was taken out is the caller's to end. The test undoes the hop to its source
    // and then releases it, which lowers the count by exactly one.
    UnlinkHop(a.record, RecordOf(ia));
    ia->release();
    EXPECT_EQ(live - 1, LiveWiringNodes());
}

TEST_F(MergerTest, ReleasingAnInputShortensTheListAndEndsIt) {
    Fan<MergerTW<bool>> fan;
    IDataItem* const i1 = fan.feed<FakeEndPoint<bool, true>>(nullptr);
    IDataItem* const i2 = fan.feed<FakeEndPoint<bool, true>>(nullptr);
    IDataItem* const i3 = fan.feed<FakeEndPoint<bool, true>>(nullptr);
    // The merger and its three inputs are one node each: 1 + 3 = 4.
    EXPECT_EQ(4, LiveWiringNodes());
    i2->release();
    EXPECT_EQ(3, LiveWiringNodes());
    // Release alone takes the input out of the merger's list, with no call to removeInput, and the
    // others keep their order.
    EXPECT_EQ((std::vector<IDataItem*>{i1, i3}), Listed(*fan.merger));
    i1->release();
    EXPECT_EQ((std::vector<IDataItem*>{i3}), Listed(*fan.merger));
}

// A sink without a stream of the merger's kind leaves out null; so does a null sink, even after
// a good link. A new link makes every input forward again at once.
TEST_F(MergerTest, OnlyASinkStreamOfTheMergersKindIsUsed) {
    CallLog log;
    FakeEndPoint<bool, false> otherType("otherType", log, k_SinkFace);
    FakeEndPoint<double, true> otherTiming("otherTiming", log, k_SinkFace);
    Sink noSinkFace("noSinkFace", log, k_SourceFace);
    Sink sink("sink", log, k_SinkFace);
    Source a("a", log, k_SourceFace);
    Source b("b", log, k_SourceFace);
    Fan<MergerW<double>> fan;
    fan.feed(&a);
    fan.feed(&b);
    const auto pushBoth = [&] {
        a.push(1.0);
        b.push(2.0);
        a.pushBreak();
    };

    // In turn: another value type, the right type with other timing, a fake built with only the
    // source face, and no sink at all.
    ISink* const wrong[] = {otherType.getSink(), otherTiming.getSink(), &noSinkFace, nullptr};
    for (ISink* target : wrong) {
        // The merger returns itself and stores the target even when it cannot use it, so neither
        // the result nor output tells whether values will flow.
        EXPECT_EQ(static_cast<IRequestSource*>(fan.merger), fan.merger->connectRequestOutput(target));
        EXPECT_EQ(target, fan.merger->output);
        log.clear();
        pushBoth();
        EXPECT_TRUE(log.calls.empty());
        fan.merger->disconnectOutput();
    }

    fan.merger->connectRequestOutput(&sink);
    pushBoth();
    EXPECT_EQ(3u, sink.received.size());
    // Two ways to lose a good link follow, a null sink and disconnectOutput, with one round of
    // three pushes after each. A stream kept from before would raise the count above 3.
    fan.merger->connectRequestOutput(nullptr);
    pushBoth();
    fan.merger->connectRequestOutput(&sink);
    fan.merger->disconnectOutput();
    EXPECT_EQ(nullptr, fan.merger->output);
    pushBoth();
    EXPECT_EQ(3u, sink.received.size());

    fan.merger->connectRequestOutput(&sink);
    pushBoth();
    // Three from the first link and three from this one: what was pushed in between was dropped,
    // not kept for later.
    EXPECT_EQ(6u, sink.received.size());
}
