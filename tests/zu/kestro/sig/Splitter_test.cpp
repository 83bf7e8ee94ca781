/*
 * Each test links a recording source to a splitter, links the splitter's outputs to recording
 * sinks, and compares the calls in a shared CallLog with an expected list. Values, breaks, escapes
 * and time group changes travel down from the source through the splitter to the sinks.
 * Activation, upstream escapes and queries travel up from an output's source face to the source.
 * Wiring logs calls too, so the tests clear the log after linking and before the traffic they
 * check. Expected lists are compared whole, so a missing, extra or reordered call fails.
 */
#include "zu/kestro/sig/Splitter.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/FanTestSupport.h"
#include "support/wiring/HookedEndPoint.h"
#include "support/wiring/Hop.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"

#include <gtest/gtest.h>

#include <functional>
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

using Fake = FakeEndPoint<double, false>;
using Names = std::vector<std::string>;

class SplitterTest : public testsupport::FanTest {};

// A splitter behind source (full hop), with outputs made on request.
template <typename Splitter>
struct Fan : testsupport::OwnedFan<Splitter> {
    // The base class depends on a template parameter, so node is found only through this->. The
    // base is constructed before this initializer runs, which is why the member can read it.
    Splitter* const splitter = this->node;
    template <typename Source>
    void linkSource(Source& source) {
        LinkHop(source.record, *splitter, false);
    }
    // A new output, linked to sink when there is one.
    template <typename Sink>
    IDataItem* feed(Sink* sink, bool request = false) {
        // A null sink leaves the output in the splitter's list with nothing behind it. A bare
        // nullptr gives the compiler no Sink to deduce, so such callers name the type, as in
        // feed<Fake>(nullptr). With a sink, request chooses between a request hop (true) and a
        // full hop (false).
        IDataItem* const output = splitter->addOutput();
        if (sink != nullptr) {
            LinkHop(RecordOf(output), sink->record, request);
        }
        return output;
    }
};

// Gives the face through which a sink talks upstream, so a test can play the sink's part on an
// output that has none. The pointer is dereferenced unchecked: the output must have a source face.
ISource& SourceFace(IDataItem* output) {
    return *output->getSource();
}

using Hooked = testsupport::HookedEndPoint<double, false>;

// For one instantiation: what the source pushes reaches two outputs' sinks in list order, the
// value, payload and time stamp as the source's own objects.
template <typename T, bool Timed, typename Splitter>
void ForwardsByReference() {
    SCOPED_TRACE(typeid(Splitter).name());
    CallLog log;
    FakeEndPoint<T, Timed> source("source", log, k_SourceFace);
    FakeEndPoint<T, Timed> s1("s1", log, k_SinkFace);
    FakeEndPoint<T, Timed> s2("s2", log, k_SinkFace);
    Fan<Splitter> fan;
    fan.linkSource(source);
    fan.feed(&s1);
    fan.feed(&s2);
    log.clear();
    // Value, payload and stamp are named locals because the checks below compare addresses. A copy
    // made anywhere on the way would carry equal contents but fail the comparison.
    const T value = testsupport::Sample<T>();
    const VarData payload(true);
    const AbsTime stamp(42);
    EXPECT_TRUE(source.push(value, stamp));
    EXPECT_TRUE(source.pushBreak(stamp));
    EXPECT_TRUE(source.pushEscape(StreamBaseType::k_EscapeRewiring, payload, stamp));
    // Each push finishes its walk over both outputs before the next push starts, so the names come
    // in pairs, s1 before s2, and not grouped by sink.
    EXPECT_EQ(
        (Names{"s1.write", "s2.write", "s1.writeBreak", "s2.writeBreak", "s1.writeEscape", "s2.writeEscape"}),
        log.names());
    for (const testsupport::Call& c : log.calls) {
        if (c.op == "write") {
            EXPECT_EQ(&value, c.value);
        }
        if (c.op == "writeEscape") {
            EXPECT_EQ(&payload, c.payload);
            // 4 is the numeric value of k_EscapeRewiring, the command pushed above.
            EXPECT_EQ(4u, c.command);
        }
        // The untimed interfaces have no time argument, so their calls are logged with a null
        // time. The timed ones must hand on the address of stamp itself, for breaks and escapes as
        // well as values.
        EXPECT_EQ(Timed ? &stamp : nullptr, c.time);
    }
}

} // namespace

