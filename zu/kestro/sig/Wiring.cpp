#include "zu/kestro/sig/Wiring.h"

#include "zu/kestro/sig/AdapterFactories.h"
#include "zu/kestro/sig/ChainWalks.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/ConverterFactories.h"
#include "zu/kestro/sig/FanSplicing.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/WiringSteps.h"

#include <algorithm>
#include <vector>

namespace zu {
namespace kestro {
namespace sig {

namespace {

bool IsEndPoint(const ConnectionInfo& record) {
    return record.sinks != nullptr && record.sources != nullptr;
}

// Links current to adapter, when there is one, and makes the adapter current.
void Place(ConnectionInfo*& current, OneToOne* adapter, bool request) {
    if (adapter != nullptr) {
        link(*current, *adapter, request);
        current = adapter;
    }
}

// The most adapters buildChain places in one chain: filter, guard and two converters.
constexpr std::size_t k_MostAdapters = 4;

} // namespace

void link(ConnectionInfo& from, ConnectionInfo& to, bool request) {
    ISink* const sinkFace = to.owner->getSink();
    if (request) {
        IRequestSource* const face = from.owner->connectRequestOutput(sinkFace);
        from.output = sinkFace;
        to.owner->connectRequestInput(face);
        to.requestInput = face;
        to.input = nullptr;
    } else {
        ISource* const face = from.owner->connectOutput(sinkFace);
        from.output = sinkFace;
        to.owner->connectInput(face);
        to.input = face;
        to.requestInput = nullptr;
    }
}

void unlink(ConnectionInfo& from, ConnectionInfo& to) {
    from.owner->disconnectOutput();
    from.output = nullptr;
    to.owner->disconnectInput();
    to.input = nullptr;
    to.requestInput = nullptr;
}

bool canConnect(const ConnectionInfo& source, const ConnectionInfo& sink) {
    return (source.streamInfo.flags & k_FlagOutput) != 0 && (sink.streamInfo.flags & k_FlagInput) != 0;
}

bool buildChain(ConnectionInfo& source, ConnectionInfo& sink, bool request) {
    if (!canConnect(source, sink)) {
        return false;
    }
    const StreamInfo* const from = &source.streamInfo;
    const StreamInfo* const to = &sink.streamInfo;
    ConnectionInfo* current = &source;

    OneToOne* filter = newSourceDelta(from);
    if (filter == nullptr) {
        filter = newSinkDelta(from, to);
    }
    Place(current, filter, request);

    OneToOne* guard = newSourceCycleWatcher(from);
    if (guard == nullptr) {
        guard = newSinkCycleWatcher(from, to);
    }
    Place(current, guard, request);

    OneToOne* first = nullptr;
    OneToOne* second = nullptr;
    newConverters(from, to, first, second);
    // Converters that would not deliver the sink's type (the second of two steps cannot be made
    // for a sink's code outside 0 to 3) are all left out: the sink is joined without converters.
    if (first != nullptr && (second != nullptr ? second : first)->streamInfo.outputType != to->inputType) {
        first->release();
        if (second != nullptr) {
            second->release();
        }
        first = nullptr;
        second = nullptr;
    }
    if (first != nullptr) {
        Place(current, first, request);
        Place(current, second, request);
    }

    link(*current, sink, request);
    return true;
}

void unlinkChain(ConnectionInfo& from, ConnectionInfo& to) {
    // Room first, so that nothing is unlinked when it cannot be had.
    std::vector<OneToOne*> adapters;
    adapters.reserve(k_MostAdapters);
    ConnectionInfo* current = &from;
    while (OneToOne* const adapter = dynamic_cast<OneToOne*>(current->output)) {
        if (std::find(adapters.begin(), adapters.end(), adapter) != adapters.end()) {
            break; // seen already: released once below
        }
        adapters.push_back(adapter);
        unlink(*current, *adapter);
        current = adapter;
    }
    unlink(*current, to);
    for (OneToOne* const adapter : adapters) {
        adapter->release();
    }
}

bool areConnected(const ConnectionInfo& source, const ConnectionInfo& sink) {
    if (source.sinks == nullptr) {
        return false;
    }
    for (const ConnectionInfo* const peer : *source.sinks) {
        if (peer->owner == sink.owner) {
            return true;
        }
    }
    return false;
}

bool connect(ConnectionInfo& source, ConnectionInfo& sink, bool request) {
    if (!IsEndPoint(source) || !IsEndPoint(sink)) {
        return false;
    }
    if (areConnected(source, sink)) {
        return true;
    }
    if (sink.input != nullptr) {
        return false;
    }
    const bool sourceFeeds = source.output != nullptr;
    const bool sinkFed = sink.requestInput != nullptr;
    // Everything is tested before anything is spliced, so that a refusal changes nothing and
    // sends no re-wiring flag.
    if (!canConnect(source, sink) || (sinkFed && !request) || (sourceFeeds && !canGetSplitter(source)) ||
        (sinkFed && !canGetMerger(sink))) {
        return false;
    }
    bool built = false;
    if (sourceFeeds && sinkFed) {
        built = connectSplitterToMerger(source, sink);
    } else if (sinkFed) {
        built = connectIntoMerger(source, sink);
    } else if (sourceFeeds) {
        built = connectFromSplitter(source, sink, request);
    } else {
        built = buildChain(source, sink, request);
    }
    if (!built) {
        return false;
    }
    source.sinks->insert(&sink);
    sink.sources->insert(&source);
    return true;
}

void disconnect(ConnectionInfo& source, ConnectionInfo& sink) {
    // Only a pair connect joined itself: a record accepted through its item alone has no chain
    // of its own, and taking down its item's chain would leave the other record linked to
    // released adapters.
    if (!IsEndPoint(source) || !IsEndPoint(sink) || source.sinks->count(&sink) == 0 ||
        sink.sources->count(&source) == 0) {
        return;
    }
    IManySink* reportedInput = nullptr;
    IOneToMany* const splitter = findSplitter(source.output, reportedInput);
    IManySource* reportedOutput = nullptr;
    IManyToOne* const merger =
        sink.requestInput != nullptr ? findMerger(sink.requestInput, reportedOutput) : nullptr;
    if (splitter != nullptr && merger != nullptr) {
        IManySource* const output = findSplitterOutput(*splitter, *sink.owner);
        IManySink* const input = findMergerInput(*merger, *source.owner);
        if (output != nullptr && input != nullptr) {
            unlinkChain(*output, *input);
            output->release();
            input->release();
        }
    } else if (merger != nullptr) {
        // Without a splitter the source's one chain ends on its input of the merger.
        if (reportedInput != nullptr) {
            unlinkChain(source, *reportedInput);
            reportedInput->release();
        }
    } else if (splitter != nullptr) {
        if (IManySource* const output = findSplitterOutput(*splitter, *sink.owner)) {
            unlinkChain(*output, sink);
            output->release();
        }
    } else {
        unlinkChain(source, sink);
    }
    source.sinks->erase(&sink);
    sink.sources->erase(&source);
    if (splitter != nullptr) {
        collapseSplitter(*splitter, source);
    }
    if (merger != nullptr) {
        collapseMerger(*merger, sink);
    }
}

void ConnectionInfo::disconnectAll() {
    while (sources != nullptr && !sources->empty()) {
        disconnect(**sources->begin(), *this);
    }
    while (sinks != nullptr && !sinks->empty()) {
        disconnect(*this, **sinks->begin());
    }
}

} // namespace sig
} // namespace kestro
} // namespace zu
