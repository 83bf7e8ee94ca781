// The pass-through base of every adapter between exactly one upstream and one downstream item
// of a chain: change filters, loop guards and converters. It makes the adapter a data item with a
// source face, a sink face and a connection record of its own, and by itself it is transparent:
// control, reads and time-group questions go to the upstream item, writable-stream questions and
// time-group changes to the downstream one. A derived adapter adds its stream faces and overrides
// what it needs.
//
// The links live in the record's output, input and requestInput fields, the same fields the
// wiring sets and clears when it links and unlinks a hop; the wiring recognises an adapter by a
// checked cast of a sink face to OneToOne. Filters and guards have OneToOne as their first base;
// converters have it as a virtual base shared by their push and pull halves.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"

namespace zu {
namespace kestro {
namespace sig {

class OneToOne : public IDataItem, public ISource, public ISink, public ConnectionInfo {
public:
    // The default record, owned by this adapter. Cannot fail.
    OneToOne() noexcept;

    // Declaration order is the order of the primary table's slots: a derived adapter continues the
    // table with its stream operations.

    // input = source; the request input is left as it is.
    ISink* connectInput(ISource* source) override;
    ISink* connectRequestInput(IRequestSource* requestSource) override;
    ISink* getSink() override;
    ISource* connectOutput(ISink* sink) override;
    ISource* getSource() override;
    // Runs this adapter's own connectOutput, so an adapter that overrides it learns the
    // downstream's writable stream on request hops too.
    IRequestSource* connectRequestOutput(ISink* sink) override;
    IRequestSource* getRequestSource() override;
    // Clears the input and the request input.
    void disconnectInput() override;
    void disconnectOutput() override;
    // Deletes the adapter at once. The wiring releases an adapter only after unlinking it and
    // never from inside one of the adapter's own stream or face calls (fan walks forbid changes
    // to their lists; tags post their connect work), so no call is running on it here.
    void release() override;
    // The upstream's readable stream, read directly through the adapter; null without full input.
    IStream* getReadable() override;
    // The upstream's group; null without full input.
    ITimeGroup* getTimeGroup() override;
    // Forwarded to the input, else to the request input, else dropped.
    void activate() override;
    void deactivate() override;
    void escape(IRequestSource::EscapeCommand command, const VarData& payload) override;
    // The downstream's writable stream, pushed into directly; null without output.
    IStream* getWritable() override;
    // Forwarded to the output when there is one.
    void onTimeGroupChange(ITimeGroup* group) override;
    // Disconnects nothing and tells no neighbour.
    ~OneToOne() override;
};

} // namespace sig
} // namespace kestro
} // namespace zu
