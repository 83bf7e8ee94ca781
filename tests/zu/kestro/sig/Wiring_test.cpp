/*
 * Joins fake ends with connect, takes them apart with disconnect, and checks what changed: the
 * links and peer sets of the records, the logged calls and their order, the number of live
 * adapters, and the values that get through. A full connection gives the sink an input, so it can
 * pull as well as be pushed to; a request connection gives it only a requestInput, and pulling
 * fails. Between two ends there may be a chain of adapters, which the helpers follow along the
 * output links from the source's record. The tests disconnect what they join, so the live count
 * returns to zero.
 */
#include "zu/kestro/sig/Wiring.h"

#include "support/wiring/AdapterKinds.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/HookedEndPoint.h"
#include "support/wiring/NoLiveNodes.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/ConvertTWTR2TWTR.h"
#include "zu/kestro/sig/ConvertTWTR2WR.h"
#include "zu/kestro/sig/ConvertWR2TWTR.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/kestro/sig/WiringSteps.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::HookedEndPoint;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

using Wiring = testsupport::NoLiveNodes;
using DoubleEnd = FakeEndPoint<double, false>;
using TimedDoubleEnd = FakeEndPoint<double, true>;

// Turns the set into a vector so that one comparison catches a missing, a wrong and a surplus peer
// alike. The order is the set's own, which does not matter here because the expected lists hold a
// single record.
std::vector<const ConnectionInfo*> Peers(const ConnectionInfo::PeerSet& set) {
    return std::vector<const ConnectionInfo*>(set.begin(), set.end());
}

// The adapters between from and to, in chain order, each as AdapterKind shows it; "no end" is
// appended when the walk does not arrive at to's sink face.
std::vector<std::string> ChainOf(const ConnectionInfo& from, const ConnectionInfo& to) {
    std::vector<std::string> kinds;
    const ConnectionInfo* current = &from;
    // An output is a sink face, and the cast finds out whether an adapter stands behind it. It
    // gives null both for a missing output and for the face of an end, so the loop stops at
    // either. An adapter is itself a record, which lets the walk go on from it.
    while (OneToOne* const adapter = dynamic_cast<OneToOne*>(current->output)) {
        kinds.push_back(testsupport::AdapterKind(adapter));
        current = adapter;
    }
    // The null test is needed on its own: an end without a sink face could also answer null, and a
    // broken chain would then look as if it had arrived.
    if (current->output == nullptr || current->output != to.owner->getSink()) {
        kinds.push_back("no end");
    }
    return kinds;
}

// The n-th adapter of the chain from `from`.
OneToOne* AdapterAt(const ConnectionInfo& from, std::size_t n) {
    // Counts from 0 and gives null once n runs past the adapters. In a chain of four, n = 3 is the
    // last converter, and n = 4 tries to cast the sink end's face and yields null.
    OneToOne* adapter = dynamic_cast<OneToOne*>(from.output);
    for (std::size_t i = 0; i < n && adapter != nullptr; ++i) {
        adapter = dynamic_cast<OneToOne*>(adapter->output);
    }
    return adapter;
}

