/*
 * Runs one set of typed tests over untimed and timed converters with VarData on exactly one side,
 * checking the linking, forwarding and release they share rather than the values they convert. The
 * fixture picks the stream interfaces by timing and hides the two call signatures behind static
 * helpers, so a test body is written once for both families. Where a whole path is needed, a
 * ConverterChain joins a fake source, the converter and a fake sink; the test pushes, pulls or
 * sends control at one end and reads the shared call log and the sink's received list. The log is
 * cleared after linking, so that the calls made while joining do not count. A converter a test
 * makes with new must be given back through release.
 */
#include "zu/kestro/sig/ConverterFrame.h"

#include "support/TextOf.h"
#include "support/wiring/ConverterChain.h"
#include "support/wiring/NoLiveNodes.h"
#include "support/wiring/ShowValue.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/ConvertTWTR2TWTR.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::ConverterChain;
using testsupport::ConverterKind;
using testsupport::FakeEndPoint;
using testsupport::LinkHop;
using testsupport::Show;
using testsupport::Text;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

// A value of each type that no converter would make from a default.
template <typename T>
T Sample();
template <>
bool Sample<bool>() {
    // A value-initialised bool is false, so a true still in place after a failed read shows that
    // nothing was stored.
    return true;
}
template <>
double Sample<double>() {
    // Has an exact binary form, so comparing it before and after a call involves no rounding.
    return -7.25;
}
template <>
NarrowString Sample<NarrowString>() {
    return NarrowString("sample");
}
template <>
VarData Sample<VarData>() {
    return VarData("sample");
}

// A type other than T, for a stream of the wrong value type.
template <typename T>
using OtherType = std::conditional_t<std::is_same<T, VarData>::value, double, VarData>;

// Kind supplies the converter class, its two value types and its timing. For a timed double to
// VarData pair, Own is ITimeWritable<double> and OwnReadable is ITimeReadable<VarData>: the
// writable face takes the input type, the readable face gives the output type.
template <typename Kind>
class ConverterFrame : public testsupport::NoLiveNodes {
protected:
    using A = typename Kind::A;
    using B = typename Kind::B;
    using Chain = ConverterChain<Kind>;
    using Own = std::conditional_t<Kind::Timed, ITimeWritable<A>, IWritable<A>>;
    using OwnReadable = std::conditional_t<Kind::Timed, ITimeReadable<B>, IReadable<B>>;

    // Calls the converter's own faces, untimed or timed.
    static void Write(typename Kind::Type& c, const A& v, const AbsTime& t) {
        // The branch has to be if constexpr: the one not taken is discarded for the given Kind, so
        // an untimed converter needs no write that takes a time, and a timed one needs none
        // without it.
        if constexpr (Kind::Timed) {
            c.write(v, t);
        } else {
            (void)t;
            c.write(v);
        }
    }
    static bool Read(typename Kind::Type& c, B& v, AbsTime& t) {
        if constexpr (Kind::Timed) {
            return c.read(v, t);
        } else {
            (void)t;
            // The untimed read has no time to give, so the caller's t keeps its value.
            return c.read(v);
        }
    }
    static bool ReadEscape(typename Kind::Type& c, StreamBaseType::EscapeCommand command, VarData& payload,
                           AbsTime& t) {
        if constexpr (Kind::Timed) {
            return c.readEscape(command, payload, t);
        } else {
            (void)t;
            return c.readEscape(command, payload);
        }
    }
};

using Instances = ::testing::Types<
    ConverterKind<ConvertWR2WR, bool, VarData, false>, ConverterKind<ConvertWR2WR, double, VarData, false>,
    ConverterKind<ConvertWR2WR, NarrowString, VarData, false>,
    ConverterKind<ConvertWR2WR, VarData, bool, false>, ConverterKind<ConvertWR2WR, VarData, double, false>,
    ConverterKind<ConvertWR2WR, VarData, NarrowString, false>,
    ConverterKind<ConvertTWTR2TWTR, bool, VarData, true>,
    ConverterKind<ConvertTWTR2TWTR, double, VarData, true>,
    ConverterKind<ConvertTWTR2TWTR, NarrowString, VarData, true>,
    ConverterKind<ConvertTWTR2TWTR, VarData, bool, true>,
    ConverterKind<ConvertTWTR2TWTR, VarData, double, true>,
    ConverterKind<ConvertTWTR2TWTR, VarData, NarrowString, true>>;
// Twelve instances, six per timing: bool, double and NarrowString, each to and from VarData. A
// test body must therefore compile for both timings and for VarData on either side.
TYPED_TEST_SUITE(ConverterFrame, Instances);

} // namespace

