/*
 * Carries values, breaks and escapes between a tag and its clients, and tells the tag when readers
 * and writers come and go. A client's read or write first looks at whether the tag has an input
 * item: with one, values are pulled from or sent to the source; without one, the tag's cache is
 * the authority. ValueRoad does the steps that depend on T, so double, bool and VarData share this
 * one body. The rewiring flag, set through writeEscape, decides whether connects and disconnects
 * are announced.
 */
#include "zu/monads/tag/OutputDataItem.h"

#include "zu/monads/tag/BooleanOf.h"
#include "zu/monads/tag/IDeadband.h"
#include "zu/monads/tag/IInputDataItem.h"
#include "zu/monads/tag/IValueCache.h"
#include "zu/monads/tag/ScopedFlag.h"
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
OutputDataItem<T>::~OutputDataItem() = default;

// Connects and disconnects ask this at the moment they happen, so a link dropped and restored
// while m_rewiring is set leaves the tag's view of its readers and writers as it was.
template <typename T>
bool OutputDataItem<T>::notifies() const {
    return !m_rewiring && !m_tag->isConnectedUpFront();
}

// ---- IDataItem

template <typename T>
ISink* OutputDataItem<T>::connectInput(ISource* source) {
    // The capture comes before the notice, so a tag that looks at hasReadableStream while being
    // notified sees the new peer, not the previous one.
    m_streams.captureReadable(source);
    if (notifies()) {
        m_tag->notifyWriterConnected(false);
    }
    return getSink();
}

template <typename T>
ISink* OutputDataItem<T>::connectRequestInput(IRequestSource*) {
    if (notifies()) {
        // The flag true marks the request form; connectInput passes false. No stream is captured,
        // so hasReadableStream keeps its earlier answer.
        m_tag->notifyWriterConnected(true);
    }
    return getSink();
}

template <typename T>
ISink* OutputDataItem<T>::getSink() {
    return static_cast<zu::kestro::SinkBase*>(this);
}

template <typename T>
ISource* OutputDataItem<T>::connectOutput(ISink* sink) {
    m_streams.captureWritable(sink);
    if (notifies()) {
        m_tag->notifyReaderConnected();
    }
    return getSource();
}

template <typename T>
ISource* OutputDataItem<T>::getSource() {
    return static_cast<zu::kestro::SourceBase*>(this);
}

template <typename T>
IRequestSource* OutputDataItem<T>::connectRequestOutput(ISink* sink) {
    // An ISource converts to an IRequestSource, so the request form runs the ordinary connect: the
    // sink's stream is captured and the reader is announced in the same way.
    return connectOutput(sink);
}

template <typename T>
IRequestSource* OutputDataItem<T>::getRequestSource() {
    return getSource();
}

template <typename T>
void OutputDataItem<T>::disconnectInput() {
    // The tag is told while the writer's stream is still in place; the stream is then dropped even
    // when no notice was given, so a re-spliced link cannot leave a stale pointer behind.
    if (notifies()) {
        m_tag->notifyWriterDisconnected();
    }
    m_streams.readable = nullptr;
}

template <typename T>
void OutputDataItem<T>::disconnectOutput() {
    if (notifies()) {
        m_tag->notifyReaderDisconnected();
    }
    m_streams.writable = nullptr;
}

template <typename T>
void OutputDataItem<T>::release() {
    // The tag must hear of it first, while the pointer it is given still leads to a live item. The
    // delete then requires an item made with new, as NewOutputDataItem does, and the caller must
    // not touch it afterwards.
    m_tag->outputItemReleased(this);
    delete this;
}

// ---- The source face

template <typename T>
IStream* OutputDataItem<T>::getReadable() {
    // The cast names the readable base because the item is also a writable stream; getWritable
    // picks the other one.
    return static_cast<zu::kestro::ITimeReadable<T>*>(this);
}

template <typename T>
ITimeGroup* OutputDataItem<T>::getTimeGroup() {
    // A loop of connections back to this tag asks again while the first question runs.
    if (m_inTimeGroupQuery) {
        return nullptr;
    }
    // The flag falls when the scope ends, also by an exception, so one failed query does not make
    // later ones answer null.
    const ScopedFlag asking(m_inTimeGroupQuery);
    return m_tag->getSourceTimeGroup();
}

template <typename T>
bool OutputDataItem<T>::read(T& value, AbsTime& time) {
    IValueCache& cache = *m_tag->getValueCache();
    IInputDataItem* input = m_tag->getInputItem();
    if (input == nullptr) {
        return cache.getValue(value, time); // a memory tag answers what it holds
    }
    // A source tag pulls the source's current value and takes it, also off scan, unless it is
    // what the tag holds already; the answer is what the tag holds afterwards.
    T raw = ValueRoad<T>::empty();
    // Without a value from the source the read fails, even when the cache still holds an older
    // one.
    if (!input->getValue(raw, time)) {
        return false;
    }
    // The coercion result of the scaling travels with the scaled value into passAndTake.
    Coercer::Result result = Coercer::k_InRange;
    const T scaled = ValueRoad<T>::scale(*m_tag, raw, result);
    T cached = ValueRoad<T>::empty();
    // An empty cache counts as changed, so the first value read is taken. An unchanged value is
    // skipped, and the answer then carries the cached time, not the source's.
    if (!cache.getValue(cached) || !ValueRoad<T>::unchanged(scaled, cached)) {
        passAndTake(*m_tag, scaled, time, result);
    }
    return cache.getValue(value, time);
}

