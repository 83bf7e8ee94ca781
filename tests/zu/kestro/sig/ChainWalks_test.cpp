#include "zu/kestro/sig/ChainWalks.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/NoLiveNodes.h"

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/Wiring.h"

#include <gtest/gtest.h>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::k_BothFaces;
using testsupport::k_SinkFace;
using testsupport::k_SourceFace;

namespace {

using ChainWalks = testsupport::NoLiveNodes;
using DoubleEnd = testsupport::FakeEndPoint<double, false>;

// S, with a filter and a guard of its own, feeds K1 (which wants a filter) and K (which wants a
// guard); S2 feeds K too. So S's chain runs through two adapters into a splitter, the branch to K1
// through a filter, the branch to K into K's merger, and the merger through a guard into K.
struct Net {
    CallLog log;
    DoubleEnd s{"S", log, k_SourceFace, k_FlagSourceDelta | k_FlagSourceCycleWatcher};
    DoubleEnd s2{"S2", log, k_SourceFace};
    DoubleEnd k1{"K1", log, k_SinkFace, k_FlagSinkDelta};
    DoubleEnd k{"K", log, k_SinkFace, k_FlagSinkCycleWatcher};
    // Connected to nobody.
    DoubleEnd stranger{"X", log, k_BothFaces};
    DoubleEnd sourceOnly{"Y", log, k_SourceFace};

    Net() {
        EXPECT_TRUE(connect(s.record, k1.record, false));
        EXPECT_TRUE(connect(s2.record, k.record, true));
        EXPECT_TRUE(connect(s.record, k.record, true));
    }
    ~Net() {
        disconnect(s.record, k1.record);
        disconnect(s2.record, k.record);
        disconnect(s.record, k.record);
    }
};

TEST_F(ChainWalks, WalksPassAdaptersAndStopAtTheFirstItemOfAnotherKind) {
    Net net;
    IManySink* reportedInput = nullptr;
    IOneToMany* const splitter = findSplitter(net.s.record.output, reportedInput);
    ASSERT_NE(nullptr, splitter);
    EXPECT_EQ(nullptr, reportedInput);

    IManySource* reportedOutput = nullptr;
    IManyToOne* const merger = findMerger(net.k.record.requestInput, reportedOutput);
    ASSERT_NE(nullptr, merger);
    EXPECT_EQ(nullptr, reportedOutput);

    // From a branch: a splitter output's chain ends on a merger input, which is reported; a merger
    // input's chain comes from a splitter output, which is reported.
    const zu::vor::Vector<IDataItem*> outputs = splitter->getOutputs();
    const zu::vor::Vector<IDataItem*> inputs = merger->getInputs();
    ASSERT_EQ(2u, outputs.size());
    ASSERT_EQ(2u, inputs.size());
    auto* const toK = dynamic_cast<IManySource*>(outputs[1]);
    auto* const fromS = dynamic_cast<IManySink*>(inputs[1]);
    EXPECT_EQ(nullptr, findSplitter(toK->output, reportedInput));
    EXPECT_EQ(fromS, reportedInput);
    EXPECT_EQ(nullptr, findMerger(fromS->requestInput, reportedOutput));
    EXPECT_EQ(toK, reportedOutput);

    // Straight into an end: nothing found, and what was reported before is forgotten.
    EXPECT_EQ(nullptr, findSplitter(net.s2.record.output, reportedInput));
    EXPECT_NE(nullptr, reportedInput); // S2's chain ends on K's merger
    EXPECT_EQ(nullptr, findSplitter(net.stranger.record.output, reportedInput));
    EXPECT_EQ(nullptr, reportedInput);
    EXPECT_EQ(nullptr, findMerger(net.k1.record.requestInput, reportedOutput));
    EXPECT_EQ(nullptr, reportedOutput);

    // The branch of a pair, found through the other kind of fan node and the adapters on both
    // sides; none for an item the fan node does not lead to or come from, or without the face.
    EXPECT_EQ(dynamic_cast<IManySource*>(outputs[0]), findSplitterOutput(*splitter, net.k1));
    EXPECT_EQ(toK, findSplitterOutput(*splitter, net.k));
    EXPECT_EQ(nullptr, findSplitterOutput(*splitter, net.stranger));
    EXPECT_EQ(nullptr, findSplitterOutput(*splitter, net.sourceOnly));
    EXPECT_EQ(fromS, findMergerInput(*merger, net.s));
    EXPECT_EQ(dynamic_cast<IManySink*>(inputs[0]), findMergerInput(*merger, net.s2));
    EXPECT_EQ(nullptr, findMergerInput(*merger, net.stranger));
    EXPECT_EQ(nullptr, findMergerInput(*merger, net.k1));
}

} // namespace
