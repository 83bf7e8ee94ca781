#include "zu/kestro/sig/FanSplicing.h"

#include "support/wiring/AdapterKinds.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/NoLiveNodes.h"
#include "support/wiring/WiringAgreement.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ChainWalks.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/ConvertTWTR2WR.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Splitter.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/vor/AbsTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::Call;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;
using testsupport::WiringAgreement;
using zu::vor::AbsTime;

namespace {

using FanSplicing = testsupport::NoLiveNodes;
using DoubleEnd = FakeEndPoint<double, false>;
using TimedDoubleEnd = FakeEndPoint<double, true>;
using V = std::vector<std::string>;

// The re-wiring flags that reached the ends in log, in order: "K true". The payloads are the
// copies the ends kept of what reached them.
template <typename... Ends>
V FlagsIn(const CallLog& log, Ends&... ends) {
    std::map<std::string, std::vector<std::string>> kept;
    const auto keep = [&log, &kept](const auto& end) {
        std::size_t calls = 0;
        for (const Call& c : log.calls) {
            calls += c.who == end.name && c.op == "writeEscape" ? 1 : 0;
        }
        std::vector<std::string>& texts = kept[end.name];
        for (const auto& r : end.received) {
            if (r.op == "writeEscape") {
                texts.push_back(r.command == StreamBaseType::k_EscapeRewiring
                                    ? end.name + (r.payload.getBoolValue() ? " true" : " false")
                                    : std::string());
            }
        }
        texts.erase(texts.begin(), texts.end() - static_cast<std::ptrdiff_t>(std::min(calls, texts.size())));
    };
    (keep(ends), ...);
    V flags;
    std::map<std::string, std::size_t> next;
    for (const Call& c : log.calls) {
        if (c.op == "writeEscape" && kept.count(c.who) != 0) {
            const std::string& text = kept[c.who].at(next[c.who]++);
            if (!text.empty()) {
                flags.push_back(text);
            }
        }
    }
    return flags;
}

// The values (not breaks or escapes) that reached end.
template <typename End>
std::vector<typename std::decay_t<decltype(End::received)>::value_type> Writes(const End& end) {
    std::decay_t<decltype(End::received)> writes;
    for (const auto& r : end.received) {
        if (r.op == "write") {
            writes.push_back(r);
        }
    }
    return writes;
}

// The calls of log but the flags' own (getWritable and writeEscape of a flag).
V CallsBesideFlags(const CallLog& log) {
    V names;
    for (std::size_t i = 0; i < log.calls.size(); ++i) {
        const Call& c = log.calls[i];
        const bool flagStream = c.op == "getWritable" && i + 1 < log.calls.size() &&
                                log.calls[i + 1].who == c.who && log.calls[i + 1].op == "writeEscape";
        if (!flagStream && c.op != "writeEscape") {
            names.push_back(c.who + "." + c.op);
        }
    }
    return names;
}

// The nodes from `from` to the first that is no pass-through adapter, each as AdapterKind shows
// it, then what the chain arrives at: "splitter", "merger input" or the end's name.
template <typename End = DoubleEnd>
V ChainFrom(const ConnectionInfo& from, const std::vector<End*>& ends = {}) {
    V kinds;
    const ConnectionInfo* current = &from;
    while (OneToOne* const adapter = dynamic_cast<OneToOne*>(current->output)) {
        kinds.push_back(testsupport::AdapterKind(adapter));
        current = adapter;
    }
    if (dynamic_cast<IOneToMany*>(current->output) != nullptr) {
        kinds.push_back(testsupport::AdapterKind(dynamic_cast<IOneToMany*>(current->output)));
    } else if (dynamic_cast<IManySink*>(current->output) != nullptr) {
        kinds.push_back("merger input");
    } else {
        std::string name = current->output == nullptr ? "nothing" : "an end";
        for (End* const end : ends) {
            if (end->getSink() == current->output) {
                name = end->name;
            }
        }
        kinds.push_back(name);
    }
    return kinds;
}

IOneToMany* SplitterOf(const ConnectionInfo& source) {
    IManySink* input = nullptr;
    return findSplitter(source.output, input);
}

IManyToOne* MergerOf(const ConnectionInfo& sink) {
    IManySource* output = nullptr;
    return findMerger(sink.requestInput, output);
}

ConnectionInfo& RecordOf(IDataItem* item) {
    return *dynamic_cast<ConnectionInfo*>(item);
}

std::vector<IDataItem*> Listed(const zu::vor::Vector<IDataItem*>& items) {
    return std::vector<IDataItem*>(items.begin(), items.end());
}

// Agreement of everything the wiring keeps for ends.
template <typename End>
V Problems(const std::vector<End*>& ends) {
    std::vector<ConnectionInfo*> records;
    V names;
    for (End* const end : ends) {
        records.push_back(&end->record);
        names.push_back(end->name);
    }
    return WiringAgreement(records, names).problems();
}

TEST_F(FanSplicing, MergerSpliceRebuildsTheFirstChainIntoTheFirstInput) {
    CallLog log;
    DoubleEnd s1("S1", log);
    DoubleEnd s2("S2", log);
    DoubleEnd sink("K", log);
    ASSERT_TRUE(connect(s1.record, sink.record, true));

    log.clear();
    ASSERT_TRUE(connect(s2.record, sink.record, true));
    EXPECT_EQ((V{"S1 true", "K true", "S1 false", "K false"}), FlagsIn(log, s1, s2, sink));
    // Splice: the old chain comes down, the merger is joined to K, S1 to the first input; then S2
    // to the second. The flag goes through each end's own input stream, at the minimum time.
    EXPECT_EQ((V{"S1.disconnectOutput", "K.disconnectInput", "K.getWritable", "K.connectRequestInput",
                 "S1.connectRequestOutput", "S2.connectRequestOutput"}),
              CallsBesideFlags(log));

    IManyToOne* const merger = MergerOf(sink.record);
    ASSERT_NE(nullptr, merger);
    EXPECT_EQ("MergerW<double> 4>1/2", testsupport::AdapterKind(merger));
    const std::vector<IDataItem*> inputs = Listed(merger->getInputs());
    ASSERT_EQ(2u, inputs.size());
    EXPECT_EQ(inputs[0]->getSink(), s1.record.output);
    EXPECT_EQ(inputs[1]->getSink(), s2.record.output);
    EXPECT_EQ(s1.getRequestSource(), RecordOf(inputs[0]).requestInput);
    EXPECT_EQ(s2.getRequestSource(), RecordOf(inputs[1]).requestInput);
    EXPECT_EQ(3, LiveWiringNodes());
    EXPECT_EQ(V{}, (Problems<DoubleEnd>({&s1, &s2, &sink})));

    ASSERT_TRUE(s1.push(1.0));
    ASSERT_TRUE(s2.push(2.0));
    ASSERT_EQ(2u, Writes(sink).size());
    EXPECT_EQ(1.0, Writes(sink)[0].value);
    EXPECT_EQ(2.0, Writes(sink)[1].value);

    // A third source joins the merger that is there: no flag.
    DoubleEnd s3("S3", log);
    log.clear();
    ASSERT_TRUE(connect(s3.record, sink.record, true));
    EXPECT_EQ(V{}, FlagsIn(log, s1, s2, s3, sink));
    EXPECT_EQ(3u, merger->getInputs().size());

    for (DoubleEnd* const source : {&s1, &s2, &s3}) {
        disconnect(source->record, sink.record);
    }
    EXPECT_EQ(V{}, (Problems<DoubleEnd>({&s1, &s2, &s3, &sink})));
    EXPECT_FALSE(sink.record.isConnected());
}

TEST_F(FanSplicing, SplitterSpliceKeepsTheKindOfTheFirstConnection) {
    for (const bool firstRequest : {false, true}) {
        SCOPED_TRACE(firstRequest ? "first by request" : "first full");
        CallLog log;
        DoubleEnd source("S", log);
        DoubleEnd k1("K1", log);
        DoubleEnd k2("K2", log);
        ASSERT_TRUE(connect(source.record, k1.record, firstRequest));

        log.clear();
        ASSERT_TRUE(connect(source.record, k2.record, false));
        EXPECT_EQ((V{"S true", "K1 true", "S false", "K1 false"}), FlagsIn(log, source, k1, k2));
        const V rejoined = firstRequest ? V{"K1.getWritable", "K1.connectRequestInput"}
                                        : V{"K1.getWritable", "K1.connectInput", "S.getReadable"};
        V expected{"S.disconnectOutput", "K1.disconnectInput", "S.connectOutput"};
        expected.insert(expected.end(), rejoined.begin(), rejoined.end());
        for (const char* const call : {"K2.getWritable", "K2.connectInput", "S.getReadable"}) {
            expected.push_back(call);
        }
        EXPECT_EQ(expected, CallsBesideFlags(log));

        IOneToMany* const splitter = SplitterOf(source.record);
        ASSERT_NE(nullptr, splitter);
        EXPECT_EQ(V{"SplitterW<double> 1>4/1"}, ChainFrom(source.record));
        EXPECT_EQ(static_cast<ISource*>(&source), splitter->input);
        EXPECT_EQ(firstRequest, k1.record.requestInput != nullptr);
        EXPECT_EQ(!firstRequest, k1.record.input != nullptr);
        EXPECT_NE(nullptr, k2.record.input);
        EXPECT_EQ(3, LiveWiringNodes());
        EXPECT_EQ(V{}, (Problems<DoubleEnd>({&source, &k1, &k2})));

        ASSERT_TRUE(source.push(4.0));
        EXPECT_EQ(1u, Writes(k1).size());
        EXPECT_EQ(1u, Writes(k2).size());

        disconnect(source.record, k1.record);
        disconnect(source.record, k2.record);
        EXPECT_FALSE(source.record.isConnected());
    }
}

// A source's wishes are placed once, before its splitter, and a sink's once, after its merger;
// the branches hold only what the other end asks for and the converters.
TEST_F(FanSplicing, WishesOfTheSharedEndGoOnceBesideItsFanNode) {
    CallLog log;
    const StreamFlags sourceWishes = k_FlagSourceDelta | k_FlagSourceCycleWatcher;
    DoubleEnd source("S", log, k_SourceFace, sourceWishes);
    DoubleEnd k1("K1", log, k_SinkFace);
    DoubleEnd k2("K2", log, k_SinkFace);
    DoubleEnd k3("K3", log, k_SinkFace, k_FlagSinkDelta);
    ASSERT_TRUE(connect(source.record, k1.record, false));
    ASSERT_TRUE(connect(source.record, k2.record, false));
    ASSERT_TRUE(connect(source.record, k3.record, false));
    EXPECT_EQ((V{"DeltaW<double> 1>1/3", "CycleWatcherW<double> 1>1/3", "SplitterW<double> 1>4/1"}),
              ChainFrom(source.record));
    const std::vector<IDataItem*> outputs = Listed(SplitterOf(source.record)->getOutputs());
    ASSERT_EQ(3u, outputs.size());
    EXPECT_EQ(V{"K1"}, ChainFrom(RecordOf(outputs[0]), {&k1, &k2, &k3}));
    EXPECT_EQ(V{"K2"}, ChainFrom(RecordOf(outputs[1]), {&k1, &k2, &k3}));
    EXPECT_EQ((V{"DeltaW<double> 1>1/3", "K3"}), ChainFrom(RecordOf(outputs[2]), {&k1, &k2, &k3}));
    EXPECT_EQ(V{}, (Problems<DoubleEnd>({&source, &k1, &k2, &k3})));

    // The filter before the splitter drops a repeat for every sink.
    ASSERT_TRUE(source.push(1.0));
    ASSERT_TRUE(source.push(1.0));
    ASSERT_TRUE(source.push(2.0));
    for (const DoubleEnd* const sink : {&k1, &k2, &k3}) {
        EXPECT_EQ(2u, Writes(*sink).size()) << sink->name;
    }

    // The mirror: a sink's wishes between its merger and itself.
    DoubleEnd s2("S2", log, k_SourceFace);
    DoubleEnd sink("K", log, k_SinkFace, k_FlagSinkDelta | k_FlagSinkCycleWatcher);
    DoubleEnd s3("S3", log, k_SourceFace, k_FlagSourceCycleWatcher);
    ASSERT_TRUE(connect(s2.record, sink.record, true));
    ASSERT_TRUE(connect(s3.record, sink.record, true));
    IManyToOne* const merger = MergerOf(sink.record);
    ASSERT_NE(nullptr, merger);
    EXPECT_EQ((V{"DeltaW<double> 1>1/3", "CycleWatcherW<double> 1>1/3", "K"}), ChainFrom(*merger, {&sink}));
    EXPECT_EQ(V{"merger input"}, ChainFrom(s2.record));
    EXPECT_EQ((V{"CycleWatcherW<double> 1>1/3", "merger input"}), ChainFrom(s3.record));
    EXPECT_EQ(V{}, (Problems<DoubleEnd>({&source, &k1, &k2, &k3, &s2, &s3, &sink})));

    for (DoubleEnd* const k : {&k1, &k2, &k3}) {
        disconnect(source.record, k->record);
    }
    disconnect(s2.record, sink.record);
    disconnect(s3.record, sink.record);
}

// A timed double source with wishes, into an untimed bool sink and a timed double sink: the
// branches convert for their own sink only, and a value reaches both.
TEST_F(FanSplicing, BranchesConvertForTheirOwnSink) {
    CallLog log;
    TimedDoubleEnd source("S", log, k_SourceFace, k_FlagSourceDelta | k_FlagSourceCycleWatcher);
    FakeEndPoint<bool, false> k1("K1", log, k_SinkFace);
    TimedDoubleEnd k2("K2", log, k_SinkFace);
    ASSERT_TRUE(connect(source.record, k1.record, false));
    ASSERT_TRUE(connect(source.record, k2.record, false));
    EXPECT_EQ((V{"DeltaTW<double> 1>1/15", "CycleWatcherTW<double> 1>1/15", "SplitterTW<double> 1>4/5"}),
              ChainFrom(source.record));
    const std::vector<IDataItem*> outputs = Listed(SplitterOf(source.record)->getOutputs());
    ASSERT_EQ(2u, outputs.size());
    OneToOne* const first = dynamic_cast<OneToOne*>(RecordOf(outputs[0]).output);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(nullptr, (dynamic_cast<ConvertTWTR2WR<double, VarData>*>(first)));
    EXPECT_NE(nullptr, (dynamic_cast<ConvertWR2WR<VarData, bool>*>(dynamic_cast<OneToOne*>(first->output))));
    EXPECT_EQ(k2.getSink(), RecordOf(outputs[1]).output);
    EXPECT_EQ(7, LiveWiringNodes());

    ASSERT_TRUE(source.push(2.5, AbsTime(100)));
    ASSERT_EQ(1u, Writes(k1).size());
    EXPECT_TRUE(Writes(k1)[0].value);
    ASSERT_EQ(1u, Writes(k2).size());
    EXPECT_EQ(2.5, Writes(k2)[0].value);
    EXPECT_EQ(AbsTime(100), Writes(k2)[0].time);

    disconnect(source.record, k1.record);
    EXPECT_EQ((V{"DeltaTW<double> 1>1/15", "CycleWatcherTW<double> 1>1/15", "K2"}),
              ChainFrom<TimedDoubleEnd>(source.record, {&k2}));
    disconnect(source.record, k2.record);
}

// The splitter goes when one output is left: the source is joined to the remaining sink by a full
// chain, also when that sink's branch was a request chain, with the flag around it.
TEST_F(FanSplicing, SplitterCollapsesToAFullChain) {
    for (const bool dropFirst : {false, true}) {
        SCOPED_TRACE(dropFirst ? "K1 goes" : "K2 goes");
        CallLog log;
        DoubleEnd source("S", log, k_BothFaces, k_FlagSourceDelta);
        DoubleEnd k1("K1", log);
        DoubleEnd k2("K2", log);
        ASSERT_TRUE(connect(source.record, k1.record, true));
        ASSERT_TRUE(connect(source.record, k2.record, true));
        DoubleEnd& gone = dropFirst ? k1 : k2;
        DoubleEnd& kept = dropFirst ? k2 : k1;

        log.clear();
        disconnect(source.record, gone.record);
        EXPECT_EQ((V{"S true", kept.name + " true", "S false", kept.name + " false"}),
                  FlagsIn(log, source, k1, k2));
        // The branch comes down, then the whole connection of S and the remaining sink: the chain
        // into the splitter and the last branch; then S is joined to it again, its filter seeded.
        EXPECT_EQ((V{gone.name + ".disconnectInput", "S.disconnectOutput", kept.name + ".disconnectInput",
                     "S.connectOutput", "S.getReadable", "S.read", kept.name + ".getWritable",
                     kept.name + ".connectInput", "S.getReadable"}),
                  CallsBesideFlags(log));
        EXPECT_EQ((V{"DeltaW<double> 1>1/3", kept.name}), ChainFrom(source.record, {&kept}));
        EXPECT_NE(nullptr, kept.record.input);
        EXPECT_EQ(nullptr, kept.record.requestInput);
        EXPECT_FALSE(gone.record.isConnected());
        EXPECT_EQ(1, LiveWiringNodes());
        EXPECT_EQ(V{}, (Problems<DoubleEnd>({&source, &k1, &k2})));
        double pulled = 0.0;
        AbsTime time(0);
        source.hasValue = true;
        source.value = 8.0;
        EXPECT_TRUE(kept.pull(pulled, time));
        EXPECT_EQ(8.0, pulled);

        disconnect(source.record, kept.record);
        EXPECT_FALSE(source.record.isConnected());
    }
}

// The merger goes when one input is left: the remaining source is joined to the sink by a request
// chain, with the flag around it.
TEST_F(FanSplicing, MergerCollapsesToARequestChain) {
    for (const bool dropFirst : {false, true}) {
        SCOPED_TRACE(dropFirst ? "S1 goes" : "S2 goes");
        CallLog log;
        DoubleEnd s1("S1", log);
        DoubleEnd s2("S2", log);
        DoubleEnd sink("K", log, k_BothFaces, k_FlagSinkCycleWatcher);
        ASSERT_TRUE(connect(s1.record, sink.record, true));
        ASSERT_TRUE(connect(s2.record, sink.record, true));
        DoubleEnd& gone = dropFirst ? s1 : s2;
        DoubleEnd& kept = dropFirst ? s2 : s1;

        log.clear();
        disconnect(gone.record, sink.record);
        EXPECT_EQ((V{kept.name + " true", "K true", kept.name + " false", "K false"}),
                  FlagsIn(log, s1, s2, sink));
        EXPECT_EQ((V{gone.name + ".disconnectOutput", "K.disconnectInput", kept.name + ".disconnectOutput",
                     kept.name + ".connectRequestOutput", "K.getWritable", "K.connectRequestInput"}),
                  CallsBesideFlags(log));
        EXPECT_EQ((V{"CycleWatcherW<double> 1>1/3", "K"}), ChainFrom(kept.record, {&sink}));
        EXPECT_NE(nullptr, sink.record.requestInput);
        EXPECT_EQ(nullptr, MergerOf(sink.record));
        EXPECT_FALSE(gone.record.isConnected());
        EXPECT_EQ(1, LiveWiringNodes());
        EXPECT_EQ(V{}, (Problems<DoubleEnd>({&s1, &s2, &sink})));
        ASSERT_TRUE(kept.push(3.0));
        EXPECT_EQ(1u, Writes(sink).size());

        disconnect(kept.record, sink.record);
        EXPECT_FALSE(sink.record.isConnected());
    }
}

// S feeds K1 and K; S2 feeds K too. The connection S to K runs from a splitter output into a
// merger input, and each collapse that leaves a branch through the other kind of fan node joins
// the end to that branch item, leaving the other fan node as it is.
TEST_F(FanSplicing, ConnectionThroughBothKindsAndCollapsesAcrossThem) {
    for (const bool splitterFirst : {true, false}) {
        SCOPED_TRACE(splitterFirst ? "K1 goes first" : "S2 goes first");
        CallLog log;
        DoubleEnd s("S", log);
        DoubleEnd s2("S2", log);
        DoubleEnd k1("K1", log);
        DoubleEnd k("K", log);
        const std::vector<DoubleEnd*> all{&s, &s2, &k1, &k};
        ASSERT_TRUE(connect(s.record, k1.record, false));
        ASSERT_TRUE(connect(s2.record, k.record, true));

        log.clear();
        ASSERT_TRUE(connect(s.record, k.record, true));
        // The splitter first, then the merger.
        EXPECT_EQ((V{"S true", "K1 true", "S false", "K1 false", "S2 true", "K true", "S2 false", "K false"}),
                  FlagsIn(log, s, s2, k1, k));
        IOneToMany* const splitter = SplitterOf(s.record);
        IManyToOne* const merger = MergerOf(k.record);
        ASSERT_NE(nullptr, splitter);
        ASSERT_NE(nullptr, merger);
        EXPECT_EQ(V{"merger input"}, ChainFrom(RecordOf(Listed(splitter->getOutputs())[1])));
        EXPECT_EQ(RecordOf(Listed(merger->getInputs())[1]).owner->getSink(),
                  RecordOf(Listed(splitter->getOutputs())[1]).output);
        EXPECT_EQ(Listed(splitter->getOutputs())[1], findSplitterOutput(*splitter, k));
        EXPECT_EQ(Listed(merger->getInputs())[1], findMergerInput(*merger, s));
        EXPECT_EQ(6, LiveWiringNodes());
        EXPECT_EQ(V{}, Problems(all));
        ASSERT_TRUE(s.push(1.0));
        ASSERT_TRUE(s2.push(2.0));
        EXPECT_EQ(1u, Writes(k1).size());
        EXPECT_EQ(2u, Writes(k).size());

        if (splitterFirst) {
            // S's last output ends on a merger input: S is joined to that input by a request chain.
            disconnect(s.record, k1.record);
            EXPECT_EQ(V{"merger input"}, ChainFrom(s.record));
            EXPECT_EQ(static_cast<IRequestSource*>(static_cast<ISource*>(&s)),
                      RecordOf(Listed(merger->getInputs())[1]).requestInput);
            EXPECT_EQ(3, LiveWiringNodes());
            EXPECT_EQ(V{}, Problems(all));
            disconnect(s2.record, k.record);
            EXPECT_EQ(V{"K"}, ChainFrom(s.record, all));
            EXPECT_NE(nullptr, k.record.requestInput);
        } else {
            // K's last input is fed from a splitter output: that output is joined to K by a
            // request chain.
            disconnect(s2.record, k.record);
            EXPECT_EQ(nullptr, MergerOf(k.record));
            EXPECT_EQ(V{"K"}, ChainFrom(RecordOf(Listed(splitter->getOutputs())[1]), all));
            EXPECT_NE(nullptr, k.record.requestInput);
            EXPECT_EQ(3, LiveWiringNodes());
            EXPECT_EQ(V{}, Problems(all));
            // And the splitter's collapse then makes it a full chain.
            disconnect(s.record, k1.record);
            EXPECT_EQ(V{"K"}, ChainFrom(s.record, all));
            EXPECT_NE(nullptr, k.record.input);
        }
        EXPECT_EQ(0, LiveWiringNodes());
        EXPECT_EQ(V{}, Problems(all));
        k.received.clear();
        ASSERT_TRUE(s.push(5.0));
        EXPECT_EQ(1u, Writes(k).size());
        disconnect(s.record, k.record);
        EXPECT_EQ(V{}, Problems(all));
    }
}

// Refused connections that would need a splice change nothing: no flag, same links and peer
// sets, no node made.
TEST_F(FanSplicing, RefusedSpliceChangesNothing) {
    struct Case {
        const char* name;
        bool sourceFeeds;         // S feeds K1
        bool sinkFed;             // S2 feeds K by request
        StreamDataType badSource; // S's output type
        StreamDataType badSink;   // K's input type
        StreamFlags sourceFlags;  // S's flags
        StreamFlags sinkFlags;    // K's flags
        bool request;
    };
    const StreamFlags both = k_FlagInput | k_FlagOutput;
    const StreamDataType none = k_StreamNone;
    const StreamDataType number = k_StreamDouble;
    const Case cases[] = {
        {"splitter of no value type", true, false, static_cast<StreamDataType>(7), number, both, both, false},
        {"merger of no value type", false, true, number, none, both, both, true},
        {"no input flag, splitter needed", true, false, number, number, both, k_FlagOutput, false},
        {"no output flag, merger needed", false, true, number, number, k_FlagInput, both, true},
        {"full connection into a request-fed sink", false, true, number, number, both, both, false},
        // The splitter would be spliced first: the merger's type must refuse before that.
        {"both needed, merger of no value type", true, true, number, static_cast<StreamDataType>(9), both,
         both, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        DoubleEnd s("S", log);
        DoubleEnd k1("K1", log);
        DoubleEnd s2("S2", log);
        DoubleEnd k("K", log);
        s.record.streamInfo.outputType = c.badSource;
        s.record.streamInfo.flags = c.sourceFlags;
        k.record.streamInfo.inputType = c.badSink;
        k.record.streamInfo.flags = c.sinkFlags;
        if (c.sourceFeeds) {
            ASSERT_TRUE(connect(s.record, k1.record, false));
        }
        if (c.sinkFed) {
            ASSERT_TRUE(connect(s2.record, k.record, true));
        }
        const ISink* const sourceOutput = s.record.output;
        const IRequestSource* const sinkInput = k.record.requestInput;
        const std::int32_t nodes = LiveWiringNodes();

        log.clear();
        EXPECT_FALSE(connect(s.record, k.record, c.request));
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(nodes, LiveWiringNodes());
        EXPECT_EQ(sourceOutput, s.record.output);
        EXPECT_EQ(sinkInput, k.record.requestInput);
        EXPECT_EQ(c.sourceFeeds ? 1u : 0u, s.record.sinks->size());
        EXPECT_EQ(c.sinkFed ? 1u : 0u, k.record.sources->size());
        EXPECT_EQ(V{}, (Problems<DoubleEnd>({&s, &k1, &s2, &k})));

        k1.record.disconnectAll();
        k.record.disconnectAll();
    }
}

TEST_F(FanSplicing, FlagGoesIntoTheEndsOwnInputStream) {
    struct Case {
        const char* name;
        StreamInfo info;
        bool reaches;
    };
    const Case cases[] = {
        {"input type", {k_StreamDouble, k_StreamNone, k_FlagInput}, true},
        // An entry with access 6: a source only, whose item still has an input stream.
        {"output type when the input type is none", {k_StreamNone, k_StreamDouble, 14}, true},
        {"output type when the input type is no code",
         {static_cast<StreamDataType>(8), k_StreamDouble, 2},
         true},
        {"no type", {k_StreamNone, k_StreamNone, 0}, false},
        {"another value type than the stream's", {k_StreamBool, k_StreamDouble, 3}, false},
    };
    for (const bool timed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (timed ? ", timed" : ""));
            CallLog log;
            std::unique_ptr<DoubleEnd> untimed;
            std::unique_ptr<TimedDoubleEnd> stamped;
            ConnectionInfo* record = nullptr;
            if (timed) {
                stamped.reset(new TimedDoubleEnd("E", log));
                record = &stamped->record;
            } else {
                untimed.reset(new DoubleEnd("E", log));
                record = &untimed->record;
            }
            record->streamInfo = c.info;
            writeEscapeToSink(*record, true);
            writeEscapeToSink(*record, false);
            EXPECT_EQ(c.reaches ? (V{"E true", "E false"}) : V{},
                      (timed ? FlagsIn(log, *stamped) : FlagsIn(log, *untimed)));
            if (c.reaches && timed) {
                EXPECT_EQ(AbsTime::min, log.calls.back().at);
            }
        }
    }

