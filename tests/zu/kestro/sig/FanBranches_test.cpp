// What mergers, splitters and their branch items share: which connect operations each refuses,
// and the records of new nodes and branches.
#include "zu/kestro/sig/FanBranches.h"

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/FanTestSupport.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/Merger.h"
#include "zu/kestro/sig/Splitter.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::RecordOf;

namespace {

using Fake = FakeEndPoint<double, false>;

class FanBranchesTest : public testsupport::FanTest {};

// The values serve as indices into k_KindNames and into Case::answers below, so the order merger,
// input, splitter, output must stay the same in all three places.
enum Kind { k_Merger, k_Input, k_Splitter, k_Output };
const char* const k_KindNames[] = {"merger", "input", "splitter", "output"};

// What a connect operation answers: null, or one of the item's own faces.
enum Answer { N, SinkFace, SourceFace, RequestFace };

// Finds the face by casting the item itself, so that the answer can be compared by address. Each
// case must cast to the interface the operation returns, because the pointers are compared as
// void* and two bases of one object may lie at different addresses.
void* Expected(IDataItem* item, Answer answer) {
    switch (answer) {
    case SinkFace:
        return dynamic_cast<ISink*>(item);
    case SourceFace:
        return dynamic_cast<ISource*>(item);
    case RequestFace:
        return dynamic_cast<IRequestSource*>(item);
    default:
        return nullptr;
    }
}

// Runs check on a fresh item of kind, with its node, then takes both down.
void WithItem(Kind kind, const std::function<void(IDataItem*)>& check) {
    // A branch item is only to be had from its node, so a node and one branch are made for either
    // kind, and check gets the one asked for. For k_Input, for example, the merger is built too
    // but stays in the background.
    if (kind == k_Merger || kind == k_Input) {
        auto* const merger = new MergerW<double>;
        IDataItem* const input = merger->addInput();
        check(kind == k_Merger ? static_cast<IDataItem*>(merger) : input);
        // The branch goes first, so its node is still there while the branch is taken down.
        input->release();
        merger->release();
    } else {
        auto* const splitter = new SplitterW<double>;
        IDataItem* const output = splitter->addOutput();
        check(kind == k_Splitter ? static_cast<IDataItem*>(splitter) : output);
        output->release();
        splitter->release();
    }
}

} // namespace

// A refused operation answers null and leaves the item unlinked; an accepted one answers the
// item's own face and links it.
TEST_F(FanBranchesTest, EachItemTakesOnlyItsOwnLinks) {
    CallLog log;
    // One peer serves all 28 combinations of seven operations and four kinds, while the item is
    // new each time. That is why every check has to end with the item unlinked again.
    Fake peer("peer", log);
    struct Case {
        const char* op;
        std::function<void*(IDataItem*)> call;
        Answer answers[4]; // merger, input, splitter, output
    };
    // The getters follow from the connect rows: getSink answers for the input, which takes
    // connectRequestInput, and for the splitter, which takes connectInput. A merger accepts only
    // the request form on its output side, while a splitter output accepts both forms.
    const Case cases[] = {
        {"connectInput", [&](IDataItem* i) -> void* { return i->connectInput(&peer); }, {N, N, SinkFace, N}},
        {"connectRequestInput",
         [&](IDataItem* i) -> void* { return i->connectRequestInput(&peer); },
         {N, SinkFace, N, N}},
        {"getSink", [](IDataItem* i) -> void* { return i->getSink(); }, {N, SinkFace, SinkFace, N}},
        {"connectOutput",
         [&](IDataItem* i) -> void* { return i->connectOutput(&peer); },
         {N, N, N, SourceFace}},
        {"getSource", [](IDataItem* i) -> void* { return i->getSource(); }, {N, N, N, SourceFace}},
        {"connectRequestOutput",
         [&](IDataItem* i) -> void* { return i->connectRequestOutput(&peer); },
         {RequestFace, N, N, RequestFace}},
        {"getRequestSource",
         [](IDataItem* i) -> void* { return i->getRequestSource(); },
         {RequestFace, N, N, RequestFace}},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {k_Merger, k_Input, k_Splitter, k_Output}) {
            SCOPED_TRACE(std::string(c.op) + " on " + k_KindNames[kind]);
            WithItem(kind, [&](IDataItem* item) {
                // Kind picks the column: connectRequestInput on k_Input reads answers[1], which is
                // SinkFace, so the input's own ISink is expected.
                const Answer answer = c.answers[kind];
                EXPECT_EQ(Expected(item, answer), c.call(item));
                // Only operations whose first seven letters are "connect" may link. getSink on an
                // input answers a face too, but the item must still count as unconnected
                // afterwards.
                const bool links = answer != N && std::string(c.op).compare(0, 7, "connect") == 0;
                EXPECT_EQ(links, RecordOf(item).isConnected());
                // Both sides are disconnected whatever the operation did, so this also requires
                // that disconnecting a side that was never linked, or that the item refuses to
                // link, leaves it unconnected.
                item->disconnectInput();
                item->disconnectOutput();
                EXPECT_FALSE(RecordOf(item).isConnected());
            });
        }
    }
}

