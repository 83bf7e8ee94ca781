// source -> adapter -> sink for tests of one-to-one adapters: two fake end points and a new
// adapter between them, linked as the wiring links hops (both full, or as the test chooses), all
// sharing one call log. The adapter is released when the chain goes.
#pragma once

#include "support/wiring/CallLog.h"
#include "support/wiring/Hop.h"

#include <string>

namespace testsupport {

template <typename Adapter, typename Source, typename Sink>
struct AdapterChain {
    explicit AdapterChain(bool linkInput = true, bool linkOutput = true) {
        if (linkInput) {
            LinkHop(source.record, *adapter, false);
        }
        if (linkOutput) {
            LinkHop(*adapter, sink.record, false);
        }
    }
    ~AdapterChain() { adapter->release(); }
    AdapterChain(const AdapterChain&) = delete;
    AdapterChain& operator=(const AdapterChain&) = delete;

    // How many calls of op reached who.
    int count(const std::string& who, const std::string& op) const {
        int n = 0;
        for (const Call& call : log.calls) {
            n += call.who == who && call.op == op ? 1 : 0;
        }
        return n;
    }

    CallLog log;
    Source source{"source", log};
    Adapter* adapter = new Adapter;
    Sink sink{"sink", log};
};

} // namespace testsupport