    // Without a sink face nothing is asked for.
    CallLog log;
    DoubleEnd source("S", log, k_SourceFace);
    writeEscapeToSink(source.record, true);
    EXPECT_TRUE(log.calls.empty());
}

// A tag entry of access 6 is a source only (input type 4) and still hears the flag when a
// splitter is spliced behind it and taken out again, so it takes neither for a real disconnect.
TEST_F(FanSplicing, AccessSixEndHearsTheFlagAroundItsSplices) {
    CallLog log;
    TimedDoubleEnd tag("T", log);
    tag.record.streamInfo = StreamInfo{k_StreamNone, k_StreamDouble, k_FlagOutput | 12};
    TimedDoubleEnd k1("K1", log, k_SinkFace);
    TimedDoubleEnd k2("K2", log, k_SinkFace);
    ASSERT_TRUE(connect(tag.record, k1.record, true));
    ASSERT_TRUE(connect(tag.record, k2.record, true));
    EXPECT_EQ((V{"T true", "K1 true", "T false", "K1 false"}), FlagsIn(log, tag, k1, k2));
    log.clear();
    disconnect(tag.record, k1.record);
    EXPECT_EQ((V{"T true", "K2 true", "T false", "K2 false"}), FlagsIn(log, tag, k1, k2));
    disconnect(tag.record, k2.record);
}

