/*
 * Links a tag to its source in both directions. Source values arrive through write, or are pulled
 * once by setActive, and enter the tag by takeValue; breaks and escapes go to the tag's own
 * handlers. The other way, the tag pushes through newValue, newBreak and newEscape into the
 * captured sink stream, or the source pulls by read, which asks the tag's output item. The connect
 * calls set the pointers that all of this depends on and the disconnect calls clear them, while
 * m_rewiring mutes the side effects of both.
 */
#include "zu/monads/tag/InputDataItem.h"

#include "zu/monads/tag/BooleanOf.h"
#include "zu/monads/tag/IValueCache.h"
#include "zu/monads/tag/TagDataType.h"
#include "zu/monads/tag/TagMonad.h"
#include "zu/monads/tag/ValueRoad.h"

namespace zu {
namespace monads {
namespace tag {

using zu::kestro::IDataItem;
using zu::kestro::IRequestSource;
using zu::kestro::ISink;
using zu::kestro::ISource;
using zu::kestro::IStream;
using zu::kestro::ITimeGroup;

template <typename T>
InputDataItem<T>::~InputDataItem() = default;

// ---- IDataItem

template <typename T>
ISink* InputDataItem<T>::connectInput(ISource* source) {
    // Source and stream must both be stored before setActive, which returns at once without
    // m_source and pulls the first value through m_streams. If the source's stream has another
    // value type, readable is null: the source is still activated, but nothing can be pulled from
    // it.
    m_source = source;
    m_streams.captureReadable(source);
    if (!m_rewiring) {
        setActive(m_tag->isOnScan());
        m_tag->getQualityManager().publish();
    }
    return getSink();
}

template <typename T>
ISink* InputDataItem<T>::connectRequestInput(IRequestSource*) {
    return nullptr; // a source that only takes control cannot feed the tag
}

template <typename T>
ISink* InputDataItem<T>::getSink() {
    return static_cast<zu::kestro::SinkBase*>(this);
}

template <typename T>
ISource* InputDataItem<T>::connectOutput(ISink* sink) {
    m_streams.captureWritable(sink);
    if (!m_rewiring) {
        m_tag->refreshBrowseOptions();
        m_tag->getQualityManager().publish();
    }
    return getSource();
}

template <typename T>
ISource* InputDataItem<T>::getSource() {
    return static_cast<zu::kestro::SourceBase*>(this);
}

template <typename T>
IRequestSource* InputDataItem<T>::connectRequestOutput(ISink* sink) {
    // A request-only peer is wired exactly like a full one: its sink stream is captured and,
    // unless rewiring, the quality is published.
    return connectOutput(sink);
}

template <typename T>
IRequestSource* InputDataItem<T>::getRequestSource() {
    return getSource();
}

template <typename T>
void InputDataItem<T>::disconnectInput() {
    m_streams.readable = nullptr;
    m_source = nullptr;
    // The own side is cleared first, so this tests only the other one. With both streams captured,
    // disconnectInput stays silent and a following disconnectOutput publishes; in the reverse
    // order it is the other way round.
    if (!m_rewiring && m_streams.writable == nullptr) {
        m_tag->getQualityManager().publish();
    }
}

template <typename T>
void InputDataItem<T>::disconnectOutput() {
    m_streams.writable = nullptr;
    if (!m_rewiring && m_streams.readable == nullptr) {
        m_tag->getQualityManager().publish();
    }
}

template <typename T>
void InputDataItem<T>::release() {
    // The tag is told while the item is still whole. After the delete no member may be touched,
    // here or by a caller that still holds the pointer.
    m_tag->inputItemReleased(this);
    delete this;
}

// ---- The sink face

template <typename T>
IStream* InputDataItem<T>::getWritable() {
    // The item is a writable and a readable stream at once, and both convert to IStream; the cast
    // picks the face the source writes to, as getReadable picks the other.
    return static_cast<zu::kestro::ITimeWritable<T>*>(this);
}

template <typename T>
void InputDataItem<T>::onTimeGroupChange(ITimeGroup*) {}

template <typename T>
void InputDataItem<T>::write(const T& value, const AbsTime& time) {
    // Off scan the source stays connected, but its values are dropped (breaks and escapes are not).
    if (m_tag->isOnScan()) {
        takeValue(*m_tag, value, time);
    }
}

template <typename T>
void InputDataItem<T>::writeBreak(const AbsTime& time) {
    m_tag->onSourceBreak(time);
}

template <typename T>
void InputDataItem<T>::writeEscape(Command command, const VarData& payload, const AbsTime& time) {
    // This escape concerns only the item's own links, so it ends here and the tag never sees it. A
    // true payload mutes the connect and disconnect side effects until a false one arrives;
    // leaving the flag set would keep later connections from activating their source.
    if (command == zu::kestro::StreamBaseType::k_EscapeRewiring) {
        m_rewiring = BooleanOf(payload);
        return;
    }
    m_tag->onSourceEscape(command, payload, time, true);
}

// ---- The source face

template <typename T>
IStream* InputDataItem<T>::getReadable() {
    return static_cast<zu::kestro::ITimeReadable<T>*>(this);
}

template <typename T>
bool InputDataItem<T>::read(T& value, AbsTime& time) {
    // What a client wrote, with the writer's time, scaled back to the source's units; nothing is
    // converted, recorded or cached.
    IOutputDataItem* output = m_tag->getOutputItem();
    if (output == nullptr) {
        return false;
    }
    // The read goes into a local, so value keeps its content when the writer has nothing to give.
    // The time is handed to the output item directly and has no such protection.
    T written = ValueRoad<T>::empty();
    if (!output->getValue(written, time)) {
        return false;
    }
    value = ValueRoad<T>::reverseScale(*m_tag, written, nullptr);
    return true;
}

template <typename T>
bool InputDataItem<T>::readEscape(Command command, VarData& payload, AbsTime& time) {
    return m_tag->getClientEscape(command, payload, time);
}

// ---- The tag's side

template <typename T>
void InputDataItem<T>::newValue(const T& value, const AbsTime& time) {
    m_streams.write(value, time);
}

template <typename T>
void InputDataItem<T>::newBreak(const AbsTime& time) {
    m_streams.writeBreak(time);
}

template <typename T>
void InputDataItem<T>::newEscape(Command command, const VarData& payload, const AbsTime& time) {
    m_streams.writeEscape(command, payload, time);
}

template <typename T>
bool InputDataItem<T>::getValue(T& value, AbsTime& time) {
    return m_streams.read(value, time);
}

template <typename T>
bool InputDataItem<T>::getEscape(Command command, VarData& payload, AbsTime& time) {
    return m_streams.readEscape(command, payload, time);
}

template <typename T>
ITimeGroup* InputDataItem<T>::getSourceTimeGroup() {
    return m_source != nullptr ? m_source->getTimeGroup() : nullptr;
}

template <typename T>
IDataItem* InputDataItem<T>::getDataItem() {
    return this;
}

template <typename T>
void InputDataItem<T>::setActive(bool active) {
    // Not an error: connectInput calls this again with the tag's scan state once a source is
    // there, unless the wiring is re-splicing.
    if (m_source == nullptr) {
        return;
    }
    if (!active) {
        m_source->deactivate();
        return;
    }
    m_source->activate();
    m_tag->refreshBrowseOptions();

    // The source's current value (off scan it is not taken).
    AbsTime time = AbsTime::min;
    T value = ValueRoad<T>::empty();
    // The read stands first in the condition, so an activated source is asked for its value even
    // off scan, and the answer is then discarded.
    if (getValue(value, time) && m_tag->isOnScan()) {
        takeValue(*m_tag, value, time);
    }

    // Its current quality and status. A source that answers the 64-bit quality is not asked for
    // the 32-bit one.
    VarData payload;
    AbsTime escapeTime = AbsTime::min;
    bool changed = false;
    if (getEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, payload, escapeTime)) {
        m_tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeQuality64, payload, escapeTime, false);
        changed = true;
    } else if (getEscape(zu::kestro::StreamBaseType::k_EscapeQuality, payload, escapeTime)) {
        m_tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeQuality, payload, escapeTime, false);
        changed = true;
    }
    if (getEscape(zu::kestro::StreamBaseType::k_EscapeStatus, payload, escapeTime)) {
        m_tag->onSourceEscape(zu::kestro::StreamBaseType::k_EscapeStatus, payload, escapeTime, true);
        changed = true;
    }
    // Quality and status share this one publish. It is skipped when the source answered none of
    // the escapes, as happens without a readable stream, where getEscape returns false each time.
    if (changed) {
        m_tag->getQualityManager().publish();
    }
}

