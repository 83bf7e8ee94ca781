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
    IManySource* splitterOutput = nullptr;
    if (findMerger(sink.requestInput, splitterOutput) != nullptr) {
        return true;
    }
    return OneChainEnd(splitterOutput, *sink.sources) != nullptr && IsValueType(sink.streamInfo.inputType);
}

bool canGetSplitter(const ConnectionInfo& source) {
    IManySink* mergerInput = nullptr;
    if (findSplitter(source.output, mergerInput) != nullptr) {
        return true;
    }
    return OneChainEnd(mergerInput, *source.sinks) != nullptr && IsValueType(source.streamInfo.outputType);
}

IManyToOne* getOrInsertMerger(ConnectionInfo& sink) {
    IManySource* splitterOutput = nullptr;
    if (IManyToOne* const found = findMerger(sink.requestInput, splitterOutput)) {
        return found;
    }
    ConnectionInfo* const oldEnd = OneChainEnd(splitterOutput, *sink.sources);
    // Tested before anything is taken apart: the factory answers null only for such a type.
    if (oldEnd == nullptr || !IsValueType(sink.streamInfo.inputType)) {
        return nullptr;
    }
    writeEscapeToSink(*oldEnd, true);
    writeEscapeToSink(sink, true);
    unlinkChain(*oldEnd, sink);
    IManyToOne* const merger = newMerger(&sink.streamInfo);
    buildChain(*merger, sink, true);
    buildChain(*oldEnd, BranchRecord(merger->addInput()), true);
    writeEscapeToSink(*oldEnd, false);
    writeEscapeToSink(sink, false);
    return merger;
}

IOneToMany* getOrInsertSplitter(ConnectionInfo& source) {
    IManySink* mergerInput = nullptr;
    if (IOneToMany* const found = findSplitter(source.output, mergerInput)) {
        return found;
    }
    ConnectionInfo* const oldEnd = OneChainEnd(mergerInput, *source.sinks);
    if (oldEnd == nullptr || !IsValueType(source.streamInfo.outputType)) {
        return nullptr;
    }
    writeEscapeToSink(source, true);
    writeEscapeToSink(*oldEnd, true);
    // The old connection keeps its kind on its new branch.
    const bool request = oldEnd->requestInput != nullptr;
    unlinkChain(source, *oldEnd);
    IOneToMany* const splitter = newSplitter(&source.streamInfo);
    buildChain(source, *splitter, false);
    buildChain(BranchRecord(splitter->addOutput()), *oldEnd, request);
    writeEscapeToSink(source, false);
    writeEscapeToSink(*oldEnd, false);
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
    writeEscapeToSink(*farEnd, true);
    writeEscapeToSink(sink, true);
    unlinkChain(merger, sink);
    unlinkChain(*farEnd, *input);
    input->release();
    merger.release();
    buildChain(*farEnd, sink, true);
    writeEscapeToSink(*farEnd, false);
    writeEscapeToSink(sink, false);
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
    writeEscapeToSink(source, true);
    writeEscapeToSink(*farEnd, true);
    unlinkChain(source, splitter);
    unlinkChain(*output, *farEnd);
    output->release();
    splitter.release();
    // A full chain to the remaining sink, also when its branch was a request chain.
    buildChain(source, *farEnd, mergerInput != nullptr);
    writeEscapeToSink(source, false);
    writeEscapeToSink(*farEnd, false);
}

} // namespace sig
} // namespace kestro
} // namespace zu