TEST_F(FanSplicing, DisconnectAllLeavesNoBranchOrFanNode) {
    CallLog log;
    DoubleEnd node("R", log, k_BothFaces, k_FlagSourceDelta | k_FlagSinkCycleWatcher);
    DoubleEnd s1("S1", log, k_BothFaces, k_FlagSourceCycleWatcher);
    DoubleEnd s2("S2", log);
    DoubleEnd s3("S3", log);
    DoubleEnd k1("K1", log, k_BothFaces, k_FlagSinkDelta);
    DoubleEnd k2("K2", log);
    const std::vector<DoubleEnd*> all{&node, &s1, &s2, &s3, &k1, &k2};
    // S1 also feeds K1, so that a branch runs from a splitter output into a merger input.
    ASSERT_TRUE(connect(s1.record, k1.record, true));
    for (DoubleEnd* const source : {&s1, &s2, &s3}) {
        ASSERT_TRUE(connect(source->record, node.record, true));
    }
    ASSERT_TRUE(connect(node.record, k1.record, true));
    ASSERT_TRUE(connect(node.record, k2.record, false));
    EXPECT_EQ(V{}, Problems(all));

    node.record.disconnectAll();
    EXPECT_TRUE(node.record.sources->empty());
    EXPECT_TRUE(node.record.sinks->empty());
    EXPECT_FALSE(node.record.isConnected());
    for (DoubleEnd* const end : {&s2, &s3, &k2}) {
        EXPECT_FALSE(end->record.isConnected()) << end->name;
        EXPECT_EQ(nullptr, end->record.output) << end->name;
        EXPECT_EQ(nullptr, end->record.input) << end->name;
        EXPECT_EQ(nullptr, end->record.requestInput) << end->name;
    }
    // What S1 and K1 have between them stays: a plain request chain with both ends' wishes.
    EXPECT_EQ((V{"DeltaW<double> 1>1/3", "CycleWatcherW<double> 1>1/3", "K1"}), ChainFrom(s1.record, all));
    EXPECT_NE(nullptr, k1.record.requestInput);
    EXPECT_EQ(2, LiveWiringNodes());
    EXPECT_EQ(V{}, Problems(all));
    disconnect(s1.record, k1.record);
}

