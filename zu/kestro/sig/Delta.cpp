/*
 * Drops repeated writes by comparing each value with the one remembered in m_memory, and forwards
 * the rest to the typed stream found by connectOutput. The write, break and escape methods only
 * wrap their typed call in a lambda; passValue, passBreak and passEscape decide whether it runs
 * and how the memory changes. Connecting an input can fill the memory, and disconnecting the
 * output clears it.
 */
#include "zu/kestro/sig/Delta.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// The one seeding read of a newly connected source; the time read is not kept.
template <typename T>
bool ReadOnce(IReadable<T>& readable, T& value) {
    return readable.read(value);
}

// Overload resolution picks this form for timed streams, so connectInput is written once for both
// kinds.
template <typename T>
bool ReadOnce(ITimeReadable<T>& readable, T& value) {
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    return readable.read(value, time);
}

} // namespace

// ---- DeltaBase

template <typename T, typename Writable, typename Readable>
ISink* DeltaBase<T, Writable, Readable>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    if (source != nullptr) {
        if (Readable* readable = dynamic_cast<Readable*>(source->getReadable())) {
            T value{};
            // A failed read leaves the memory as it was, so a value from an earlier source can
            // still be the one compared. Example: the source holds 5.0, which is remembered; a
            // write of 5.0 is then dropped and 6.0 passes.
            if (ReadOnce(*readable, value)) {
                m_memory.remember(value);
            }
        }
    }
    return face;
}

template <typename T, typename Writable, typename Readable>
ISource* DeltaBase<T, Writable, Readable>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? dynamic_cast<Writable*>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T, typename Writable, typename Readable>
void DeltaBase<T, Writable, Readable>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
    // The next sink has seen nothing yet, so its first value must pass even when it equals the
    // last one sent to the old sink.
    m_memory.forget();
}

template <typename T, typename Writable, typename Readable>
IStream* DeltaBase<T, Writable, Readable>::getWritable() {
    return static_cast<Writable*>(this);
}

template <typename T, typename Writable, typename Readable>
DeltaBase<T, Writable, Readable>::~DeltaBase() = default;

// ---- DeltaW

template <typename T>
DeltaW<T>::~DeltaW() = default;

template <typename T>
void DeltaW<T>::write(const T& value) {
    // With 2.0 remembered, another 2.0 stops in admit; 3.0 goes down and is remembered after the
    // call returns. Without a downstream stream the value is not remembered either.
    this->passValue(value, [&](IWritable<T>& down) { down.write(value); });
}

template <typename T>
void DeltaW<T>::writeBreak() {
    // Breaks are not compared, so two in a row both pass. The sequence 5, break, 5 arrives whole
    // because the break clears the memory.
    this->passBreak([](IWritable<T>& down) { down.writeBreak(); });
}

template <typename T>
void DeltaW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) {
    this->passEscape([&](IWritable<T>& down) { down.writeEscape(command, payload); });
}

// ---- DeltaTW

template <typename T>
DeltaTW<T>::~DeltaTW() = default;

template <typename T>
void DeltaTW<T>::write(const T& value, const zu::vor::AbsTime& time) {
    this->passValue(value, [&](ITimeWritable<T>& down) { down.write(value, time); });
}

template <typename T>
void DeltaTW<T>::writeBreak(const zu::vor::AbsTime& time) {
    this->passBreak([&](ITimeWritable<T>& down) { down.writeBreak(time); });
}

template <typename T>
void DeltaTW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                             const zu::vor::AbsTime& time) {
    this->passEscape([&](ITimeWritable<T>& down) { down.writeEscape(command, payload, time); });
}

// A further value type needs a line below and a DeltaEqual overload for admit to call.
#define ZU_KESTRO_SIG_DELTA_INSTANTIATE(T)                                                                   \
    template class DeltaMemory<T>;                                                                           \
    template class DeltaBase<T, IWritable<T>, IReadable<T>>;                                                 \
    template class DeltaBase<T, ITimeWritable<T>, ITimeReadable<T>>;                                         \
    template class DeltaW<T>;                                                                                \
    template class DeltaTW<T>;
ZU_KESTRO_SIG_DELTA_INSTANTIATE(::VarData)
ZU_KESTRO_SIG_DELTA_INSTANTIATE(double)
ZU_KESTRO_SIG_DELTA_INSTANTIATE(bool)
ZU_KESTRO_SIG_DELTA_INSTANTIATE(zu::vor::NarrowString)
#undef ZU_KESTRO_SIG_DELTA_INSTANTIATE

} // namespace sig
} // namespace kestro
} // namespace zu