// A fresh converter: its own record, the family's flags, no links, and its own stream faces.
TYPED_TEST(ConverterFrame, AFreshConverter) {
    using Own = typename TestFixture::Own;
    using OwnReadable = typename TestFixture::OwnReadable;
    auto* c = new typename TypeParam::Type;
    EXPECT_EQ(1, LiveWiringNodes());
    IDataItem* const item = c;
    // Compared as IDataItem pointers, because under multiple inheritance the address of a base can
    // differ from that of the converter itself.
    EXPECT_EQ(item, c->owner);
    EXPECT_EQ(TypeParam::Flags, c->streamInfo.flags);
    // The types are the factory's to write.
    EXPECT_EQ(k_StreamNone, c->streamInfo.inputType);
    EXPECT_EQ(k_StreamNone, c->streamInfo.outputType);
    EXPECT_EQ(nullptr, c->sinks);
    EXPECT_EQ(nullptr, c->sources);
    EXPECT_EQ(nullptr, c->output);
    EXPECT_EQ(nullptr, c->input);
    EXPECT_EQ(nullptr, c->requestInput);
    EXPECT_EQ(nullptr, c->out);
    EXPECT_EQ(nullptr, c->in);
    // The inner cast selects the writable face before going to IStream, so the test tells this
    // stream from the readable one checked next.
    EXPECT_EQ(static_cast<IStream*>(static_cast<Own*>(c)), c->getWritable());
    EXPECT_EQ(static_cast<IStream*>(static_cast<OwnReadable*>(c)), c->getReadable());
    // Also through the chain node's faces, as neighbours ask.
    EXPECT_EQ(c->getWritable(), c->getSink()->getWritable());
    EXPECT_EQ(c->getReadable(), c->getSource()->getReadable());
    // The group is asked from upstream, and a fresh converter has no input to ask.
    EXPECT_EQ(nullptr, c->getSource()->getTimeGroup());
    item->release();
}

// out and in are found only on a stream of the converter's own type and timing; a null
// neighbour is recorded and leaves them as they were.
TYPED_TEST(ConverterFrame, StreamsOfAnotherTypeOrTimingCountAsNone) {
    using A = typename TestFixture::A;
    using B = typename TypeParam::B;
    constexpr bool timed = TypeParam::Timed;
    CallLog log;
    // The fakes differ from a fitting neighbour in one respect at a time. For an untimed double to
    // VarData converter, otherTiming is a timed VarData end and otherType an untimed double end.
    // noSink has the right type and timing, so its face argument is what sets it apart.
    FakeEndPoint<B, !timed> otherTiming("other timing", log);
    FakeEndPoint<OtherType<B>, timed> otherType("other type", log);
    FakeEndPoint<A, !timed> otherTimingUp("other timing up", log);
    FakeEndPoint<OtherType<A>, timed> otherTypeUp("other type up", log);
    FakeEndPoint<B, timed> noSink("no sink face", log, testsupport::k_SourceFace);

    for (ISink* sink : {otherTiming.getSink(), otherType.getSink(), noSink.getSink()}) {
        // A new converter for each neighbour, so an out found or cleared earlier cannot influence
        // the result.
        auto* c = new typename TypeParam::Type;
        // Linking succeeds even when no stream fits: the converter still answers with its source
        // face and records the neighbour in output, while out stays null. A non-null output
        // therefore does not imply a usable out.
        EXPECT_EQ(c->getSource(), c->connectOutput(sink));
        EXPECT_EQ(sink, c->output);
        EXPECT_EQ(nullptr, c->out);
        // With out null the value is dropped; the empty received lists checked after the loops
        // confirm it.
        TestFixture::Write(*c, Sample<A>(), AbsTime(0));
        c->release();
    }
    for (ISource* source : {otherTimingUp.getSource(), otherTypeUp.getSource()}) {
        auto* c = new typename TypeParam::Type;
        EXPECT_EQ(c->getSink(), c->connectInput(source));
        EXPECT_EQ(source, c->input);
        EXPECT_EQ(nullptr, c->in);
        // Preloaded so that a read which returns false but still stores something would be
        // noticed.
        B b = Sample<B>();
        AbsTime t(5);
        EXPECT_FALSE(TestFixture::Read(*c, b, t));
        EXPECT_EQ(Show(Sample<B>()), Show(b));
        c->release();
    }
    EXPECT_TRUE(otherTiming.received.empty());
    EXPECT_TRUE(otherType.received.empty());

    typename TestFixture::Chain chain;
    auto* const c = chain.converter;
    ASSERT_NE(nullptr, c->out);
    ASSERT_NE(nullptr, c->in);
    // Saved before the null connects, which reset output and input but not these. After such a
    // call output is null while out still points at the old stream; the disconnect calls are what
    // clear it.
    auto* const out = c->out;
    auto* const in = c->in;
    c->connectOutput(nullptr);
    c->connectInput(nullptr);
    EXPECT_EQ(nullptr, c->output);
    EXPECT_EQ(nullptr, c->input);
    EXPECT_EQ(out, c->out);
    EXPECT_EQ(in, c->in);
    // disconnectOutput clears out, also a second time.
    c->disconnectOutput();
    c->disconnectOutput();
    EXPECT_EQ(nullptr, c->out);
    c->disconnectInput();
    EXPECT_EQ(nullptr, c->in);
    // The links were taken off by hand rather than through chain.unlink(), so the chain's own flag
    // has to be brought in line.
    chain.isLinked = false;
}

