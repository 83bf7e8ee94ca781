// The fan-in node as the wiring sees it: a merger that lets several sources feed one sink, and
// the input items it makes, one per source. Every source's chain ends at an input of its own;
// the merger hands what any input receives to the one sink and passes the sink's activation to
// every source. Escapes stop at the merger both ways.
//
// A merger has no input side of its own and no source face (so no readable stream and no time
// group); only request hops join it to its neighbours. The wiring finds a merger upstream of a
// sink by a checked cast of a request source to IManyToOne, an input by walking back from each
// entry of getInputs(), and the merger of an input by its getOutput().
//
// Nothing is counted: the wiring ends each input with its release() (which takes it out of its
// merger's list), and the merger with its own release() only after all of its inputs.
//
// Declaration order is the order of the virtual table slots.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace sig {

class IManyToOne : public IDataItem, public IRequestSource, public ConnectionInfo {
public:
    // Makes a new input and appends it to the list; answers it. On failure nothing was added.
    virtual IDataItem* addInput() = 0;
    // Takes item out of the list when it is one of this merger's inputs; never destroys it. Any
    // other item, or null, changes nothing.
    virtual void removeInput(IDataItem* item) = 0;
    // The inputs in the order they were added.
    virtual zu::vor::Vector<IDataItem*> getInputs() = 0;

protected:
    // Ended through release().
    virtual ~IManyToOne();
};

// One input of a merger: the sink of one source's chain.
class IManySink : public IDataItem, public ISink, public ConnectionInfo {
public:
    // The merger that made this input.
    virtual IDataItem* getOutput() = 0;

protected:
    // Ended through release().
    virtual ~IManySink();
};

} // namespace sig
} // namespace kestro
} // namespace zu