template <typename T>
bool InputDataItem<T>::hasReadableStream() const {
    return m_streams.readable != nullptr;
}

template <typename T>
bool InputDataItem<T>::hasWritableStream() const {
    return m_streams.writable != nullptr;
}

template <typename T>
void InputDataItem<T>::writeValueFromCacheToSource(IValueCache* cache) {
    // The value the tag holds, as raw value with its cached time; nothing without one.
    AbsTime time = AbsTime::min;
    T value = ValueRoad<T>::empty();
    // A cache of another value kind answers false as well, so a mismatch writes nothing. The cache
    // holds scaled values, hence the reverse scaling before the source gets one.
    if (cache != nullptr && cache->getValue(value, time)) {
        newValue(ValueRoad<T>::reverseScale(*m_tag, value, nullptr), time);
    }
}

// The member bodies live in this .cpp, so other units can link only against the types instantiated
// here. A new value type needs a line here and a case in NewInputDataItem.
template class InputDataItem<double>;
template class InputDataItem<bool>;
template class InputDataItem<VarData>;

IInputDataItem* NewInputDataItem(TagMonad& tag, std::uint32_t dataType) {
    switch (dataType) {
    case k_DoubleDataType:
        return new InputDataItem<double>(tag);
    case k_BoolDataType:
        return new InputDataItem<bool>(tag);
    default:
        return new InputDataItem<VarData>(tag);
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
