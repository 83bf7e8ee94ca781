#include "zu/kestro/sig/CycleWatcher.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// Sets a guard flag for the one call passed on and clears it on every way out of that call.
class PassingOn {
public:
    explicit PassingOn(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~PassingOn() { m_flag = false; }
    PassingOn(const PassingOn&) = delete;
    PassingOn& operator=(const PassingOn&) = delete;

private:
    bool& m_flag;
};

// A push that comes back while one is being passed on is dropped, as is one without downstream.
template <typename Stream, typename Call>
void GuardedPush(bool& writing, Stream* downstream, Call&& call) {
    if (writing || downstream == nullptr) {
        return;
    }
    PassingOn passing(writing);
    call(*downstream);
}

// A read that comes back while the guard reads upstream is answered from the last read.
template <typename T, typename Stream, typename Call>
bool GuardedRead(bool& reading, Stream* upstream, GuardLastRead<T>& last, T& value, zu::vor::AbsTime& time,
                 Call&& call) {
    if (reading) {
        return last.answer(value, time);
    }
    if (upstream == nullptr) {
        return false;
    }
    bool answered;
    {
        PassingOn passing(reading);
        answered = call(*upstream);
    }
    if (answered) {
        last.keep(value, time);
    }
    return answered;
}

// The same for escape reads, answered from the first read of each command.
template <typename Stream, typename Call>
bool GuardedReadEscape(bool& reading, Stream* upstream, EscapeCache& cache,
                       StreamBaseType::EscapeCommand command, VarData& payload, zu::vor::AbsTime& time,
                       Call&& call) {
    if (reading) {
        return cache.find(command, payload, time);
    }
    if (upstream == nullptr) {
        return false;
    }
    bool answered;
    {
        PassingOn passing(reading);
        answered = call(*upstream);
    }
    if (answered) {
        cache.keepFirst(command, payload, time);
    }
    return answered;
}

template <typename Stream>
Stream* StreamOf(IStream* stream) {
    return dynamic_cast<Stream*>(stream);
}

} // namespace

// ---- CycleWatcherW

template <typename T>
ISink* CycleWatcherW<T>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    m_upstream = source != nullptr ? StreamOf<IReadable<T>>(source->getReadable()) : nullptr;
    return face;
}

template <typename T>
ISource* CycleWatcherW<T>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? StreamOf<IWritable<T>>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T>
void CycleWatcherW<T>::disconnectInput() {
    OneToOne::disconnectInput();
    m_upstream = nullptr;
}

template <typename T>
void CycleWatcherW<T>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
}

template <typename T>
IStream* CycleWatcherW<T>::getReadable() {
    return static_cast<IReadable<T>*>(this);
}

template <typename T>
IStream* CycleWatcherW<T>::getWritable() {
    return static_cast<IWritable<T>*>(this);
}

template <typename T>
CycleWatcherW<T>::~CycleWatcherW() = default;

template <typename T>
void CycleWatcherW<T>::write(const T& value) {
    GuardedPush(m_writing, m_downstream, [&](IWritable<T>& down) { down.write(value); });
}

template <typename T>
void CycleWatcherW<T>::writeBreak() {
    GuardedPush(m_writing, m_downstream, [](IWritable<T>& down) { down.writeBreak(); });
}

template <typename T>
void CycleWatcherW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) {
    GuardedPush(m_writing, m_downstream, [&](IWritable<T>& down) { down.writeEscape(command, payload); });
}

template <typename T>
bool CycleWatcherW<T>::read(T& value) {
    zu::vor::AbsTime notSet = zu::vor::AbsTime::min;
    return GuardedRead(m_reading, m_upstream, m_lastRead, value, notSet,
                       [&](IReadable<T>& up) { return up.read(value); });
}

template <typename T>
bool CycleWatcherW<T>::readEscape(StreamBaseType::EscapeCommand command, VarData& payload) {
    zu::vor::AbsTime notSet = zu::vor::AbsTime::min;
    return GuardedReadEscape(m_reading, m_upstream, m_escapes, command, payload, notSet,
                             [&](IReadable<T>& up) { return up.readEscape(command, payload); });
}

// ---- CycleWatcherTW

template <typename T>
ISink* CycleWatcherTW<T>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    m_upstream = source != nullptr ? StreamOf<ITimeReadable<T>>(source->getReadable()) : nullptr;
    return face;
}

template <typename T>
ISource* CycleWatcherTW<T>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? StreamOf<ITimeWritable<T>>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T>
void CycleWatcherTW<T>::disconnectInput() {
    OneToOne::disconnectInput();
    m_upstream = nullptr;
}

template <typename T>
void CycleWatcherTW<T>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
}

template <typename T>
IStream* CycleWatcherTW<T>::getReadable() {
    return static_cast<ITimeReadable<T>*>(this);
}

template <typename T>
IStream* CycleWatcherTW<T>::getWritable() {
    return static_cast<ITimeWritable<T>*>(this);
}

template <typename T>
CycleWatcherTW<T>::~CycleWatcherTW() = default;

template <typename T>
void CycleWatcherTW<T>::write(const T& value, const zu::vor::AbsTime& time) {
    GuardedPush(m_writing, m_downstream, [&](ITimeWritable<T>& down) { down.write(value, time); });
}

template <typename T>
void CycleWatcherTW<T>::writeBreak(const zu::vor::AbsTime& time) {
    GuardedPush(m_writing, m_downstream, [&](ITimeWritable<T>& down) { down.writeBreak(time); });
}

template <typename T>
void CycleWatcherTW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                                    const zu::vor::AbsTime& time) {
    GuardedPush(m_writing, m_downstream,
                [&](ITimeWritable<T>& down) { down.writeEscape(command, payload, time); });
}

template <typename T>
bool CycleWatcherTW<T>::read(T& value, zu::vor::AbsTime& time) {
    return GuardedRead(m_reading, m_upstream, m_lastRead, value, time,
                       [&](ITimeReadable<T>& up) { return up.read(value, time); });
}

template <typename T>
bool CycleWatcherTW<T>::readEscape(StreamBaseType::EscapeCommand command, VarData& payload,
                                   zu::vor::AbsTime& time) {
    return GuardedReadEscape(m_reading, m_upstream, m_escapes, command, payload, time,
                             [&](ITimeReadable<T>& up) { return up.readEscape(command, payload, time); });
}

#define ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(T)                                                            \
    template class GuardLastRead<T>;                                                                         \
    template class CycleWatcherW<T>;                                                                         \
    template class CycleWatcherTW<T>;
ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(::VarData)
ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(double)
ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(bool)
ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(zu::vor::NarrowString)
#undef ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE

} // namespace sig
} // namespace kestro
} // namespace zu
