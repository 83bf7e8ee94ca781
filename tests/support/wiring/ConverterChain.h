// A converter between two fake end points, for converter tests: a source of A, the converter
// (made on the heap, as the factories make it) and a sink of B, all in one timing, the two hops
// linked as the wiring links them and, at the end, unlinked and the converter released.
//
// ConverterKind names one converter instance for typed tests: its template, its pair and its
// timing.
#pragma once

#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/StreamInfo.h"

#include <cstddef>
#include <vector>

namespace testsupport {

template <template <typename, typename> class Converter, typename A_, typename B_, bool Timed_>
struct ConverterKind {
    using A = A_;
    using B = B_;
    using Type = Converter<A, B>;
    static constexpr bool Timed = Timed_;
    static constexpr zu::kestro::sig::StreamFlags Flags = Timed ? 15u : 3u;
};

template <typename Kind>
class ConverterChain {
public:
    using A = typename Kind::A;
    using B = typename Kind::B;

    // request: both hops are request hops. linked: false leaves the three apart.
    explicit ConverterChain(bool request = false, bool linked = true)
        : source("source", log), sink("sink", log), converter(new typename Kind::Type) {
        if (linked) {
            link(request);
        }
    }
    ~ConverterChain() {
        if (isLinked) {
            unlink();
        }
        converter->release();
    }
    ConverterChain(const ConverterChain&) = delete;
    ConverterChain& operator=(const ConverterChain&) = delete;

    void link(bool request) {
        LinkHop(source.record, *converter, request);
        LinkHop(*converter, sink.record, request);
        isLinked = true;
    }
    void unlink() {
        UnlinkHop(source.record, *converter);
        UnlinkHop(*converter, sink.record);
        isLinked = false;
    }

    CallLog log;
    FakeEndPoint<A, Kind::Timed> source;
    FakeEndPoint<B, Kind::Timed> sink;
    typename Kind::Type* converter;
    bool isLinked = false;
};

// Links the records' items hop by hop from the first (the source) to the last (the sink), full
// hops, as the wiring links a chain.
inline void LinkChain(const std::vector<zu::kestro::sig::ConnectionInfo*>& records) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        LinkHop(*records[i - 1], *records[i], false);
    }
}

// Unlinks every hop of the chain, then releases the items between the two ends.
inline void UnlinkChain(const std::vector<zu::kestro::sig::ConnectionInfo*>& records) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        UnlinkHop(*records[i - 1], *records[i]);
    }
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        records[i]->owner->release();
    }
}

} // namespace testsupport
