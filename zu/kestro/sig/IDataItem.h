// The faces of an item that takes part in connections: the connectable item itself (IDataItem),
// its source face (ISource, over the request face IRequestSource) and its sink face (ISink).
//
// A hop joins an upstream item's source face to a downstream item's sink face. Values go down
// (pushed into the sink's writable stream, or pulled from the source's readable stream), control
// goes up (activate, deactivate, escape on the request face), and the upstream's time group can be
// asked for and is announced downstream when it changes. A full hop hands the downstream item the
// upstream's ISource; a request hop only its IRequestSource, so the downstream item can send
// control up but cannot read upstream or see the upstream's time group.
//
// An item that lacks a face answers null for it and does nothing for the operations that would
// use it. Faces are parts of their item and live as long as it does; none is counted and nobody
// frees one through these interfaces. An item is ended by its release().
//
// Declaration order is the order of the virtual table slots, which peers built apart (monad and
// plug-in libraries) rely on.
//
// Threads: the message thread only; no interface promises locking. Calls re-enter: a write may
// lead to further writes through other connections.
#pragma once

#include <cstdint>

class VarData;

namespace zu {
namespace kestro {

class IStream;
class ITimeGroup;
class ISink;
class ISource;

// The control an item downstream sends to its upstream.
class IRequestSource {
public:
    // Escape commands sent upstream. The wiring defines no number; end points treat every one as a
    // no-op and pass-through adapters forward them.
    enum EscapeCommand : std::uint32_t {};

    // The downstream side wants values pushed from now on, or no longer.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void escape(EscapeCommand command, const VarData& payload) = 0;

protected:
    virtual ~IRequestSource();
};

// The source face: the request face at the same address, and what a full hop adds to it.
class ISource : public IRequestSource {
protected:
    ~ISource() override;

public:
    // The stream to pull from (IReadable or ITimeReadable of the item's output type), or null.
    virtual IStream* getReadable() = 0;
    // The group whose batches bracket the values this source delivers, or null. Not the caller's.
    virtual ITimeGroup* getTimeGroup() = 0;
};

// The sink face.
class ISink {
public:
    // The stream to push into (IWritable or ITimeWritable of the item's input type), or null.
    virtual IStream* getWritable() = 0;
    // The upstream's time group is now group (null for none).
    virtual void onTimeGroupChange(ITimeGroup* group) = 0;

protected:
    virtual ~ISink();
};

// The connectable item. The wiring calls the connect operations with the faces it got from the
// neighbour and ignores the faces they answer beyond handing them on; a null answer means the item
// offers no such face.
class IDataItem {
public:
    // Downstream end of a full hop from source; answers this item's sink face.
    virtual ISink* connectInput(ISource* source) = 0;
    // Downstream end of a request hop; answers this item's sink face.
    virtual ISink* connectRequestInput(IRequestSource* requestSource) = 0;
    virtual ISink* getSink() = 0;
    // Upstream end of a full hop into sink: the item finds the sink's writable stream and pushes
    // there from now on. Answers the face to hand to the downstream's connectInput.
    virtual ISource* connectOutput(ISink* sink) = 0;
    virtual ISource* getSource() = 0;
    // The push side of connectOutput, for a request hop. Answers the face to hand to the
    // downstream's connectRequestInput.
    virtual IRequestSource* connectRequestOutput(ISink* sink) = 0;
    virtual IRequestSource* getRequestSource() = 0;
    // The item forgets its upstream, full or request.
    virtual void disconnectInput() = 0;
    // The item forgets its sink and the sink's stream.
    virtual void disconnectOutput() = 0;
    // Whoever made or holds the item has finished with it. Adapters delete themselves; an end
    // point owned elsewhere decides for itself.
    virtual void release() = 0;

protected:
    // No table slot: an item is never deleted through this face.
    ~IDataItem() = default;
};

} // namespace kestro
} // namespace zu