namespace {

// A snapshot of facts read while the items are alive. The items are released before the test
// compares anything, so it keeps copies and the results of comparisons, no pointers to them.
struct Seen {
    StreamInfo node;
    StreamInfo branch;
    bool ownersAreThemselves = false;
    bool branchLeadsToNode = false;
    bool noPeerSets = false;
    bool listedInOrder = false;
    // Starts true because SeeMerger never sets it and the test expects it for every case; the
    // other flags start false, so one left unfilled fails.
    bool active = true; // outputs only
};

// Adds two inputs so that the listing order can be checked, but describes only the first.
template <typename Merger>
Seen SeeMerger() {
    Seen seen;
    auto* const merger = new Merger;
    IDataItem* const input = merger->addInput();
    IDataItem* const second = merger->addInput();
    seen.node = merger->streamInfo;
    seen.branch = RecordOf(input).streamInfo;
    // A branch's record names the branch itself as owner, not the merger it belongs to.
    seen.ownersAreThemselves =
        merger->owner == static_cast<IDataItem*>(merger) && RecordOf(input).owner == input;
    // The cast is to a reference, so an input without this face throws std::bad_cast instead of
    // giving a null to call through.
    seen.branchLeadsToNode = dynamic_cast<IManySink&>(*input).getOutput() == static_cast<IDataItem*>(merger);
    // A new item must have no peer sets at all; a set that exists but is empty would fail here.
    seen.noPeerSets =
        !merger->sinks && !merger->sources && !RecordOf(input).sinks && !RecordOf(input).sources;
    const zu::vor::Vector<IDataItem*> listed = merger->getInputs();
    // The size is tested first, so the entries are read only when there are two.
    seen.listedInOrder = listed.size() == 2 && listed[0] == input && listed[1] == second;
    second->release();
    input->release();
    merger->release();
    return seen;
}

// The mirror of SeeMerger for outputs, which also reads whether a new output is active before
// anything is connected to it.
template <typename Splitter>
Seen SeeSplitter() {
    Seen seen;
    auto* const splitter = new Splitter;
    IDataItem* const output = splitter->addOutput();
    IDataItem* const second = splitter->addOutput();
    seen.node = splitter->streamInfo;
    seen.branch = RecordOf(output).streamInfo;
    seen.ownersAreThemselves =
        splitter->owner == static_cast<IDataItem*>(splitter) && RecordOf(output).owner == output;
    auto& face = dynamic_cast<IManySource&>(*output);
    seen.branchLeadsToNode = face.getInput() == static_cast<IDataItem*>(splitter);
    seen.noPeerSets =
        !splitter->sinks && !splitter->sources && !RecordOf(output).sinks && !RecordOf(output).sources;
    const zu::vor::Vector<IDataItem*> listed = splitter->getOutputs();
    seen.listedInOrder = listed.size() == 2 && listed[0] == output && listed[1] == second;
    seen.active = face.active();
    second->release();
    output->release();
    splitter->release();
    return seen;
}

} // namespace