// Runs the whole life of a connection without adapters, once full and once as a request: connect,
// push, pull, a repeated connect, disconnect, and a repeated disconnect. The same log serves
// throughout and is cleared wherever the next step should call nothing.
TEST_F(Wiring, StraightPairOfEitherKindCarriesValuesAndComesApart) {
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "request" : "full");
        CallLog log;
        DoubleEnd source("S", log, k_SourceFace);
        DoubleEnd sink("K", log, k_SinkFace);
        source.hasValue = true;
        source.value = 4.0;

        ASSERT_TRUE(connect(source.record, sink.record, request));
        // The order matters as well as the names: the source takes its output before the sink is
        // asked for its input. The full kind has one call more, getReadable, because only then
        // does the sink receive something to pull from.
        const std::vector<std::string> connected =
            request
                ? std::vector<std::string>{"S.connectRequestOutput", "K.getWritable", "K.connectRequestInput"}
                : std::vector<std::string>{"S.connectOutput", "K.getWritable", "K.connectInput",
                                           "S.getReadable"};
        EXPECT_EQ(connected, log.names());
        EXPECT_EQ(sink.getSink(), source.record.output);
        // The cast picks the ISource part of the end, whose address may differ from that of the
        // end itself. Exactly one of the two inputs is set, depending on the kind.
        EXPECT_EQ(request ? nullptr : static_cast<ISource*>(&source), sink.record.input);
        EXPECT_EQ(request ? source.getRequestSource() : nullptr, sink.record.requestInput);
        EXPECT_EQ(std::vector<const ConnectionInfo*>{&sink.record}, Peers(*source.record.sinks));
        EXPECT_EQ(std::vector<const ConnectionInfo*>{&source.record}, Peers(*sink.record.sources));
        EXPECT_TRUE(source.record.isConnected());
        EXPECT_TRUE(sink.record.isConnected());
        // The ends share type and timing and ask for nothing, so no adapter is needed between
        // them.
        EXPECT_EQ(0, LiveWiringNodes());

        ASSERT_TRUE(source.push(1.5));
        ASSERT_EQ(1u, sink.received.size());
        EXPECT_EQ(1.5, sink.received[0].value);
        double pulled = 0.0;
        AbsTime time(0);
        // A request connection carries pushes only, so the pull succeeds just for the full one.
        EXPECT_EQ(!request, sink.pull(pulled, time));

        // Connected already: true, and nothing is called or made.
        log.clear();
        // Asks for the opposite kind on purpose. The answer is still true, and the existing
        // connection keeps the kind it was made with.
        EXPECT_TRUE(connect(source.record, sink.record, !request));
        EXPECT_TRUE(log.calls.empty());

        disconnect(source.record, sink.record);
        EXPECT_EQ((std::vector<std::string>{"S.disconnectOutput", "K.disconnectInput"}), log.names());
        EXPECT_TRUE(source.record.sinks->empty());
        EXPECT_TRUE(sink.record.sources->empty());
        EXPECT_FALSE(source.record.isConnected());
        EXPECT_FALSE(sink.record.isConnected());
        EXPECT_EQ(nullptr, sink.record.requestInput);
        // With its output gone the source has nowhere to write, and push reports that by returning
        // false.
        EXPECT_FALSE(source.push(2.5));

        // Not connected: nothing happens.
        log.clear();
        disconnect(source.record, sink.record);
        EXPECT_TRUE(log.calls.empty());
    }
}

// A second record of an item already among the source's sinks is accepted through the item alone;
// its disconnect leaves the first connection, adapters and all, carrying values.
TEST_F(Wiring, OwnerAliasIsAcceptedAndItsDisconnectChangesNothing) {
    CallLog log;
    DoubleEnd source("S", log, k_SourceFace, k_FlagSourceDelta);
    DoubleEnd sink("K", log, k_SinkFace);
    // Has the same owner as sink.record but its own peer sets, so the item is known to the source
    // while this record is not.
    ConnectionInfo alias(&sink, k_StreamDouble, k_FlagInput);
    ASSERT_TRUE(connect(source.record, sink.record, false));
    // The source's wish for a filter puts one adapter in the chain, which gives the alias's
    // disconnect something it could wrongly take down.
    ASSERT_EQ(1, LiveWiringNodes());

    log.clear();
    EXPECT_TRUE(connect(source.record, alias, false));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(1, LiveWiringNodes());
    // The source still lists the first record, not the alias: being accepted through the item adds
    // no peer on either side.
    EXPECT_EQ(std::vector<const ConnectionInfo*>{&sink.record}, Peers(*source.record.sinks));
    EXPECT_TRUE(alias.sources->empty());
    EXPECT_FALSE(alias.isConnected());

    disconnect(source.record, alias);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(1, LiveWiringNodes());
    // Two different values, so that both arrivals do not depend on how the filter treats a
    // repeated one.
    ASSERT_TRUE(source.push(1.0));
    ASSERT_TRUE(source.push(2.0));
    ASSERT_EQ(2u, sink.received.size());
    EXPECT_EQ(2.0, sink.received[1].value);

    disconnect(source.record, sink.record);
    EXPECT_FALSE(source.record.isConnected());
    EXPECT_FALSE(sink.record.isConnected());
}

