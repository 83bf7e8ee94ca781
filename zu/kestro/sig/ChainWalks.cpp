/*
 * Follows the links between connection records to answer two kinds of question. findSplitter and
 * findMerger start at a face and run through adapters to the nearest fan node. findSplitterOutput
 * and findMergerInput start at a fan node and try its branches in turn, using Reaches downstream
 * and ComesFrom upstream to see which one leads to the given end point. The walks only read the
 * links and change nothing in the chain.
 */
#include "zu/kestro/sig/ChainWalks.h"

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// True when the chain from `from`, through adapters and mergers, arrives at target.
bool Reaches(const ConnectionInfo& from, const ISink* target) {
    const ConnectionInfo* current = &from;
    while (ISink* const face = current->output) {
        // The target is compared before any cast, so it is recognised whatever kind of item it is.
        if (face == target) {
            return true;
        }
        if (OneToOne* const adapter = dynamic_cast<OneToOne*>(face)) {
            current = adapter;
        } else if (IManySink* const input = dynamic_cast<IManySink*>(face)) {
            // A merger input is only a branch item; the chain goes on from the output of the
            // merger behind it, so the walk has to change over to the merger's record.
            IManyToOne* const merger = dynamic_cast<IManyToOne*>(input->getOutput());
            if (merger == nullptr) {
                return false;
            }
            current = merger;
        } else {
            // Another end point, or a splitter: this walk does not fan out into further branches.
            return false;
        }
    }
    // The chain stops at a record without an output before the target was met.
    return false;
}

// What feeds record: its request input, else its input.
IRequestSource* UpstreamOf(const ConnectionInfo& record) {
    return record.requestInput != nullptr ? record.requestInput : record.input;
}

// True when the chain into `to`, followed upstream through adapters and splitters, comes from
// target.
bool ComesFrom(const ConnectionInfo& to, const IRequestSource* target) {
    const ConnectionInfo* current = &to;
    for (;;) {
        IRequestSource* const face = UpstreamOf(*current);
        // A checked cast of a null face gives null, so a record with nothing upstream falls
        // through to the final test and gives false.
        if (OneToOne* const adapter = dynamic_cast<OneToOne*>(face)) {
            current = adapter;
            continue;
        }
        if (IManySource* const output = dynamic_cast<IManySource*>(face)) {
            if (IOneToMany* const splitter = dynamic_cast<IOneToMany*>(output->getInput())) {
                current = splitter;
                continue;
            }
        }
        // Unlike in Reaches, the comparison comes last: only the face at which the walk ends can
        // match, not an adapter passed on the way.
        return face != nullptr && face == target;
    }
}

} // namespace

IOneToMany* findSplitter(ISink* face, IManySink*& mergerInput) {
    // Cleared first, so the caller never sees an old value, even when face is null or a splitter
    // is found.
    mergerInput = nullptr;
    while (face != nullptr) {
        if (IOneToMany* const splitter = dynamic_cast<IOneToMany*>(face)) {
            return splitter;
        }
        OneToOne* const adapter = dynamic_cast<OneToOne*>(face);
        if (adapter == nullptr) {
            // The cast leaves null when the walk ended on a plain sink, so both results are then
            // null.
            mergerInput = dynamic_cast<IManySink*>(face);
            return nullptr;
        }
        face = adapter->output;
    }
    return nullptr;
}

IManyToOne* findMerger(IRequestSource* face, IManySource*& splitterOutput) {
    splitterOutput = nullptr;
    while (face != nullptr) {
        if (IManyToOne* const merger = dynamic_cast<IManyToOne*>(face)) {
            return merger;
        }
        OneToOne* const adapter = dynamic_cast<OneToOne*>(face);
        if (adapter == nullptr) {
            splitterOutput = dynamic_cast<IManySource*>(face);
            return nullptr;
        }
        // UpstreamOf would fall back to the plain input; here an adapter without a request input
        // ends the walk with both results null.
        face = adapter->requestInput;
    }
    return nullptr;
}

// For example, if the first output leads to sink A and the second through an adapter and a merger
// to sink B, asking for B's item returns the second output.
IManySource* findSplitterOutput(IOneToMany& splitter, IDataItem& sinkItem) {
    const ISink* const target = sinkItem.getSink();
    if (target == nullptr) {
        return nullptr;
    }
    const zu::vor::Vector<IDataItem*> outputs = splitter.getOutputs();
    for (IDataItem* const item : outputs) {
        // An item that is not a splitter output is skipped rather than ending the search.
        IManySource* const output = dynamic_cast<IManySource*>(item);
        if (output != nullptr && Reaches(*output, target)) {
            return output;
        }
    }
    return nullptr;
}

IManySink* findMergerInput(IManyToOne& merger, IDataItem& sourceItem) {
    const IRequestSource* const target = sourceItem.getRequestSource();
    if (target == nullptr) {
        return nullptr;
    }
    const zu::vor::Vector<IDataItem*> inputs = merger.getInputs();
    // Order matters when several inputs trace back to the same source: the earliest in the
    // merger's list is returned.
    for (IDataItem* const item : inputs) {
        IManySink* const input = dynamic_cast<IManySink*>(item);
        if (input != nullptr && ComesFrom(*input, target)) {
            return input;
        }
    }
    return nullptr;
}

} // namespace sig
} // namespace kestro
} // namespace zu
