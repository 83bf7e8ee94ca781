// Walks along the chains the wiring builds, to find the fan nodes and branch items that one
// connection passes through. Every walk goes through pass-through adapters by checked casts and
// stops at the first item of any other kind; chains run from end point to end point, so no walk
// can come round to where it started.
//
// Threads: the message thread only; no locks.
#pragma once

namespace zu {
namespace kestro {

class IDataItem;
class IRequestSource;
class ISink;

namespace sig {

class IManySink;
class IManySource;
class IManyToOne;
class IOneToMany;

// Downstream from face, the sink face a record's output holds: the splitter the walk arrives at,
// else null. mergerInput is the merger input on which a walk without a splitter ended, else null.
IOneToMany* findSplitter(ISink* face, IManySink*& mergerInput);
// Upstream from face, a record's request input, following request inputs only (a chain into a
// request-fed sink is made of request hops): the merger the walk arrives at, else null.
// splitterOutput is the splitter output on which a walk without a merger ended, else null.
IManyToOne* findMerger(IRequestSource* face, IManySource*& splitterOutput);
// The first of the splitter's outputs whose chain, followed downstream through adapters and
// through mergers, reaches the sink face of sinkItem; null when none does.
IManySource* findSplitterOutput(IOneToMany& splitter, IDataItem& sinkItem);
// The first of the merger's inputs whose chain, followed upstream through adapters and through
// splitters, comes from the request face of sourceItem; null when none does.
IManySink* findMergerInput(IManyToOne& merger, IDataItem& sourceItem);

} // namespace sig
} // namespace kestro
} // namespace zu
