/*
 * Feeds the adapter factories hand-built type codes and flags and compares a short text for each
 * result: class, value type, the codes before and after it, then flags. In "DeltaTW<bool> 2>2/15"
 * the 15 is 1|2|4|8. The choosing factories decide from an end's flags whether to make an adapter
 * and whether it is the timed class; the typed ones are told the class and need just a value type.
 * A made adapter belongs to its caller, so results go through Made(), which releases them, or are
 * released by hand.
 */
#include "zu/kestro/sig/AdapterFactories.h"

#include "support/wiring/AdapterKinds.h"
#include "support/wiring/NoLiveNodes.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/CycleWatcher.h"
#include "zu/kestro/sig/Delta.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/Merger.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Splitter.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/vor/StringBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;

namespace {

using Factories = testsupport::NoLiveNodes;

// What a factory made, which it then releases; "none" for null.
std::string Made(IDataItem* item) {
    if (item == nullptr) {
        return "none";
    }
    // A cross-cast from the item to its connection record. An adapter has to be the owner of its
    // own record; the null test comes first so that a failed cast is reported instead of
    // dereferenced.
    const auto* const record = dynamic_cast<ConnectionInfo*>(item);
    EXPECT_TRUE(record != nullptr && record->owner == item);
    // The text is built while the item is still held, since the pointer must not be used after
    // release().
    const std::string text = testsupport::AdapterKind(item);
    item->release();
    return text;
}

using Factory = std::function<IDataItem*(const StreamInfo*, const StreamInfo*)>;

// These wrappers give the factories one signature, so that a table row can point to any of them.
// Each passes on just the ends its factory takes: the sink delta and sink guard need both, because
// the wish stands in the sink's flags while type and timing come from the source.
const Factory k_SourceDelta = [](const StreamInfo* s, const StreamInfo*) { return newSourceDelta(s); };
const Factory k_SinkDelta = [](const StreamInfo* s, const StreamInfo* k) { return newSinkDelta(s, k); };
const Factory k_SourceGuard = [](const StreamInfo* s, const StreamInfo*) { return newSourceCycleWatcher(s); };
const Factory k_SinkGuard = [](const StreamInfo* s, const StreamInfo* k) {
    return newSinkCycleWatcher(s, k);
};
const Factory k_Splitter = [](const StreamInfo* s, const StreamInfo*) { return newSplitter(s); };
const Factory k_Merger = [](const StreamInfo*, const StreamInfo* k) { return newMerger(k); };

// One row: sourceFlags and a describe the source, sinkFlags and b the sink, and made is the
// expected text. In the flags, 4 marks a timed sink and 8 a timed source; 32 and 256 are the
// source's wishes for a filter and a guard, 16 and 128 the sink's.
struct Case {
    const char* factory;
    const Factory* make;
    StreamFlags sourceFlags;
    std::uint32_t a;
    StreamFlags sinkFlags;
    std::uint32_t b;
    const char* made;
};

TEST_F(Factories, ChoosingFactoriesFollowTheEndsFlagsAndTypes) {
    // Take "sink delta, timed source": the sink's 16 asks for a filter, the source's 8 picks the
    // timed class and its code 3 the string type, giving "DeltaTW<string> 3>3/15"; the sink's own
    // code 1 has no say. For fan nodes the merger goes by the sink's code and its bit 4, the
    // splitter by the source's code and its bit 8.
    const Case cases[] = {
        // The filter and the guard follow the source's type and timing, whichever end asks.
        {"source delta", &k_SourceDelta, 2 | 32, 1, 1, 1, "DeltaW<double> 1>1/3"},
        {"timed source delta", &k_SourceDelta, 2 | 8 | 32, 1, 1, 1, "DeltaTW<double> 1>1/15"},
        {"no source wish", &k_SourceDelta, 2 | 16 | 256, 1, 1 | 32, 1, "none"},
        {"sink delta", &k_SinkDelta, 2, 2, 1 | 16, 0, "DeltaW<bool> 2>2/3"},
        {"sink delta, timed sink", &k_SinkDelta, 2, 2, 1 | 4 | 16, 0, "DeltaW<bool> 2>2/3"},
        {"sink delta, timed source", &k_SinkDelta, 2 | 8, 3, 1 | 16, 1, "DeltaTW<string> 3>3/15"},
        {"no sink wish", &k_SinkDelta, 2 | 32, 2, 1 | 128, 0, "none"},
        {"source guard", &k_SourceGuard, 2 | 256, 0, 1, 0, "CycleWatcherW<VarData> 0>0/3"},
        {"timed source guard", &k_SourceGuard, 2 | 8 | 256, 2, 1, 0, "CycleWatcherTW<bool> 2>2/15"},
        {"no source guard wish", &k_SourceGuard, 2 | 32 | 128, 2, 1, 0, "none"},
        {"sink guard", &k_SinkGuard, 2, 1, 1 | 4 | 128, 3, "CycleWatcherW<double> 1>1/3"},
        {"sink guard, timed source", &k_SinkGuard, 2 | 8, 0, 1 | 128, 3, "CycleWatcherTW<VarData> 0>0/15"},
        {"no sink guard wish", &k_SinkGuard, 2 | 256, 1, 1 | 16, 1, "none"},
        // Fan nodes.
        {"timed string merger", &k_Merger, 2, 1, 1 | 4, 3, "MergerTW<string> 4>3/10"},
        {"VarData merger", &k_Merger, 2 | 8, 1, 1, 0, "MergerW<VarData> 4>0/2"},
        {"VarData splitter", &k_Splitter, 2, 0, 1 | 4, 1, "SplitterW<VarData> 0>4/1"},
        {"timed double splitter", &k_Splitter, 2 | 8, 1, 1, 1, "SplitterTW<double> 1>4/5"},
        // Codes that name no value type, on the side each factory reads.
        {"source delta of 4", &k_SourceDelta, 2 | 32, 4, 1, 1, "none"},
        {"sink delta of 7", &k_SinkDelta, 2 | 8, 7, 1 | 16, 1, "none"},
        {"source guard of 7", &k_SourceGuard, 2 | 256, 7, 1, 1, "none"},
        {"sink guard of 4", &k_SinkGuard, 2, 4, 1 | 128, 1, "none"},
        {"merger of 4", &k_Merger, 2, 1, 1, 4, "none"},
        {"timed merger of 7", &k_Merger, 2, 1, 1 | 4, 7, "none"},
        {"splitter of 4", &k_Splitter, 2 | 8, 4, 1, 1, "none"},
        {"splitter of 7", &k_Splitter, 2, 7, 1, 1, "none"},
    };
    for (const Case& c : cases) {
        // The type on the side no factory should read is 4, which names no value type. A factory
        // that read the wrong side would return null and fail the rows that expect an adapter.
        const StreamInfo source{static_cast<StreamDataType>(4), static_cast<StreamDataType>(c.a),
                                c.sourceFlags};
        const StreamInfo sink{static_cast<StreamDataType>(c.b), static_cast<StreamDataType>(4), c.sinkFlags};
        EXPECT_EQ(c.made, Made((*c.make)(&source, &sink))) << c.factory;
    }
}

TEST_F(Factories, TypedFactoriesMakeTheirClassForEachCodeAndNothingElse) {
    struct Code {
        std::uint32_t code;
        const char* type;
    };
    const Code codes[] = {{0, "VarData"}, {1, "double"}, {2, "bool"}, {3, "string"}};
    for (const Code& c : codes) {
        const auto t = static_cast<StreamDataType>(c.code);
        // No flags at all, yet the texts below still end in 2, 10, 1 and 5: a typed factory's
        // adapter gets its flags from its class, not from the end passed in.
        const StreamInfo end{t, t, 0};
        const std::string n = std::to_string(c.code);
        const std::string type = std::string("<") + c.type + "> ";
        // For code 1 the pieces join to "DeltaW<double> 1>1/3".
        EXPECT_EQ("DeltaW" + type + n + ">" + n + "/3", Made(newDeltaW(t)));
        EXPECT_EQ("DeltaTW" + type + n + ">" + n + "/15", Made(newDeltaTW(t)));
        EXPECT_EQ("CycleWatcherW" + type + n + ">" + n + "/3", Made(newCycleWatcherW(t)));
        EXPECT_EQ("CycleWatcherTW" + type + n + ">" + n + "/15", Made(newCycleWatcherTW(t)));
        // A fan node has a value type on one side only: a merger shows 4 before the arrow, a
        // splitter after it.
        EXPECT_EQ("MergerW" + type + "4>" + n + "/2", Made(newMergerW(&end)));
        EXPECT_EQ("MergerTW" + type + "4>" + n + "/10", Made(newMergerTW(&end)));
        EXPECT_EQ("SplitterW" + type + n + ">4/1", Made(newSplitterW(&end)));
        EXPECT_EQ("SplitterTW" + type + n + ">4/5", Made(newSplitterTW(&end)));
    }
    // The first code past the four value types, one further on, and the largest. With every flag
    // bit set as well, this shows that no flag makes up for a code without a value type.
    for (const std::uint32_t code : {4u, 7u, 0xFFFFFFFFu}) {
        const auto t = static_cast<StreamDataType>(code);
        const StreamInfo end{t, t, 0xFFFFFFFFu};
        EXPECT_EQ(nullptr, newDeltaW(t)) << code;
        EXPECT_EQ(nullptr, newDeltaTW(t)) << code;
        EXPECT_EQ(nullptr, newCycleWatcherW(t)) << code;
        EXPECT_EQ(nullptr, newCycleWatcherTW(t)) << code;
        EXPECT_EQ(nullptr, newMergerW(&end)) << code;
        EXPECT_EQ(nullptr, newMergerTW(&end)) << code;
        EXPECT_EQ(nullptr, newSplitterW(&end)) << code;
        EXPECT_EQ(nullptr, newSplitterTW(&end)) << code;
    }
}

// A new merger or splitter lists no branches yet.
TEST_F(Factories, FanNodesStartWithoutBranches) {
    // Both timed bits are set, so the merger, going by 4, and the splitter, going by 8, are each
    // asked for in their timed class.
    const StreamInfo end{k_StreamDouble, k_StreamDouble, 1 | 2 | 4 | 8};
    IManyToOne* const merger = newMerger(&end);
    IOneToMany* const splitter = newSplitter(&end);
    EXPECT_EQ(0u, merger->getInputs().size());
    EXPECT_EQ(0u, splitter->getOutputs().size());
    // Made() is not used here, so the test gives back both nodes itself.
    merger->release();
    splitter->release();
}

} // namespace