// Two converters are joined to the same sink, one by a full hop and one by a request hop, and
// their fields are compared. The answers differ in static type, ISource against IRequestSource,
// hence the cast.
TYPED_TEST(ConverterFrame, ARequestOutputIsMadeAsAFullOne) {
    CallLog log;
    FakeEndPoint<typename TypeParam::B, TypeParam::Timed> sink("sink", log);
    auto* full = new typename TypeParam::Type;
    auto* request = new typename TypeParam::Type;
    IRequestSource* const answered = request->connectRequestOutput(sink.getSink());
    EXPECT_EQ(full->getSource(), full->connectOutput(sink.getSink()));
    EXPECT_EQ(static_cast<IRequestSource*>(request->getSource()), answered);
    EXPECT_EQ(request->getRequestSource(), answered);
    EXPECT_EQ(full->output, request->output);
    EXPECT_EQ(full->out, request->out);
    // Equality alone would also hold if both had failed to find a stream.
    EXPECT_NE(nullptr, request->out);
    full->release();
    request->release();
}

// Joined by request hops: no reads, control reaches the request source, writes pass.
TYPED_TEST(ConverterFrame, OverARequestInput) {
    using A = typename TestFixture::A;
    using B = typename TestFixture::B;
    // The true argument joins the chain by request hops, which leaves input and in null and keeps
    // the upstream link in requestInput.
    typename TestFixture::Chain chain(true);
    auto* const c = chain.converter;
    EXPECT_EQ(nullptr, c->input);
    EXPECT_EQ(nullptr, c->in);
    // The source has a value and an escape ready, so the failed reads below come from the missing
    // in, not from an empty source.
    chain.source.hasValue = true;
    chain.source.value = Sample<A>();
    chain.source.escapes[1] = VarData(1.0);

    chain.log.clear();
    B b = Sample<B>();
    VarData payload(2.0);
    AbsTime t(3);
    EXPECT_FALSE(TestFixture::Read(*c, b, t));
    EXPECT_FALSE(TestFixture::ReadEscape(*c, StreamBaseType::k_EscapeAttributes, payload, t));
    EXPECT_EQ(Show(Sample<B>()), Show(b));
    EXPECT_EQ(2.0, payload.getDoubleValue());
    EXPECT_TRUE(AbsTime(3) == t);

    const VarData control(true);
    c->getSource()->activate();
    c->getSource()->deactivate();
    c->getSource()->escape(IRequestSource::EscapeCommand(9), control);
    EXPECT_EQ((std::vector<std::string>{"source.activate", "source.deactivate", "source.escape"}),
              chain.log.names());
    // Compares addresses: the caller's payload object is handed on, not a copy of it.
    EXPECT_EQ(&control, chain.log.calls[2].payload);
    EXPECT_EQ(9u, chain.log.calls[2].command);

    // Writing needs out alone, so a push still gets through although the converter cannot read.
    chain.source.push(Sample<A>());
    ASSERT_EQ(1u, chain.sink.received.size());
    EXPECT_EQ("write", chain.sink.received[0].op);

    // disconnectInput drops the request link as well, after which control calls have nowhere to go
    // and are silently ignored.
    c->disconnectInput();
    EXPECT_EQ(nullptr, c->requestInput);
    chain.log.clear();
    c->getSource()->activate();
    EXPECT_TRUE(chain.log.calls.empty());
}