// Connections that the sink's present links refuse. The existing connection goes on carrying
// values; the refused source is not touched and nothing is made. (Splices are in FanSplicing_test.)
TEST_F(Wiring, BusyEndsRefuseWhatTheyCannotTake) {
    struct Case {
        const char* name;
        bool sinkFedFromSecond; // else the first source feeds a second sink
        bool firstRequest;
        bool request;
    };
    const Case cases[] = {
        {"full input refuses full", true, false, false},
        {"full input refuses request", true, false, true},
        {"request-fed sink refuses full", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        DoubleEnd first("S1", log, k_SourceFace);
        DoubleEnd sink("K", log, k_SinkFace);
        // Asks for a filter and a guard, so a connect that built its adapters before noticing the
        // refusal would show up in the live count.
        DoubleEnd second("S2", log, k_BothFaces, k_FlagSourceDelta | k_FlagSourceCycleWatcher);
        ASSERT_TRUE(connect(first.record, sink.record, c.firstRequest));
        // Remembered so that the refusal can be shown to leave the links of the first connection
        // exactly as they were, whichever of the two inputs is in use.
        const ISink* const firstOutput = first.record.output;
        const ISource* const sinkInput = sink.record.input;
        const IRequestSource* const sinkRequestInput = sink.record.requestInput;

        log.clear();
        if (c.sinkFedFromSecond) {
            EXPECT_FALSE(connect(second.record, sink.record, c.request));
            EXPECT_EQ(nullptr, second.record.output);
            EXPECT_TRUE(second.record.sinks->empty());
            EXPECT_EQ(std::vector<const ConnectionInfo*>{&first.record}, Peers(*sink.record.sources));
        } else {
            EXPECT_FALSE(connect(first.record, second.record, c.request));
            EXPECT_FALSE(second.record.isConnected());
            EXPECT_TRUE(second.record.sources->empty());
            EXPECT_EQ(std::vector<const ConnectionInfo*>{&sink.record}, Peers(*first.record.sinks));
        }
        // The log is shared by the three ends and was cleared after the first connection, so an
        // empty one means that none of them was called.
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(0, LiveWiringNodes());
        EXPECT_EQ(firstOutput, first.record.output);
        EXPECT_EQ(sinkInput, sink.record.input);
        EXPECT_EQ(sinkRequestInput, sink.record.requestInput);
        ASSERT_TRUE(first.push(3.0));
        EXPECT_EQ(1u, sink.received.size());

        disconnect(first.record, sink.record);
        EXPECT_FALSE(sink.record.isConnected());
    }
}

TEST_F(Wiring, EndsThatCannotBeSourceOrSinkAreRefused) {
    struct Case {
        const char* name;
        StreamFlags sourceFlags;
        StreamFlags sinkFlags;
        bool can;
    };
    // Only the plain output flag on the source and the plain input flag on the sink decide. Timing
    // and wish flags do not make up for them: the second row has a timed output and a filter wish,
    // and is still refused.
    const Case cases[] = {
        {"output and input", k_FlagOutput, k_FlagInput, true},
        {"source without output", k_FlagInput | k_FlagTimedOutput | k_FlagSourceDelta, k_FlagInput, false},
        {"sink without input", k_FlagOutput, k_FlagOutput | k_FlagTimedInput | k_FlagSinkDelta, false},
        {"neither", 0, 0, false},
        {"the wrong way round", k_FlagInput, k_FlagOutput, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        DoubleEnd source("S", log);
        DoubleEnd sink("K", log);
        // Replaces the flags the end was built with, so that each row decides alone what the
        // record claims to be. The face of the end plays no part in the refusal.
        source.record.streamInfo.flags = c.sourceFlags;
        sink.record.streamInfo.flags = c.sinkFlags;
        // canConnect and connect must give the same answer, and a refused pair must be left
        // without links, peers or calls.
        EXPECT_EQ(c.can, canConnect(source.record, sink.record));
        EXPECT_EQ(c.can, connect(source.record, sink.record, false));
        EXPECT_EQ(c.can, source.record.isConnected());
        EXPECT_EQ(c.can, !source.record.sinks->empty());
        if (!c.can) {
            EXPECT_TRUE(log.calls.empty());
            EXPECT_TRUE(sink.record.sources->empty());
        }
        EXPECT_EQ(0, LiveWiringNodes());
        // Also run for the refused pairs, where there is nothing to undo.
        disconnect(source.record, sink.record);
    }

    // Adapter records carry no peer sets: they are no ends of a connection.
    CallLog log;
    DoubleEnd end("E", log);
    OneToOne* const adapter = new OneToOne;
    // Both directions are allowed and the types match those of the end, so neither flags nor types
    // can be the reason for the refusals that follow.
    adapter->streamInfo = StreamInfo{k_StreamDouble, k_StreamDouble, k_FlagInput | k_FlagOutput};
    EXPECT_FALSE(connect(end.record, *adapter, false));
    EXPECT_FALSE(connect(*adapter, end.record, false));
    disconnect(end.record, *adapter);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(adapter->isConnected());
    // The adapter belongs to this test alone and is let go through release(), not delete.
    adapter->release();
}

// A code that names no value type, on either end, in each timing: no filter, guard or converter
// can be made for it, and the two ends are joined directly.
template <bool TimedSource, bool TimedSink>
void JoinDirectly() {
    // The value types used in these tests have the codes 0 to 3. Each of the two codes outside
    // that range is paired with all four, once on the source and once on the sink: sixteen
    // connections for each pair of timings.
    for (const std::uint32_t code : {4u, 7u}) {
        for (std::uint32_t other = 0; other <= 3; ++other) {
            for (const bool onSource : {true, false}) {
                SCOPED_TRACE(std::to_string(code) + (onSource ? " from " : " into ") + std::to_string(other) +
                             (TimedSource ? ", timed source" : "") + (TimedSink ? ", timed sink" : ""));
                CallLog log;
                // Only an invalid source asks for a filter and a guard: they are left out.
                FakeEndPoint<double, TimedSource> source(
                    "S", log, k_SourceFace, onSource ? k_FlagSourceDelta | k_FlagSourceCycleWatcher : 0);
                FakeEndPoint<double, TimedSink> sink("K", log, k_SinkFace);
                // Only the code in the record changes; the end itself still deals in double. That
                // is why the links alone are checked here and no value is pushed.
                source.record.streamInfo.outputType = static_cast<StreamDataType>(onSource ? code : other);
                sink.record.streamInfo.inputType = static_cast<StreamDataType>(onSource ? other : code);
                ASSERT_TRUE(connect(source.record, sink.record, false));
                EXPECT_EQ(sink.getSink(), source.record.output);
                // Even differing codes, such as 4 into 1, get no converter, so the source's output
                // is the sink's own face and nothing is alive in between.
                EXPECT_EQ(0, LiveWiringNodes());
                disconnect(source.record, sink.record);
                EXPECT_FALSE(source.record.isConnected());
                EXPECT_FALSE(sink.record.isConnected());
            }
        }
    }
}

TEST_F(Wiring, CodesOfNoValueTypeAreJoinedDirectlyInEachTiming) {
    JoinDirectly<false, false>();
    JoinDirectly<false, true>();
    JoinDirectly<true, false>();
    JoinDirectly<true, true>();
}

// The adapters the chain holds, in order, for the wishes and the types and timings of the ends.
template <typename Source, typename Sink>
std::vector<std::string> ChainFor(StreamFlags sourceWishes, StreamFlags sinkWishes, bool request) {
    CallLog log;
    Source source("S", log, k_SourceFace, sourceWishes);
    Sink sink("K", log, k_SinkFace, sinkWishes);
    EXPECT_TRUE(connect(source.record, sink.record, request));
    std::vector<std::string> chain = ChainOf(source.record, sink.record);
    // The live count is for the whole process, so this holds only if nothing was alive before. It
    // catches an adapter made but left out of the chain, and also a broken walk, whose extra entry
    // makes the list one longer than the count.
    EXPECT_EQ(static_cast<std::int32_t>(chain.size()), LiveWiringNodes());
    // Every hop is of the connection's kind.
    const ConnectionInfo* current = &source.record;
    while (OneToOne* const adapter = dynamic_cast<OneToOne*>(current->output)) {
        // Each adapter must have exactly one of the two inputs. A chain that changed kind halfway
        // would let a sink pull where it should not, or stop it where it should.
        EXPECT_EQ(request, adapter->requestInput != nullptr);
        EXPECT_EQ(!request, adapter->input != nullptr);
        current = adapter;
    }
    EXPECT_EQ(request, sink.record.requestInput != nullptr);
    disconnect(source.record, sink.record);
    EXPECT_EQ(0, LiveWiringNodes());
    EXPECT_FALSE(sink.record.isConnected());
    return chain;
}

TEST_F(Wiring, ChainsHoldFilterGuardAndConvertersInThatOrder) {
    using V = std::vector<std::string>;
    using TimedBoolEnd = FakeEndPoint<bool, true>;
    using BoolEnd = FakeEndPoint<bool, false>;
    // The entries read as input type, output type and flags. In the rows below 0 is VarData, 1
    // double, 2 bool and 3 NarrowString. The last number follows the timings: 3 with both sides
    // untimed, 15 with both timed, 7 from timed to untimed and 11 from untimed to timed.
    const StreamFlags both = k_FlagSourceDelta | k_FlagSourceCycleWatcher;
    const StreamFlags sinkBoth = k_FlagSinkDelta | k_FlagSinkCycleWatcher;
    // The kind of connection must not influence which adapters are chosen, so the same lists are
    // expected for both.
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "request" : "full");
        EXPECT_EQ(V{}, (ChainFor<DoubleEnd, DoubleEnd>(0, 0, request)));
        EXPECT_EQ((V{"DeltaW<double> 1>1/3", "CycleWatcherW<double> 1>1/3"}),
                  (ChainFor<DoubleEnd, DoubleEnd>(both, 0, request)));
        EXPECT_EQ((V{"DeltaW<double> 1>1/3", "CycleWatcherW<double> 1>1/3"}),
                  (ChainFor<DoubleEnd, DoubleEnd>(0, sinkBoth, request)));
        // One filter and one guard however many ask.
        EXPECT_EQ((V{"DeltaTW<double> 1>1/15", "CycleWatcherTW<double> 1>1/15"}),
                  (ChainFor<TimedDoubleEnd, TimedDoubleEnd>(both, sinkBoth, request)));
        EXPECT_EQ((V{"CycleWatcherW<double> 1>1/3"}),
                  (ChainFor<DoubleEnd, DoubleEnd>(k_FlagSourceCycleWatcher, 0, request)));
        // The types are equal here, but the timings differ, and that alone calls for a converter.
        EXPECT_EQ((V{"DeltaTW<double> 1>1/15", "1>1/7"}),
                  (ChainFor<TimedDoubleEnd, DoubleEnd>(0, k_FlagSinkDelta, request)));
        // The sink's wishes follow the source's type and timing; converters come last.
        EXPECT_EQ((V{"DeltaW<double> 1>1/3", "1>0/11", "0>2/15"}),
                  (ChainFor<DoubleEnd, TimedBoolEnd>(0, k_FlagSinkDelta, request)));
        // Double to bool has no direct step and goes through VarData. Filter and guard work on the
        // timed double first, then 1>0 drops the time together with the type change, and 0>2 runs
        // wholly untimed.
        EXPECT_EQ((V{"DeltaTW<double> 1>1/15", "CycleWatcherTW<double> 1>1/15", "1>0/7", "0>2/3"}),
                  (ChainFor<TimedDoubleEnd, BoolEnd>(both, 0, request)));
        EXPECT_EQ((V{"3>0/3"}),
                  (ChainFor<FakeEndPoint<NarrowString, false>, FakeEndPoint<VarData, false>>(0, 0, request)));
        EXPECT_EQ((V{"2>2/7"}), (ChainFor<TimedBoolEnd, BoolEnd>(0, 0, request)));
    }
}