template <typename T>
bool OutputDataItem<T>::readEscape(Command command, VarData& payload, AbsTime& time) {
    return m_tag->getOutputEscape(command, payload, time);
}

// ---- The sink face

template <typename T>
IStream* OutputDataItem<T>::getWritable() {
    return static_cast<zu::kestro::ITimeWritable<T>*>(this);
}

// No action is needed: getTimeGroup keeps no copy of a group and asks the tag at each call.
template <typename T>
void OutputDataItem<T>::onTimeGroupChange(ITimeGroup*) {}

template <typename T>
void OutputDataItem<T>::write(const T& value, const AbsTime& time) {
    IValueCache& cache = *m_tag->getValueCache();
    // The client deadband tests the value as written, in engineering units.
    if (const IDeadband* deadband = m_tag->getClientDeadband()) {
        T cached = ValueRoad<T>::empty();
        // With an empty cache there is nothing to compare with, so the first write passes whatever
        // the deadband.
        if (cache.getValue(cached) && !ValueRoad<T>::passes(*deadband, value, cached)) {
            return;
        }
    }
    IInputDataItem* input = m_tag->getInputItem();
    if (input != nullptr && input->hasWritableStream()) {
        // To the source only: the value comes back when the source reports it.
        input->newValue(ValueRoad<T>::reverseScale(*m_tag, value, nullptr), time);
        return;
    }
    // The conversion comes after the writable-source branch, so it applies just to values that
    // stay with the tag.
    const T converted = ValueRoad<T>::convert(*m_tag, value);
    if (input != nullptr) {
        // The source cannot be written yet: it gets the value when its writing side connects.
        cache.setValue(converted, time);
        return;
    }
    // A memory tag takes the value: scaled back and forth, so that coercion clamps it, with the
    // coercion result of the way back.
    Coercer::Result reverseResult = Coercer::k_InRange;
    // For example, a SqrtScaler from raw 0..100 to engineering 0..10 turns a written 12 into 12 *
    // 12 * 1 = 144 before coercion. The coercer then limits it to the raw range, and takeValue
    // receives that result with the raw value.
    const T raw = ValueRoad<T>::reverseScale(*m_tag, converted, &reverseResult);
    takeValue(*m_tag, raw, time, &reverseResult);
}

template <typename T>
void OutputDataItem<T>::writeBreak(const AbsTime& time) {
    m_tag->writeBreakToSource(time);
}

template <typename T>
void OutputDataItem<T>::writeEscape(Command command, const VarData& payload, const AbsTime& time) {
    // This command ends here and is not forwarded, since it concerns the item's links and not the
    // source.
    if (command == zu::kestro::StreamBaseType::k_EscapeRewiring) {
        m_rewiring = BooleanOf(payload);
        return;
    }
    m_tag->writeEscapeToSource(command, payload, time);
}

// ---- The tag's side

template <typename T>
void OutputDataItem<T>::newValue(const T& value, const AbsTime& time) {
    m_streams.write(value, time);
}

template <typename T>
void OutputDataItem<T>::newBreak(const AbsTime& time) {
    m_streams.writeBreak(time);
}

template <typename T>
void OutputDataItem<T>::newEscape(Command command, const VarData& payload, const AbsTime& time) {
    m_streams.writeEscape(command, payload, time);
}

template <typename T>
bool OutputDataItem<T>::getValue(T& value, AbsTime& time) {
    return m_streams.read(value, time);
}

template <typename T>
bool OutputDataItem<T>::getEscape(Command command, VarData& payload, AbsTime& time) {
    return m_streams.readEscape(command, payload, time);
}

template <typename T>
IDataItem* OutputDataItem<T>::getDataItem() {
    return this;
}

template <typename T>
bool OutputDataItem<T>::hasReadableStream() const {
    return m_streams.readable != nullptr;
}

template <typename T>
bool OutputDataItem<T>::hasWritableStream() const {
    return m_streams.writable != nullptr;
}

// The member bodies are visible in this file only, so these three instantiations are what other
// files link against. A further value type needs its own line here and a case in
// NewOutputDataItem.
template class OutputDataItem<double>;
template class OutputDataItem<bool>;
template class OutputDataItem<VarData>;

IOutputDataItem* NewOutputDataItem(TagMonad& tag, std::uint32_t dataType) {
    switch (dataType) {
    case k_DoubleDataType:
        return new OutputDataItem<double>(tag);
    case k_BoolDataType:
        return new OutputDataItem<bool>(tag);
    default:
        return new OutputDataItem<VarData>(tag);
    }
}

} // namespace tag
} // namespace monads
} // namespace zu