TEST_F(FanBranchesTest, NewNodesAndBranchesDescribeThemselves) {
    struct Case {
        const char* name;
        // A plain function pointer, so each row can name its own instantiation of SeeMerger or
        // SeeSplitter.
        Seen (*see)();
        StreamDataType type;
        bool merger;
        // Node and branch flags swap between the two node kinds: 2 and 1 for MergerW, 1 and 2 for
        // SplitterW. In the TW rows 2 becomes 10 and 1 becomes 5.
        StreamFlags nodeFlags;
        StreamFlags branchFlags;
    };
    const Case cases[] = {
        {"MergerW<VarData>", SeeMerger<MergerW<VarData>>, k_StreamVarData, true, 2, 1},
        {"MergerW<double>", SeeMerger<MergerW<double>>, k_StreamDouble, true, 2, 1},
        {"MergerW<bool>", SeeMerger<MergerW<bool>>, k_StreamBool, true, 2, 1},
        {"MergerW<string>", SeeMerger<MergerW<zu::vor::NarrowString>>, k_StreamString, true, 2, 1},
        {"MergerTW<VarData>", SeeMerger<MergerTW<VarData>>, k_StreamVarData, true, 10, 5},
        {"MergerTW<double>", SeeMerger<MergerTW<double>>, k_StreamDouble, true, 10, 5},
        {"MergerTW<bool>", SeeMerger<MergerTW<bool>>, k_StreamBool, true, 10, 5},
        {"MergerTW<string>", SeeMerger<MergerTW<zu::vor::NarrowString>>, k_StreamString, true, 10, 5},
        {"SplitterW<VarData>", SeeSplitter<SplitterW<VarData>>, k_StreamVarData, false, 1, 2},
        {"SplitterW<double>", SeeSplitter<SplitterW<double>>, k_StreamDouble, false, 1, 2},
        {"SplitterW<bool>", SeeSplitter<SplitterW<bool>>, k_StreamBool, false, 1, 2},
        {"SplitterW<string>", SeeSplitter<SplitterW<zu::vor::NarrowString>>, k_StreamString, false, 1, 2},
        {"SplitterTW<VarData>", SeeSplitter<SplitterTW<VarData>>, k_StreamVarData, false, 5, 10},
        {"SplitterTW<double>", SeeSplitter<SplitterTW<double>>, k_StreamDouble, false, 5, 10},
        {"SplitterTW<bool>", SeeSplitter<SplitterTW<bool>>, k_StreamBool, false, 5, 10},
        {"SplitterTW<string>", SeeSplitter<SplitterTW<zu::vor::NarrowString>>, k_StreamString, false, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = c.see();
        // A merger delivers T and its inputs take T; a splitter takes T and its outputs deliver T.
        EXPECT_EQ(c.merger ? k_StreamNone : c.type, seen.node.inputType);
        EXPECT_EQ(c.merger ? c.type : k_StreamNone, seen.node.outputType);
        EXPECT_EQ(c.nodeFlags, seen.node.flags);
        EXPECT_EQ(c.merger ? c.type : k_StreamNone, seen.branch.inputType);
        EXPECT_EQ(c.merger ? k_StreamNone : c.type, seen.branch.outputType);
        EXPECT_EQ(c.branchFlags, seen.branch.flags);
        EXPECT_TRUE(seen.ownersAreThemselves);
        EXPECT_TRUE(seen.branchLeadsToNode);
        EXPECT_TRUE(seen.noPeerSets);
        EXPECT_TRUE(seen.listedInOrder);
        EXPECT_TRUE(seen.active);
        // Counted inside the loop, after see() has released the node and both branches, so a node
        // left over is reported under the case that made it.
        EXPECT_EQ(0, LiveWiringNodes());
    }
}

// Removal takes out the one entry, keeps the order of the rest and ends no branch.
TEST_F(FanBranchesTest, RemoveTakesOutOneEntryAndEndsNothing) {
    // Release only counts here and deletes nothing, so the branches can live on the stack and show
    // whether the list ever ended one.
    struct Branch : IDataItem {
        ISink* connectInput(ISource*) override { return nullptr; }
        ISink* connectRequestInput(IRequestSource*) override { return nullptr; }
        ISink* getSink() override { return nullptr; }
        ISource* connectOutput(ISink*) override { return nullptr; }
        ISource* getSource() override { return nullptr; }
        IRequestSource* connectRequestOutput(ISink*) override { return nullptr; }
        IRequestSource* getRequestSource() override { return nullptr; }
        void disconnectInput() override {}
        void disconnectOutput() override {}
        void release() override { ++releases; }
        int releases = 0;
    };
    FanBranches<Branch> list;
    Branch a, b, c;
    list.append(&a);
    list.append(&b);
    list.append(&c);
    list.remove(&b);
    // Removing an entry that is no longer listed must change nothing: the list is a, c after the
    // first call and still a, c after this one.
    list.remove(&b);
    // Asserted rather than expected, because the next lines index both entries.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(&a, list[0]);
    EXPECT_EQ(&c, list[1]);
    // The counts only go up, so a sum of zero means that none of the three was released.
    EXPECT_EQ(0, a.releases + b.releases + c.releases);
}