// The two-step example end to end: a timed double source with both wishes into an untimed bool
// sink. The classes are the ones expected, and a value arrives converted.
TEST_F(Wiring, TwoStepChainConvertsThroughVarData) {
    CallLog log;
    TimedDoubleEnd source("S", log, k_SourceFace, k_FlagSourceDelta | k_FlagSourceCycleWatcher);
    FakeEndPoint<bool, false> sink("K", log, k_SinkFace);
    ASSERT_TRUE(connect(source.record, sink.record, false));
    EXPECT_NE(nullptr, dynamic_cast<DeltaTW<double>*>(AdapterAt(source.record, 0)));
    EXPECT_NE(nullptr, dynamic_cast<CycleWatcherTW<double>*>(AdapterAt(source.record, 1)));
    // The timing changes in the first converter, so the second belongs to the untimed family.
    EXPECT_NE(nullptr, (dynamic_cast<ConvertTWTR2WR<double, VarData>*>(AdapterAt(source.record, 2))));
    EXPECT_NE(nullptr, (dynamic_cast<ConvertWR2WR<VarData, bool>*>(AdapterAt(source.record, 3))));
    // The next output is the sink end's own face, which is no adapter, so the chain has exactly
    // four.
    EXPECT_EQ(nullptr, AdapterAt(source.record, 4));
    EXPECT_EQ(4, LiveWiringNodes());

    // 2.5 travels as a double through filter and guard, becomes a VarData and arrives as true; 0.0
    // takes the same way and arrives as false. The values differ, so the filter has a change to
    // pass on each time.
    ASSERT_TRUE(source.push(2.5, AbsTime(100)));
    ASSERT_TRUE(source.push(0.0, AbsTime(200)));
    ASSERT_EQ(2u, sink.received.size());
    EXPECT_TRUE(sink.received[0].value);
    EXPECT_FALSE(sink.received[1].value);

    disconnect(source.record, sink.record);
    EXPECT_FALSE(source.record.isConnected());
    EXPECT_FALSE(sink.record.isConnected());
}

