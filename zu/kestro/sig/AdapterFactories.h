// The factories of the adapters the chain builder places between two ends: change filters, loop
// guards, mergers and splitters (the converters have their own factories). The wiring never names
// an adapter class; the factories pick the class and its value type from the stream units of the
// ends' records: the source's (its output type, and flag 8 for a time-stamped output) and the
// sink's (its input type, and flag 4 for a time-stamped input).
//
// What a factory makes is new, unlinked and the caller's; it ends by its release(). Its record
// carries the types and flags of its kind. A code outside 0 to 3 gives null and allocates
// nothing. A failed allocation throws std::bad_alloc and leaves nothing made.
#pragma once

#include "zu/kestro/sig/StreamDataType.h"
#include "zu/kestro/sig/StreamInfo.h"

namespace zu {
namespace kestro {
namespace sig {

class IManyToOne;
class IOneToMany;
class OneToOne;

// The typed factories, by value type. Filters and guards: input and output type T, flags 3
// (untimed) or 15 (timed).
OneToOne* newDeltaW(StreamDataType type);
OneToOne* newDeltaTW(StreamDataType type);
OneToOne* newCycleWatcherW(StreamDataType type);
OneToOne* newCycleWatcherTW(StreamDataType type);
// A merger for the sink's input type: input type 4, output type B, flags 2 (untimed) or 10.
IManyToOne* newMergerW(const StreamInfo* sink);
IManyToOne* newMergerTW(const StreamInfo* sink);
// A splitter for the source's output type: input type A, output type 4, flags 1 (untimed) or 5.
IOneToMany* newSplitterW(const StreamInfo* source);
IOneToMany* newSplitterTW(const StreamInfo* source);

// The choosing factories. A filter or guard always works on what the source delivers: its value
// type and timing follow the source, also when the sink is the end that asks for it.
// A filter when the source asks for one (flag 32), else null.
OneToOne* newSourceDelta(const StreamInfo* source);
// A filter when the sink asks for one (flag 16), else null.
OneToOne* newSinkDelta(const StreamInfo* source, const StreamInfo* sink);
// A guard when the source asks for one (flag 256), else null.
OneToOne* newSourceCycleWatcher(const StreamInfo* source);
// A guard when the sink asks for one (flag 128), else null.
OneToOne* newSinkCycleWatcher(const StreamInfo* source, const StreamInfo* sink);
// A splitter of the source's timing, a merger of the sink's.
IOneToMany* newSplitter(const StreamInfo* source);
IManyToOne* newMerger(const StreamInfo* sink);

} // namespace sig
} // namespace kestro
} // namespace zu
