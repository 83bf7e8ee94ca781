#include "zu/kestro/sig/FanSplicing.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/AdapterFactories.h"
#include "zu/kestro/sig/ChainWalks.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/WiringSteps.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// The record of a branch item the fan nodes made.
ConnectionInfo& BranchRecord(IDataItem* branch) {
    return *dynamic_cast<ConnectionInfo*>(branch);
}

bool IsValueType(StreamDataType type) {
    return type <= k_StreamString;
}

// The far end of the one chain an end takes part in before a splice or after a branch has gone:
// the branch item the walk along it ended on, else the one peer the end has; null with neither.
ConnectionInfo* OneChainEnd(ConnectionInfo* branch, const ConnectionInfo::PeerSet& peers) {
    return branch != nullptr ? branch : peers.empty() ? nullptr : *peers.begin();
}

template <typename T>
void WriteFlag(IStream* stream, const VarData& payload) {
    if (IWritable<T>* const untimed = dynamic_cast<IWritable<T>*>(stream)) {
        untimed->writeEscape(StreamBaseType::k_EscapeRewiring, payload);
    } else if (ITimeWritable<T>* const timed = dynamic_cast<ITimeWritable<T>*>(stream)) {
        timed->writeEscape(StreamBaseType::k_EscapeRewiring, payload, zu::vor::AbsTime::min);
    }
}

// What a fan step finds at an end: the fan node there already, else the far end of the one chain
// that a new node would take over (null when there is none or the end's type takes no node).
template <typename Node>
struct FanSite {
    Node* found;
    ConnectionInfo* oldEnd;
};

FanSite<IManyToOne> LocateMerger(const ConnectionInfo& sink) {
    IManySource* splitterOutput = nullptr;
    if (IManyToOne* const found = findMerger(sink.requestInput, splitterOutput)) {
        return {found, nullptr};
    }
    ConnectionInfo* const oldEnd = OneChainEnd(splitterOutput, *sink.sources);
    // The type is tested before a step takes anything apart: the factory answers null only for
    // such a type.
    return {nullptr, IsValueType(sink.streamInfo.inputType) ? oldEnd : nullptr};
}

FanSite<IOneToMany> LocateSplitter(const ConnectionInfo& source) {
    IManySink* mergerInput = nullptr;
    if (IOneToMany* const found = findSplitter(source.output, mergerInput)) {
        return {found, nullptr};
    }
    ConnectionInfo* const oldEnd = OneChainEnd(mergerInput, *source.sinks);
    return {nullptr, IsValueType(source.streamInfo.outputType) ? oldEnd : nullptr};
}

// Runs step between the two ends' re-wiring flags: true to both before it, false after it.
template <typename Step>
void Rewiring(ConnectionInfo& first, ConnectionInfo& second, Step&& step) {
    writeEscapeToSink(first, true);
    writeEscapeToSink(second, true);
    step();
    writeEscapeToSink(first, false);
    writeEscapeToSink(second, false);
}

} // namespace

void writeEscapeToSink(ConnectionInfo& record, bool flag) {
    ISink* const sinkFace = record.owner->getSink();
    IStream* const stream = sinkFace != nullptr ? sinkFace->getWritable() : nullptr;
    if (stream == nullptr) {
        return;
    }
    // An item that is only a source in its record (an entry of access 6 has input type 4) can
    // still have an input stream: it takes the flag of its own value type, or it would take every
    // splice for a real disconnect.
    const StreamDataType type =
        IsValueType(record.streamInfo.inputType) ? record.streamInfo.inputType : record.streamInfo.outputType;
    const VarData payload(flag);
    switch (type) {
    case k_StreamVarData:
        WriteFlag<VarData>(stream, payload);
        break;
    case k_StreamDouble:
        WriteFlag<double>(stream, payload);
        break;
    case k_StreamBool:
        WriteFlag<bool>(stream, payload);
        break;
    case k_StreamString:
        WriteFlag<zu::vor::NarrowString>(stream, payload);
        break;
    default:
        break;
    }
}

bool canGetMerger(const ConnectionInfo& sink) {
    const FanSite<IManyToOne> site = LocateMerger(sink);
    return site.found != nullptr || site.oldEnd != nullptr;
}

bool canGetSplitter(const ConnectionInfo& source) {
    const FanSite<IOneToMany> site = LocateSplitter(source);
    return site.found != nullptr || site.oldEnd != nullptr;
}