// The Timed flag must agree with the splitter: false with SplitterW, true with SplitterTW. With a
// mismatch the sinks would offer no stream of the splitter's kind and nothing would be logged.
TEST_F(SplitterTest, EveryInstantiationForwardsByReference) {
    ForwardsByReference<VarData, false, SplitterW<VarData>>();
    ForwardsByReference<double, false, SplitterW<double>>();
    ForwardsByReference<bool, false, SplitterW<bool>>();
    ForwardsByReference<zu::vor::NarrowString, false, SplitterW<zu::vor::NarrowString>>();
    ForwardsByReference<VarData, true, SplitterTW<VarData>>();
    ForwardsByReference<double, true, SplitterTW<double>>();
    ForwardsByReference<bool, true, SplitterTW<bool>>();
    ForwardsByReference<zu::vor::NarrowString, true, SplitterTW<zu::vor::NarrowString>>();
}

// Sequences of activate (a), deactivate (d) and release (r) on outputs by index, with the
// source unlinked (u) and linked again (l), and the calls they make on the source.
TEST_F(SplitterTest, ActivationIsCountedOverTheOutputs) {
    // For 'u' and 'l' the output index is not read; the tables put 0 there.
    struct Step {
        char op;
        int output;
    };
    // An output counts as active from the moment it is added, so every case starts with all its
    // outputs active and the source activated.
    struct Case {
        const char* name;
        int outputs;
        std::vector<Step> steps;
        Names calls;
    };
    // The expectations fit a splitter that remembers what it last told the source and calls only
    // on a change. Take three outputs with d0, d1, r2: the last active output goes, yet the source
    // is not told. A further d0 changes nothing on output 0 but triggers a rescan, which finds
    // none active and sends deactivate. With a0 in its place, the source still counts as
    // activated, so no call is due.
    const Case cases[] = {
        {"one output: made and added calls nothing, its deactivate deactivates",
         1,
         {{'d', 0}},
         {"deactivate"}},
        {"two: the first deactivate calls nothing, the second does", 2, {{'d', 0}, {'d', 1}}, {"deactivate"}},
        {"two: one activate brings the source back, the other's adds nothing",
         2,
         {{'d', 0}, {'d', 1}, {'a', 1}, {'a', 0}},
         {"deactivate", "activate"}},
        {"an active output activated again calls nothing", 2, {{'a', 0}, {'a', 1}}, {}},
        {"the only output deactivated twice: one call", 1, {{'d', 0}, {'d', 0}}, {"deactivate"}},
        {"releasing the only active output rescans nothing", 3, {{'d', 0}, {'d', 1}, {'r', 2}}, {}},
        {"after that release a deactivate re-evaluates",
         3,
         {{'d', 0}, {'d', 1}, {'r', 2}, {'d', 0}},
         {"deactivate"}},
        {"after that release an activate finds the source activated",
         3,
         {{'d', 0}, {'d', 1}, {'r', 2}, {'a', 0}},
         {}},
        {"without a source a rescan calls nothing and changes nothing",
         1,
         {{'u', 0}, {'d', 0}, {'l', 0}, {'a', 0}, {'d', 0}},
         {"deactivate"}},
        {"an inactive output released, then the rest deactivated",
         2,
         {{'d', 0}, {'r', 0}, {'d', 1}},
         {"deactivate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log, source and fan are made anew for each case, because activation state carries over
        // from step to step and would leak into the next case.
        CallLog log;
        Fake source("source", log, k_SourceFace);
        Fan<SplitterW<double>> fan;
        fan.linkSource(source);
        std::vector<IDataItem*> outputs;
        for (int i = 0; i < c.outputs; ++i) {
            // No sinks are needed: the steps call the outputs' source faces directly.
            outputs.push_back(fan.feed<Fake>(nullptr));
        }
        log.clear();
        for (const Step& s : c.steps) {
            switch (s.op) {
            case 'a':
                SourceFace(outputs[s.output]).activate();
                break;
            case 'd':
                SourceFace(outputs[s.output]).deactivate();
                break;
            case 'r':
                // The vector keeps the pointer so that later indexes stay the same. A case must
                // therefore not name an output again after its 'r' step.
                outputs[s.output]->release();
                break;
            case 'u':
                // In the case u, d0, l, a0, d0 the first deactivate finds no source and must leave
                // the remembered state at activated. Otherwise a0 would send an activate, and the
                // expected list holds a single deactivate from the last step.
                UnlinkHop(source.record, *fan.splitter);
                break;
            case 'l':
                LinkHop(source.record, *fan.splitter, false);
                break;
            }
        }
        Names calls;
        for (const testsupport::Call& call : log.calls) {
            // Unlinking and relinking inside the steps log connect and disconnect calls as well,
            // so the activation calls are picked out before comparing.
            if (call.op == "activate" || call.op == "deactivate") {
                calls.push_back(call.op);
            }
        }
        EXPECT_EQ(c.calls, calls);
    }
}

// Three outputs, the second inactive: each push reaches the first and third, in that order.
TEST_F(SplitterTest, InactiveOutputsArePassedOver) {
    struct Case {
        const char* name;
        // The escape lambdas hold payload by reference, so it is declared before the table and
        // must outlive it.
        std::function<void(Fake&)> push;
        const char* op;
    };
    const VarData payload(0u);
    const Case cases[] = {
        {"value", [](Fake& s) { s.push(1.5); }, "write"},
        {"break", [](Fake& s) { s.pushBreak(); }, "writeBreak"},
        {"escape 0", [&](Fake& s) { s.pushEscape(StreamBaseType::k_EscapeQuality, payload); }, "writeEscape"},
        {"escape 1", [&](Fake& s) { s.pushEscape(StreamBaseType::k_EscapeAttributes, payload); },
         "writeEscape"},
        {"escape 2", [&](Fake& s) { s.pushEscape(StreamBaseType::k_EscapeQuality64, payload); },
         "writeEscape"},
        {"escape 3", [&](Fake& s) { s.pushEscape(StreamBaseType::k_EscapeStatus, payload); }, "writeEscape"},
        {"escape 4", [&](Fake& s) { s.pushEscape(StreamBaseType::k_EscapeRewiring, payload); },
         "writeEscape"},
    };
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fake s1("s1", log, k_SinkFace);
    Fake s2("s2", log, k_SinkFace);
    Fake s3("s3", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    fan.feed(&s1);
    fan.feed(&s2);
    // The third output has a request hop, which shows that pushes reach a sink over either kind of
    // hop.
    fan.feed(&s3, true);
    // Deactivation comes from the sink's side, through the upstream pointer that its full hop gave
    // it.
    s2.upstream->deactivate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.push(source);
        EXPECT_EQ((Names{std::string("s1.") + c.op, std::string("s3.") + c.op}), log.names());
    }
    // Clearing the log does not clear received, so s3 still holds the whole run: the 1.5 of the
    // first case in front and escape 4 of the last case at the back.
    EXPECT_EQ(1.5, s3.received[0].value);
    EXPECT_EQ(4u, s3.received.back().command);

    // Active again, the second is served again, in its place.
    s2.upstream->activate();
    log.clear();
    source.push(2.0);
    EXPECT_EQ((Names{"s1.write", "s2.write", "s3.write"}), log.names());
}

// A sink without a stream of the splitter's kind gets nothing pushed, but its output still
// counts for activation, carries time groups and escapes up.
TEST_F(SplitterTest, ASinkOfAnotherKindStillCountsAndHearsOfGroups) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    // Each of these two sinks misses the splitter's untimed double stream in one respect: the
    // first in value type, the second in timing.
    FakeEndPoint<bool, false> otherType("otherType", log, k_SinkFace);
    FakeEndPoint<double, true> otherTiming("otherTiming", log, k_SinkFace);
    Fake good("good", log, k_SinkFace);
    TimeGroup group;
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    IDataItem* const o1 = fan.feed(&otherType);
    IDataItem* const o2 = fan.feed(&otherTiming, true);
    fan.feed(&good);
    // With the one matching sink inactive, an empty log after the three pushes shows that the
    // other two, though active, receive nothing.
    good.upstream->deactivate();
    log.clear();

    source.push(1.0);
    source.pushBreak();
    source.pushEscape(StreamBaseType::k_EscapeQuality, VarData(0u));
    EXPECT_TRUE(log.calls.empty());

    // Inactive or of another kind, every output tells its sink of the new group.
    source.downstream->onTimeGroupChange(&group);
    EXPECT_EQ(
        (Names{"otherType.onTimeGroupChange", "otherTiming.onTimeGroupChange", "good.onTimeGroupChange"}),
        log.names());
    for (const testsupport::Call& c : log.calls) {
        // The group's address is passed on unchanged to all three sinks.
        EXPECT_EQ(&group, c.argument);
    }

    // The two of another kind are the active ones: the source goes only after both.
    log.clear();
    SourceFace(o1).deactivate();
    EXPECT_TRUE(log.calls.empty());
    SourceFace(o2).deactivate();
    EXPECT_EQ((Names{"source.deactivate"}), log.names());
}

TEST_F(SplitterTest, UpstreamTrafficFromAnyOutputReachesTheSource) {
    CallLog log;
    FakeEndPoint<double, true> source("source", log, k_SourceFace);
    FakeEndPoint<double, true> s1("s1", log, k_SinkFace);
    FakeEndPoint<bool, true> s2("s2", log, k_SinkFace);
    TimeGroup group;
    source.group = &group;
    Fan<SplitterTW<double>> fan;
    fan.linkSource(source);
    IDataItem* const o1 = fan.feed(&s1);
    IDataItem* const o2 = fan.feed(&s2, true);
    // The two outputs cover the awkward states: o1 is inactive, o2 has a request hop to a sink of
    // another type. Neither state may block traffic going up.
    SourceFace(o1).deactivate();
    const VarData payload(3.0);
    for (IDataItem* output : {o1, o2}) {
        log.clear();
        // The command is cast from a plain number and must reach the source as the same 9, with
        // the payload passed by reference.
        SourceFace(output).escape(static_cast<IRequestSource::EscapeCommand>(9), payload);
        // An ASSERT, because the next lines index calls[0], which must exist.
        ASSERT_EQ((Names{"source.escape"}), log.names());
        EXPECT_EQ(9u, log.calls[0].command);
        EXPECT_EQ(&payload, log.calls[0].payload);
        // The sink reads the source and its group directly.
        EXPECT_EQ(&source.readable, SourceFace(output).getReadable());
        EXPECT_EQ(&group, SourceFace(output).getTimeGroup());
    }
    // s1 pulls through its full hop from the source's own stream.
    EXPECT_EQ(&source.readable, s1.in);
}

TEST_F(SplitterTest, WithoutASourceOutputsAnswerNullAndDropEscapes) {
    CallLog log;
    Fake sink("sink", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    IDataItem* const output = fan.feed(&sink);
    log.clear();
    EXPECT_EQ(nullptr, SourceFace(output).getReadable());
    EXPECT_EQ(nullptr, SourceFace(output).getTimeGroup());
    // There is no source to log anything here, so the empty log below shows that neither the
    // escape nor the deactivate is turned back down to the sink.
    SourceFace(output).escape(static_cast<IRequestSource::EscapeCommand>(1), VarData(true));
    SourceFace(output).deactivate();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SplitterTest, WithoutOutputsPushesAreDropped) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    log.clear();
    // A push returns true when the source has a stream to write to. The splitter offers that
    // stream even with no outputs, so the source sees success while the value goes nowhere.
    EXPECT_TRUE(source.push(1.0));
    EXPECT_TRUE(source.pushBreak());
    EXPECT_TRUE(source.pushEscape(StreamBaseType::k_EscapeRewiring, VarData(true)));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(fan.splitter->getOutputs().empty());
}

TEST_F(SplitterTest, ReleasingAMiddleOutputKeepsTheOrder) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fake s1("s1", log, k_SinkFace);
    Fake s2("s2", log, k_SinkFace);
    Fake s3("s3", log, k_SinkFace);
    Fake s4("s4", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    IDataItem* const o1 = fan.feed(&s1);
    IDataItem* const o2 = fan.feed(&s2);
    IDataItem* const o3 = fan.feed(&s3);
    IDataItem* const o4 = fan.feed(&s4);
    // Unlinking first clears both records, so s2 keeps no pointer to the output about to be
    // released.
    UnlinkHop(RecordOf(o2), s2.record);
    o2->release();
    // The splitter and its three remaining outputs make four; the fake end points are not counted.
    EXPECT_EQ(4, LiveWiringNodes());
    EXPECT_EQ((std::vector<IDataItem*>{o1, o3, o4}), Listed(*fan.splitter));
    log.clear();
    source.push(1.0);
    EXPECT_EQ((Names{"s1.write", "s3.write", "s4.write"}), log.names());
}

TEST_F(SplitterTest, RemoveOutputTakesOutOnlyItsOwnOutput) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fake s1("s1", log, k_SinkFace);
    Fake s2("s2", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    Fan<SplitterW<double>> other;
    fan.linkSource(source);
    IDataItem* const o1 = fan.feed(&s1);
    IDataItem* const o2 = fan.feed(&s2);
    IDataItem* const foreign = other.feed<Fake>(nullptr);
    auto* const adapter = new OneToOne;
    // The strangers are an output of another splitter, an item that is no splitter output, and
    // null. Each must be ignored without an exception or a change to the list. The casts give the
    // braced list one element type.
    for (IDataItem* stranger :
         {foreign, static_cast<IDataItem*>(adapter), static_cast<IDataItem*>(nullptr)}) {
        fan.splitter->removeOutput(stranger);
        EXPECT_EQ((std::vector<IDataItem*>{o1, o2}), Listed(*fan.splitter));
    }
    EXPECT_EQ(std::vector<IDataItem*>{foreign}, Listed(*other.splitter));
    // The refused removal did not take over the adapter, so the test still has to release what it
    // made with new.
    adapter->release();

    // Taken out, the output lives on, linked, but gets no values; activation is not rescanned.
    fan.splitter->removeOutput(o1);
    EXPECT_EQ(std::vector<IDataItem*>{o2}, Listed(*fan.splitter));
    EXPECT_EQ(static_cast<ISink*>(&s1), RecordOf(o1).output);
    log.clear();
    source.push(1.0);
    EXPECT_EQ((Names{"s2.write"}), log.names());
    // No splitter lists o1 any more, so the test unlinks and releases it itself.
    UnlinkHop(RecordOf(o1), s1.record);
    o1->release();
}

// A sink that deactivates its own output from inside a value: the later outputs still get that
// value, and the later values pass the deactivated output over.
TEST_F(SplitterTest, ASinkMayDeactivateItsOutputFromInsideAValue) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fake s1("s1", log, k_SinkFace);
    Hooked s2("s2", log, k_SinkFace);
    Fake s3("s3", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    fan.feed(&s1);
    IDataItem* const o2 = fan.feed(&s2);
    fan.feed(&s3);
    // The hook runs inside the push, so the deactivate arrives while the splitter is still walking
    // its outputs.
    s2.onPush = [&] { s2.upstream->deactivate(); };
    log.clear();
    source.push(1.0);
    // The deactivation takes effect at once, before the next push; the walk under way still goes
    // on to s3. The reference cast throws std::bad_cast if the output is no IManySource.
    EXPECT_FALSE(dynamic_cast<IManySource&>(*o2).active());
    EXPECT_EQ((Names{"s1.write", "s2.write", "s3.write"}), log.names());
    log.clear();
    source.push(2.0);
    EXPECT_EQ((Names{"s1.write", "s3.write"}), log.names());
}

TEST_F(SplitterTest, ADownstreamExceptionEndsTheWalk) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Hooked s1("s1", log, k_SinkFace);
    Fake s2("s2", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    fan.feed(&s1);
    fan.feed(&s2);
    s1.onPush = [] { throw std::runtime_error("write"); };
    log.clear();
    // The exception passes through the splitter to whoever pushed. Outputs later in the list miss
    // that value: s2 never gets 1.0.
    EXPECT_THROW(source.push(1.0), std::runtime_error);
    EXPECT_EQ((Names{"s1.write"}), log.names());
    s1.onPush = nullptr;
    log.clear();
    // The aborted walk leaves nothing behind: the next push starts again at the first output and
    // reaches both.
    source.push(2.0);
    EXPECT_EQ((Names{"s1.write", "s2.write"}), log.names());
}

// A null sink given to an output leaves it without a stream, even after a good link.
TEST_F(SplitterTest, ANullSinkLeavesTheOutputWithoutAStream) {
    CallLog log;
    Fake source("source", log, k_SourceFace);
    Fake sink("sink", log, k_SinkFace);
    Fan<SplitterW<double>> fan;
    fan.linkSource(source);
    IDataItem* const output = fan.feed(&sink);
    for (const bool request : {false, true}) {
        if (request) {
            output->connectRequestOutput(nullptr);
        } else {
            output->connectOutput(nullptr);
        }
        EXPECT_EQ(nullptr, RecordOf(output).output);
        log.clear();
        source.push(1.0);
        EXPECT_TRUE(log.calls.empty());
        // Links the sink again so that the second round, with the request variant, also starts
        // from a working stream and has something to lose.
        output->connectOutput(&sink);
    }
}