// The deliveries that every sink sees for one value pushed by each source: the sink's sources,
// each once. Each round pushes new values, so that no change filter drops them as repeats.
template <typename End>
V Deliveries(const std::vector<End*>& sources, const std::vector<End*>& sinks) {
    static int round = 0;
    const double base = 10.0 * ++round;
    V problems;
    for (End* const sink : sinks) {
        sink->received.clear();
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sources[i]->push(base + static_cast<double>(i));
    }
    for (End* const sink : sinks) {
        std::vector<double> expected;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sink->record.sources->count(&sources[i]->record) != 0) {
                expected.push_back(base + static_cast<double>(i));
            }
        }
        std::vector<double> got;
        for (const auto& r : Writes(*sink)) {
            got.push_back(r.value);
        }
        if (got != expected) {
            problems.push_back(sink->name + " got " + std::to_string(got.size()) + " values, not " +
                               std::to_string(expected.size()));
        }
    }
    return problems;
}

// A source with three sinks and a sink with three sources, taken apart branch by branch in every
// order: after each step the records, the fan lists and the links agree, and values still reach
// exactly the sinks that are connected.
TEST_F(FanSplicing, BranchesComeApartInEveryOrder) {
    std::vector<int> order{0, 1, 2};
    do {
        SCOPED_TRACE("order " + std::to_string(order[0]) + std::to_string(order[1]) +
                     std::to_string(order[2]));
        CallLog log;
        DoubleEnd source("S", log, k_BothFaces, k_FlagSourceDelta);
        DoubleEnd k1("K1", log), k2("K2", log, k_BothFaces, k_FlagSinkCycleWatcher), k3("K3", log);
        DoubleEnd s1("S1", log), s2("S2", log, k_BothFaces, k_FlagSourceCycleWatcher), s3("S3", log);
        DoubleEnd sink("K", log, k_BothFaces, k_FlagSinkDelta);
        const std::vector<DoubleEnd*> sinks{&k1, &k2, &k3};
        const std::vector<DoubleEnd*> sources{&s1, &s2, &s3};
        const std::vector<DoubleEnd*> all{&source, &k1, &k2, &k3, &s1, &s2, &s3, &sink};
        ASSERT_TRUE(connect(source.record, k1.record, true));
        ASSERT_TRUE(connect(source.record, k2.record, false));
        ASSERT_TRUE(connect(source.record, k3.record, true));
        for (DoubleEnd* const s : sources) {
            ASSERT_TRUE(connect(s->record, sink.record, true));
        }
        ASSERT_EQ(V{}, Problems(all));
        ASSERT_EQ(V{}, Deliveries<DoubleEnd>({&source, &s1, &s2, &s3}, {&k1, &k2, &k3, &sink}));
        for (const int i : order) {
            SCOPED_TRACE("step " + std::to_string(i));
            disconnect(source.record, sinks[i]->record);
            disconnect(sources[i]->record, sink.record);
            EXPECT_EQ(V{}, Problems(all));
            EXPECT_EQ(V{}, Deliveries<DoubleEnd>({&source, &s1, &s2, &s3}, {&k1, &k2, &k3, &sink}));
        }
        EXPECT_EQ(0, LiveWiringNodes());
    } while (std::next_permutation(order.begin(), order.end()));
}