IManyToOne* getOrInsertMerger(ConnectionInfo& sink) {
    const FanSite<IManyToOne> site = LocateMerger(sink);
    if (site.found != nullptr || site.oldEnd == nullptr) {
        return site.found;
    }
    ConnectionInfo* const oldEnd = site.oldEnd;
    IManyToOne* merger = nullptr;
    Rewiring(*oldEnd, sink, [&] {
        unlinkChain(*oldEnd, sink);
        merger = newMerger(&sink.streamInfo);
        buildChain(*merger, sink, true);
        buildChain(*oldEnd, BranchRecord(merger->addInput()), true);
    });
    return merger;
}

IOneToMany* getOrInsertSplitter(ConnectionInfo& source) {
    const FanSite<IOneToMany> site = LocateSplitter(source);
    if (site.found != nullptr || site.oldEnd == nullptr) {
        return site.found;
    }
    ConnectionInfo* const oldEnd = site.oldEnd;
    IOneToMany* splitter = nullptr;
    Rewiring(source, *oldEnd, [&] {
        // The old connection keeps its kind on its new branch.
        const bool request = oldEnd->requestInput != nullptr;
        unlinkChain(source, *oldEnd);
        splitter = newSplitter(&source.streamInfo);
        buildChain(source, *splitter, false);
        buildChain(BranchRecord(splitter->addOutput()), *oldEnd, request);
    });
    return splitter;
}

bool connectIntoMerger(ConnectionInfo& source, ConnectionInfo& sink) {
    IManyToOne* const merger = getOrInsertMerger(sink);
    return merger != nullptr && buildChain(source, BranchRecord(merger->addInput()), true);
}

bool connectFromSplitter(ConnectionInfo& source, ConnectionInfo& sink, bool request) {
    IOneToMany* const splitter = getOrInsertSplitter(source);
    return splitter != nullptr && buildChain(BranchRecord(splitter->addOutput()), sink, request);
}

bool connectSplitterToMerger(ConnectionInfo& source, ConnectionInfo& sink) {
    IOneToMany* const splitter = getOrInsertSplitter(source);
    if (splitter == nullptr) {
        return false;
    }
    IDataItem* const output = splitter->addOutput();
    IManyToOne* const merger = getOrInsertMerger(sink);
    if (merger == nullptr) {
        output->release(); // no branch that leads nowhere
        return false;
    }
    return buildChain(BranchRecord(output), BranchRecord(merger->addInput()), true);
}

void collapseMerger(IManyToOne& merger, ConnectionInfo& sink) {
    const zu::vor::Vector<IDataItem*> inputs = merger.getInputs();
    if (inputs.size() != 1) {
        return;
    }
    IManySink* const input = dynamic_cast<IManySink*>(inputs[0]);
    // The far end of the last branch: a splitter output when the branch comes from one (that
    // splitter and its other branches stay), else the remaining source.
    IManySource* splitterOutput = nullptr;
    findMerger(input->requestInput, splitterOutput);
    ConnectionInfo* const farEnd = OneChainEnd(splitterOutput, *sink.sources);
    if (farEnd == nullptr) {
        return;
    }
    Rewiring(*farEnd, sink, [&] {
        unlinkChain(merger, sink);
        unlinkChain(*farEnd, *input);
        input->release();
        merger.release();
        buildChain(*farEnd, sink, true);
    });
}

void collapseSplitter(IOneToMany& splitter, ConnectionInfo& source) {
    const zu::vor::Vector<IDataItem*> outputs = splitter.getOutputs();
    if (outputs.size() != 1) {
        return;
    }
    IManySource* const output = dynamic_cast<IManySource*>(outputs[0]);
    // The far end of the last branch: a merger input when the branch ends on one (that merger and
    // its other branches stay; merger inputs take request hops only), else the remaining sink.
    IManySink* mergerInput = nullptr;
    findSplitter(output->output, mergerInput);
    ConnectionInfo* const farEnd = OneChainEnd(mergerInput, *source.sinks);
    if (farEnd == nullptr) {
        return;
    }
    Rewiring(source, *farEnd, [&] {
        unlinkChain(source, splitter);
        unlinkChain(*output, *farEnd);
        output->release();
        splitter.release();
        // A full chain to the remaining sink, also when its branch was a request chain.
        buildChain(source, *farEnd, mergerInput != nullptr);
    });
}

} // namespace sig
} // namespace kestro
} // namespace zu