TEST_F(Wiring, DisconnectAllTakesDownEveryConnectionOfTheRecord) {
    CallLog log;
    DoubleEnd source("S", log, k_SourceFace, k_FlagSourceDelta);
    // Stands in the middle, as sink of one connection and source of the other, so a single
    // disconnectAll has to clear both directions.
    DoubleEnd node("R", log, k_BothFaces, k_FlagSourceCycleWatcher);
    DoubleEnd sink("K", log, k_SinkFace);
    ASSERT_TRUE(connect(source.record, node.record, false));
    // This one is a request connection while the first is full, so both kinds are taken down by
    // the same call. The first chain holds a filter and this one a guard, which makes the two live
    // adapters.
    ASSERT_TRUE(connect(node.record, sink.record, true));
    EXPECT_EQ(2, LiveWiringNodes());

    node.record.disconnectAll();
    EXPECT_TRUE(node.record.sources->empty());
    EXPECT_TRUE(node.record.sinks->empty());
    EXPECT_TRUE(source.record.sinks->empty());
    EXPECT_TRUE(sink.record.sources->empty());
    // The outer ends must be freed too, although the call was made on the middle record only.
    for (const DoubleEnd* end : {&source, &node, &sink}) {
        EXPECT_FALSE(end->record.isConnected()) << end->name;
    }
    EXPECT_EQ(0, LiveWiringNodes());

    // Nothing left: nothing is called.
    log.clear();
    node.record.disconnectAll();
    EXPECT_TRUE(log.calls.empty());
}

