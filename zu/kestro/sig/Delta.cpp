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

template <typename T>
bool ReadOnce(ITimeReadable<T>& readable, T& value) {
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    return readable.read(value, time);
}

template <typename Readable, typename T>
void Seed(ISource* source, DeltaMemory<T>& memory) {
    if (source == nullptr) {
        return;
    }
    if (Readable* readable = dynamic_cast<Readable*>(source->getReadable())) {
        T value{};
        if (ReadOnce(*readable, value)) {
            memory.remember(value);
        }
    }
}

} // namespace

// ---- DeltaW

template <typename T>
ISink* DeltaW<T>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    Seed<IReadable<T>>(source, m_memory);
    return face;
}

template <typename T>
ISource* DeltaW<T>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? dynamic_cast<IWritable<T>*>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T>
void DeltaW<T>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
    m_memory.forget();
}

template <typename T>
IStream* DeltaW<T>::getWritable() {
    return static_cast<IWritable<T>*>(this);
}

template <typename T>
DeltaW<T>::~DeltaW() = default;

template <typename T>
void DeltaW<T>::write(const T& value) {
    if (m_downstream == nullptr || !m_memory.admit(value)) {
        return;
    }
    m_downstream->write(value);
    m_memory.remember(value);
}

template <typename T>
void DeltaW<T>::writeBreak() {
    if (m_downstream == nullptr) {
        return;
    }
    m_downstream->writeBreak();
    m_memory.forget();
}

template <typename T>
void DeltaW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) {
    if (m_downstream != nullptr) {
        m_downstream->writeEscape(command, payload);
    }
}

// ---- DeltaTW

template <typename T>
ISink* DeltaTW<T>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    Seed<ITimeReadable<T>>(source, m_memory);
    return face;
}

template <typename T>
ISource* DeltaTW<T>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? dynamic_cast<ITimeWritable<T>*>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T>
void DeltaTW<T>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
    m_memory.forget();
}

template <typename T>
IStream* DeltaTW<T>::getWritable() {
    return static_cast<ITimeWritable<T>*>(this);
}

template <typename T>
DeltaTW<T>::~DeltaTW() = default;

template <typename T>
void DeltaTW<T>::write(const T& value, const zu::vor::AbsTime& time) {
    if (m_downstream == nullptr || !m_memory.admit(value)) {
        return;
    }
    m_downstream->write(value, time);
    m_memory.remember(value);
}

template <typename T>
void DeltaTW<T>::writeBreak(const zu::vor::AbsTime& time) {
    if (m_downstream == nullptr) {
        return;
    }
    m_downstream->writeBreak(time);
    m_memory.forget();
}

template <typename T>
void DeltaTW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                             const zu::vor::AbsTime& time) {
    if (m_downstream != nullptr) {
        m_downstream->writeEscape(command, payload, time);
    }
}

#define ZU_KESTRO_SIG_DELTA_INSTANTIATE(T)                                                                   \
    template class DeltaMemory<T>;                                                                           \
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
