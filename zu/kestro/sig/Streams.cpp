/*
 * Provides the single compiled home of the stream, face and time-group interfaces. The header
 * declares the stream templates extern, which keeps other units from instantiating them implicitly
 * and leaves them to link against the instantiations made here.
 */
#include "zu/kestro/sig/Streams.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/ITimeGroup.h"

// The interfaces' tables and type information live here, once.

namespace zu {
namespace kestro {

// A derived class's destructor calls its base's, so code implementing these interfaces must link
// this unit.
IStream::~IStream() = default;
IRequestSource::~IRequestSource() = default;
ISource::~ISource() = default;
ISink::~ISink() = default;
ITimeGroup::~ITimeGroup() = default;
ITimeGroupSubscriber::~ITimeGroupSubscriber() = default;

// This list must match the extern list in the header: a value type declared there but not
// instantiated here can fail at link time.
#define ZU_KESTRO_STREAMS_INSTANTIATE(T)                                                                     \
    template class StreamBase<T>;                                                                            \
    template class IWritable<T>;                                                                             \
    template class IReadable<T>;                                                                             \
    template class ITimeWritable<T>;                                                                         \
    template class ITimeReadable<T>;
ZU_KESTRO_STREAMS_INSTANTIATE(::VarData)
ZU_KESTRO_STREAMS_INSTANTIATE(double)
ZU_KESTRO_STREAMS_INSTANTIATE(bool)
ZU_KESTRO_STREAMS_INSTANTIATE(zu::vor::NarrowString)
#undef ZU_KESTRO_STREAMS_INSTANTIATE

} // namespace kestro
} // namespace zu