// Three sources each connected to three sinks: every connection runs from a splitter output into
// a merger input. Taken apart in a few orders, with the links agreeing after each step.
TEST_F(FanSplicing, FullGridComesApartInSeveralOrders) {
    const std::vector<std::vector<int>> orders{{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                               {8, 7, 6, 5, 4, 3, 2, 1, 0},
                                               {4, 0, 8, 2, 6, 1, 7, 3, 5},
                                               {1, 3, 5, 7, 0, 2, 4, 6, 8}};
    for (const std::vector<int>& order : orders) {
        CallLog log;
        DoubleEnd s1("S1", log), s2("S2", log, k_BothFaces, k_FlagSourceDelta), s3("S3", log);
        DoubleEnd k1("K1", log), k2("K2", log, k_BothFaces, k_FlagSinkCycleWatcher), k3("K3", log);
        const std::vector<DoubleEnd*> sources{&s1, &s2, &s3};
        const std::vector<DoubleEnd*> sinks{&k1, &k2, &k3};
        const std::vector<DoubleEnd*> all{&s1, &s2, &s3, &k1, &k2, &k3};
        for (const int i : order) {
            ASSERT_TRUE(connect(sources[i / 3]->record, sinks[i % 3]->record, true));
        }
        ASSERT_EQ(V{}, Problems(all));
        ASSERT_EQ(V{}, Deliveries(sources, sinks));
        for (const int i : order) {
            SCOPED_TRACE("disconnect " + std::to_string(i));
            disconnect(sources[i / 3]->record, sinks[i % 3]->record);
            EXPECT_EQ(V{}, Problems(all));
            EXPECT_EQ(V{}, Deliveries(sources, sinks));
        }
        EXPECT_EQ(0, LiveWiringNodes());
    }
}

} // namespace
