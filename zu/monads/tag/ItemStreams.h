// The two peer streams a tag's data item keeps, one per side, and what both items do with them:
// capture a peer's stream (its stream cast to the item's own timed stream of T; a stream of
// another value type or timing, or none, gives null), and hand values, breaks and escapes on to
// the writable or ask the readable, doing nothing or answering false without one. The streams
// are borrowed from the peers while the wiring keeps the links; nothing here owns them.
#pragma once

#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"

#include "wendo/qystatic/VarData.h"

namespace zu {
namespace monads {
namespace tag {

template <typename T>
struct ItemStreams {
    using Command = zu::kestro::StreamBaseType::EscapeCommand;

    void captureWritable(zu::kestro::ISink* sink) {
        writable =
            sink != nullptr ? dynamic_cast<zu::kestro::ITimeWritable<T>*>(sink->getWritable()) : nullptr;
    }
    void captureReadable(zu::kestro::ISource* source) {
        readable =
            source != nullptr ? dynamic_cast<zu::kestro::ITimeReadable<T>*>(source->getReadable()) : nullptr;
    }

    void write(const T& value, const zu::vor::AbsTime& time) const {
        if (writable != nullptr) {
            writable->write(value, time);
        }
    }
    void writeBreak(const zu::vor::AbsTime& time) const {
        if (writable != nullptr) {
            writable->writeBreak(time);
        }
    }
    void writeEscape(Command command, const VarData& payload, const zu::vor::AbsTime& time) const {
        if (writable != nullptr) {
            writable->writeEscape(command, payload, time);
        }
    }
    bool read(T& value, zu::vor::AbsTime& time) const {
        return readable != nullptr && readable->read(value, time);
    }
    bool readEscape(Command command, VarData& payload, zu::vor::AbsTime& time) const {
        return readable != nullptr && readable->readEscape(command, payload, time);
    }

    zu::kestro::ITimeWritable<T>* writable = nullptr;
    zu::kestro::ITimeReadable<T>* readable = nullptr;
};

} // namespace tag
} // namespace monads
} // namespace zu