// Breaks and escapes pass unchanged, the payload object itself, whatever the pair.
TYPED_TEST(ConverterFrame, BreaksAndEscapesPassAsTheyAre) {
    typename TestFixture::Chain chain;
    const AbsTime t(42);
    const VarData payload(true);
    chain.log.clear();
    chain.source.pushBreak(t);
    for (std::uint32_t command = 0; command <= 4; ++command) {
        chain.source.pushEscape(StreamBaseType::EscapeCommand(command), payload, t);
    }
    // One break plus the five escapes 0 to 4. The break takes index 0, so escape command 3 is
    // found at index 4.
    ASSERT_EQ(6u, chain.log.calls.size());
    EXPECT_EQ("writeBreak", chain.log.calls[0].op);
    for (std::uint32_t command = 0; command <= 4; ++command) {
        const testsupport::Call& call = chain.log.calls[command + 1];
        EXPECT_EQ("sink.writeEscape", call.who + "." + call.op);
        EXPECT_EQ(command, call.command);
        EXPECT_EQ(&payload, call.payload);
        // A timed converter passes on the caller's time object itself; an untimed one has no time,
        // which the log shows as null.
        EXPECT_EQ(TypeParam::Timed ? static_cast<const void*>(&t) : nullptr, call.time);
    }
    for (const auto& r : chain.sink.received) {
        if (r.op == "writeEscape") {
            // Escape payloads are not converted: a bool stays a bool even when the converter's
            // output type is double or NarrowString.
            EXPECT_EQ(VarData::k_Bool, r.payload.getTypeWord());
        }
    }

    // Read escapes: the upstream fills the reader's payload; no escape kept answers false.
    chain.source.escapes[3] = VarData("status");
    chain.log.clear();
    VarData got;
    AbsTime at(0);
    EXPECT_TRUE(TestFixture::ReadEscape(*chain.converter, StreamBaseType::k_EscapeStatus, got, at));
    // The upstream fills the reader's own object, with no temporary in the converter.
    EXPECT_EQ(&got, chain.log.calls.back().payload);
    EXPECT_EQ(3u, chain.log.calls.back().command);
    EXPECT_EQ("status", Text(got.getAnsiString()));
    VarData untouched(5.0);
    EXPECT_FALSE(TestFixture::ReadEscape(*chain.converter, StreamBaseType::k_EscapeQuality, untouched, at));
    EXPECT_EQ(5.0, untouched.getDoubleValue());
}

// Without a value upstream the reader's object stays as it was; without out nothing arrives.
TYPED_TEST(ConverterFrame, NoValueNoStream) {
    using A = typename TestFixture::A;
    using B = typename TestFixture::B;
    typename TestFixture::Chain chain;
    chain.source.hasValue = false;
    B b = Sample<B>();
    AbsTime t(1);
    // The pull starts at the sink and travels through the converter to the source, whose refusal
    // must come back without a default being converted into b.
    EXPECT_FALSE(chain.sink.pull(b, t));
    EXPECT_EQ(Show(Sample<B>()), Show(b));

    // Unlinking leaves the converter alive, so it can still be called directly with out and in
    // null.
    chain.unlink();
    chain.log.clear();
    TestFixture::Write(*chain.converter, Sample<A>(), t);
    const VarData payload(1.0);
    if constexpr (TypeParam::Timed) {
        chain.converter->writeBreak(t);
        chain.converter->writeEscape(StreamBaseType::k_EscapeQuality, payload, t);
    } else {
        chain.converter->writeBreak();
        chain.converter->writeEscape(StreamBaseType::k_EscapeQuality, payload);
    }
    EXPECT_FALSE(TestFixture::Read(*chain.converter, b, t));
    EXPECT_TRUE(chain.log.calls.empty());
    EXPECT_TRUE(chain.sink.received.empty());
}

// Time groups: asked upstream, announced downstream; without the link, null and nothing.
TYPED_TEST(ConverterFrame, TimeGroupsPassThrough) {
    // Declared before the chain, so it is destroyed after it; the chain's source keeps a pointer
    // to it.
    TimeGroup group;
    typename TestFixture::Chain chain;
    chain.source.group = &group;
    ISource* const source = chain.converter->getSource();
    ISink* const sink = chain.converter->getSink();
    EXPECT_EQ(&group, source->getTimeGroup());
    chain.log.clear();
    // Called on the converter's sink face, as an upstream neighbour would; the same pointer must
    // reach the fake sink in a single call.
    sink->onTimeGroupChange(&group);
    ASSERT_EQ(1u, chain.log.calls.size());
    EXPECT_EQ("sink.onTimeGroupChange", chain.log.names()[0]);
    EXPECT_EQ(&group, chain.log.calls[0].argument);

    chain.unlink();
    chain.log.clear();
    EXPECT_EQ(nullptr, source->getTimeGroup());
    sink->onTimeGroupChange(&group);
    EXPECT_TRUE(chain.log.calls.empty());
}

// release after unlinking calls no former neighbour.
TYPED_TEST(ConverterFrame, ReleaseAfterUnlinkingCallsNoNeighbour) {
    typename TestFixture::Chain chain;
    chain.unlink();
    EXPECT_EQ(nullptr, chain.converter->output);
    EXPECT_EQ(nullptr, chain.converter->out);
    EXPECT_EQ(nullptr, chain.converter->input);
    EXPECT_EQ(nullptr, chain.converter->in);
    chain.log.clear();
    // Ends the converter, as the zero count shows, so chain.converter dangles until a new one is
    // stored in it.
    chain.converter->release();
    EXPECT_EQ(0, LiveWiringNodes());
    EXPECT_TRUE(chain.log.calls.empty());
    // For the chain's own end.
    chain.converter = new typename TypeParam::Type;
}
