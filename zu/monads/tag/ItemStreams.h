// How a tag's data items capture a peer's stream: the peer's stream cast to the item's own timed
// stream of T; a stream of another value type or timing, or none, gives null.
#pragma once

#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"

namespace zu {
namespace monads {
namespace tag {

template <typename T>
zu::kestro::ITimeReadable<T>* TimedReadableOf(zu::kestro::ISource* source) {
    return source != nullptr ? dynamic_cast<zu::kestro::ITimeReadable<T>*>(source->getReadable()) : nullptr;
}

template <typename T>
zu::kestro::ITimeWritable<T>* TimedWritableOf(zu::kestro::ISink* sink) {
    return sink != nullptr ? dynamic_cast<zu::kestro::ITimeWritable<T>*>(sink->getWritable()) : nullptr;
}

} // namespace tag
} // namespace monads
} // namespace zu
