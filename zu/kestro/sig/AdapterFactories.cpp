/*
 * Builds the adapters in two layers. The choosing functions at the end read the flags of the two
 * ends' records, decide whether an adapter is wanted and whether it is the timed or the untimed
 * kind, and pass the value type on. The typed factories pair an adapter template with the types
 * and flags its record must carry, and Make turns the type code into a concrete class. No state is
 * kept between calls.
 */
#include "zu/kestro/sig/AdapterFactories.h"

#include "zu/kestro/sig/CycleWatcher.h"
#include "zu/kestro/sig/Delta.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/Merger.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Splitter.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

constexpr StreamFlags k_UntimedAdapter = k_FlagInput | k_FlagOutput;
constexpr StreamFlags k_TimedAdapter = k_UntimedAdapter | k_FlagTimedInput | k_FlagTimedOutput;

// Makes Kind<T> for the value type of code, or answers null; the record gets the given types and
// flags.
template <template <typename> class Kind, typename Result>
Result* Make(StreamDataType code, StreamDataType inputType, StreamDataType outputType, StreamFlags flags) {
    // Kind is a template that takes the value type, so this one switch serves all eight typed
    // factories. A new value type needs a case here and nowhere else in these functions.
    Result* made = nullptr;
    switch (code) {
    case k_StreamVarData:
        made = new Kind<VarData>;
        break;
    case k_StreamDouble:
        made = new Kind<double>;
        break;
    case k_StreamBool:
        made = new Kind<bool>;
        break;
    case k_StreamString:
        made = new Kind<zu::vor::NarrowString>;
        break;
    default:
        // Leaving here keeps the record writes below from running on a null pointer.
        return nullptr;
    }
    // The record's types are passed apart from code because a fan node has k_StreamNone on one
    // side. The flags are assigned whole, so bits set by a constructor do not survive.
    made->streamInfo.inputType = inputType;
    made->streamInfo.outputType = outputType;
    made->streamInfo.flags = flags;
    return made;
}

bool TimedSource(const StreamInfo* source) {
    return (source->flags & k_FlagTimedOutput) != 0;
}

// For example, a source with flags 10 (output 2, timed output 8) that delivers doubles gets
// DeltaTW<double>; with flags 2 it gets DeltaW<double>.
OneToOne* DeltaFor(const StreamInfo* source) {
    return TimedSource(source) ? newDeltaTW(source->outputType) : newDeltaW(source->outputType);
}

OneToOne* CycleWatcherFor(const StreamInfo* source) {
    return TimedSource(source) ? newCycleWatcherTW(source->outputType) : newCycleWatcherW(source->outputType);
}

} // namespace

OneToOne* newDeltaW(StreamDataType type) {
    return Make<DeltaW, OneToOne>(type, type, type, k_UntimedAdapter);
}

OneToOne* newDeltaTW(StreamDataType type) {
    return Make<DeltaTW, OneToOne>(type, type, type, k_TimedAdapter);
}

OneToOne* newCycleWatcherW(StreamDataType type) {
    return Make<CycleWatcherW, OneToOne>(type, type, type, k_UntimedAdapter);
}

OneToOne* newCycleWatcherTW(StreamDataType type) {
    return Make<CycleWatcherTW, OneToOne>(type, type, type, k_TimedAdapter);
}

// The sink's input type serves twice, choosing the class and becoming the record's output type.
IManyToOne* newMergerW(const StreamInfo* sink) {
    return Make<MergerW, IManyToOne>(sink->inputType, k_StreamNone, sink->inputType, k_FlagOutput);
}

IManyToOne* newMergerTW(const StreamInfo* sink) {
    return Make<MergerTW, IManyToOne>(sink->inputType, k_StreamNone, sink->inputType,
                                      k_FlagOutput | k_FlagTimedOutput);
}

IOneToMany* newSplitterW(const StreamInfo* source) {
    return Make<SplitterW, IOneToMany>(source->outputType, source->outputType, k_StreamNone, k_FlagInput);
}

IOneToMany* newSplitterTW(const StreamInfo* source) {
    return Make<SplitterTW, IOneToMany>(source->outputType, source->outputType, k_StreamNone,
                                        k_FlagInput | k_FlagTimedInput);
}

// Null has two meanings: no filter was asked for, or the source's type code has no class. A caller
// that must tell them apart has to test the flag itself.
OneToOne* newSourceDelta(const StreamInfo* source) {
    return (source->flags & k_FlagSourceDelta) != 0 ? DeltaFor(source) : nullptr;
}

// The source is read only once the sink's flag is found set.
OneToOne* newSinkDelta(const StreamInfo* source, const StreamInfo* sink) {
    return (sink->flags & k_FlagSinkDelta) != 0 ? DeltaFor(source) : nullptr;
}

OneToOne* newSourceCycleWatcher(const StreamInfo* source) {
    return (source->flags & k_FlagSourceCycleWatcher) != 0 ? CycleWatcherFor(source) : nullptr;
}

OneToOne* newSinkCycleWatcher(const StreamInfo* source, const StreamInfo* sink) {
    return (sink->flags & k_FlagSinkCycleWatcher) != 0 ? CycleWatcherFor(source) : nullptr;
}

IOneToMany* newSplitter(const StreamInfo* source) {
    return TimedSource(source) ? newSplitterTW(source) : newSplitterW(source);
}

// Timing is read from the sink's input bit here, whereas newSplitter reads the source's output
// bit.
IManyToOne* newMerger(const StreamInfo* sink) {
    return (sink->flags & k_FlagTimedInput) != 0 ? newMergerTW(sink) : newMergerW(sink);
}

} // namespace sig
} // namespace kestro
} // namespace zu