// Two ends joined both ways, each asking for a loop guard as source: a write goes once round the
// loop, is dropped by the guard it started through, and the outer call returns.
TEST_F(Wiring, LoopGuardStopsAWriteGoingRoundTheLoop) {
    CallLog log;
    HookedEndPoint<double, false> a("A", log, k_BothFaces, k_FlagSourceCycleWatcher);
    HookedEndPoint<double, false> b("B", log, k_BothFaces, k_FlagSourceCycleWatcher);
    ASSERT_TRUE(connect(a.record, b.record, false));
    ASSERT_TRUE(connect(b.record, a.record, false));
    EXPECT_EQ(2, LiveWiringNodes());
    // Each end sends on whatever it has just received. Without a guard the two hooks would call
    // each other without end.
    a.onPush = [&a] { a.push(a.received.back().value); };
    b.onPush = [&b] { b.push(b.received.back().value); };

    // The write passes A's guard and reaches B, whose hook sends it through B's guard back to A.
    // A's hook then pushes again, but A's guard is still busy with the first write and drops it.
    // Each end has therefore received the value exactly once.
    ASSERT_TRUE(a.push(5.0));
    ASSERT_EQ(1u, b.received.size());
    ASSERT_EQ(1u, a.received.size());
    EXPECT_EQ(5.0, a.received[0].value);

    // The guards' flags are clear again: the next write goes round once as well.
    ASSERT_TRUE(b.push(6.0));
    EXPECT_EQ(2u, a.received.size());
    EXPECT_EQ(2u, b.received.size());

    // The hooks are removed first so that no write can start while the loop is being taken apart.
    a.onPush = nullptr;
    b.onPush = nullptr;
    // The two directions are separate connections, each with its own guard, and need a disconnect
    // each.
    disconnect(a.record, b.record);
    disconnect(b.record, a.record);
    EXPECT_FALSE(a.record.isConnected());
    EXPECT_FALSE(b.record.isConnected());
}

} // namespace
