// The fan-out node as the wiring sees it: a splitter that lets one source feed several sinks,
// and the output items it makes, one per sink. The splitter hands what its source pushes (values,
// breaks, escapes) to every active output; towards its sink an output stands for the source
// itself: reads and the time group come from the one source, activation is counted so that the
// source stays activated while an output is, and upstream escapes go to the source.
//
// A splitter has no output side of its own; a full hop joins it to its source, and each output
// to its sink by a full or a request hop. The wiring finds a splitter by a checked cast to
// IOneToMany, an output by walking down from each entry of getOutputs(), and the splitter of an
// output by its getInput().
//
// Nothing is counted: the wiring ends each output with its release() (which takes it out of its
// splitter's list), and the splitter with its own release() only after all of its outputs.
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

class IOneToMany : public IDataItem, public ISink, public ConnectionInfo {
public:
    // The source's answers, asked for by the outputs; null while no source is linked.
    virtual ITimeGroup* getTimeGroupFromSource() = 0;
    virtual IStream* getReadableStreamFromSource() = 0;
    // Makes a new output, active and unlinked, and appends it to the list; answers it. On failure
    // nothing was added.
    virtual IDataItem* addOutput() = 0;
    // The outputs in the order they were added.
    virtual zu::vor::Vector<IDataItem*> getOutputs() = 0;
    // Takes item out of the list when it is one of this splitter's outputs; never destroys it and
    // never rescans activation. Any other item, or null, changes nothing.
    virtual void removeOutput(IDataItem* item) = 0;
    // Activates the source when some output is active and the source counts as deactivated, and
    // deactivates it when none is and it counts as activated. Only an output's activate() or
    // deactivate() calls it.
    virtual void rescanActive() = 0;
    // The source's escape; nothing while no source is linked.
    virtual void escapeToSource(IRequestSource::EscapeCommand command, const VarData& payload) = 0;

protected:
    // Ended through release().
    virtual ~IOneToMany();
};

// One output of a splitter: the source of one sink's chain.
class IManySource : public IDataItem, public ISource, public ConnectionInfo {
public:
    // The linked sink's onTimeGroupChange(group); nothing while no sink is linked.
    virtual void onTimeGroupChangeToSink(ITimeGroup* group) = 0;
    // False after the sink's deactivate(), true again after its activate(); true when made.
    virtual bool active() const = 0;
    // The splitter that made this output.
    virtual IDataItem* getInput() = 0;

protected:
    // Ended through release().
    virtual ~IManySource();
};

} // namespace sig
} // namespace kestro
} // namespace zu
