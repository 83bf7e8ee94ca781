/*
 * Forwards pushes downstream and pulls upstream, each direction behind its own re-entry flag, so a
 * pull may run inside a push and the other way round. Push methods wrap their typed call in a
 * lambda for passPush; value and escape reads go through passRead and passReadEscape, which both
 * end in passPull. Until connectOutput has found a matching stream pushes vanish, and until
 * connectInput has, pulls answer false.
 */
#include "zu/kestro/sig/CycleWatcher.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// Sets a guard flag for the one call passed on and clears it on every way out of that call.
class PassingOn {
public:
    // The flag must be false beforehand: the destructor writes false rather than the earlier
    // value, so a second instance nested on the same flag would reopen the guard while the outer
    // call is still running.
    explicit PassingOn(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~PassingOn() { m_flag = false; }
    PassingOn(const PassingOn&) = delete;
    PassingOn& operator=(const PassingOn&) = delete;

private:
    bool& m_flag;
};

} // namespace

// ---- CycleWatcherBase

template <typename T, typename Writable, typename Readable>
ISink* CycleWatcherBase<T, Writable, Readable>::connectInput(ISource* source) {
    ISink* const face = OneToOne::connectInput(source);
    // dynamic_cast gives null for a missing stream and for one of another value type or timing;
    // pulls then answer false.
    m_upstream = source != nullptr ? dynamic_cast<Readable*>(source->getReadable()) : nullptr;
    return face;
}

template <typename T, typename Writable, typename Readable>
ISource* CycleWatcherBase<T, Writable, Readable>::connectOutput(ISink* sink) {
    ISource* const face = OneToOne::connectOutput(sink);
    m_downstream = sink != nullptr ? dynamic_cast<Writable*>(sink->getWritable()) : nullptr;
    return face;
}

template <typename T, typename Writable, typename Readable>
void CycleWatcherBase<T, Writable, Readable>::disconnectInput() {
    OneToOne::disconnectInput();
    m_upstream = nullptr;
}

template <typename T, typename Writable, typename Readable>
void CycleWatcherBase<T, Writable, Readable>::disconnectOutput() {
    OneToOne::disconnectOutput();
    m_downstream = nullptr;
}

template <typename T, typename Writable, typename Readable>
IStream* CycleWatcherBase<T, Writable, Readable>::getReadable() {
    return static_cast<Readable*>(this);
}

template <typename T, typename Writable, typename Readable>
IStream* CycleWatcherBase<T, Writable, Readable>::getWritable() {
    return static_cast<Writable*>(this);
}

template <typename T, typename Writable, typename Readable>
CycleWatcherBase<T, Writable, Readable>::~CycleWatcherBase() = default;

// A push that comes back while one is being passed on is dropped, as is one without downstream.
template <typename T, typename Writable, typename Readable>
template <typename Call>
void CycleWatcherBase<T, Writable, Readable>::passPush(Call&& call) {
    // Tested before PassingOn is made, so a dropped push leaves the flag alone. Example: write(5)
    // sets m_writing and goes down; the loop brings write(5) back and it ends here; after the
    // outer call returns, the next write passes, even another 5. Writes, breaks and escapes share
    // the flag, so a break arriving during a write is dropped too.
    if (m_writing || m_downstream == nullptr) {
        return;
    }
    PassingOn passing(m_writing);
    call(*m_downstream);
}

// A pull that comes back while the guard reads upstream is answered from what the guard keeps;
// a successful pull upstream is kept.
template <typename T, typename Writable, typename Readable>
template <typename Answer, typename Call, typename Keep>
bool CycleWatcherBase<T, Writable, Readable>::passPull(Answer&& answerKept, Call&& call, Keep&& keep) {
    // Tested before the upstream pointer, so a nested pull gets the kept answer even if the input
    // was disconnected meanwhile. Value and escape reads share m_reading: an escape read arriving
    // within a value read is answered from the escape cache, or with false when its command has no
    // entry.
    if (m_reading) {
        return answerKept();
    }
    if (m_upstream == nullptr) {
        return false;
    }
    bool answered;
    {
        // The scope ends before keep runs, so m_reading covers the upstream call alone.
        PassingOn passing(m_reading);
        answered = call(*m_upstream);
    }
    // A failed pull leaves the earlier answer in place. Example: 3 was kept; during the next read
    // a nested one gets 3; the outer read then returns 4, which later nested reads get.
    if (answered) {
        keep();
    }
    return answered;
}

template <typename T, typename Writable, typename Readable>
template <typename Call>
bool CycleWatcherBase<T, Writable, Readable>::passRead(T& value, zu::vor::AbsTime& time, Call&& call) {
    return passPull([&] { return m_lastRead.answer(value, time); }, call,
                    [&] { m_lastRead.keep(value, time); });
}

template <typename T, typename Writable, typename Readable>
template <typename Call>
bool CycleWatcherBase<T, Writable, Readable>::passReadEscape(StreamBaseType::EscapeCommand command,
                                                             VarData& payload, zu::vor::AbsTime& time,
                                                             Call&& call) {
    // Outer callers get the fresh payload, nested ones the first: if a command answers A and later
    // B, the second outer read returns B while a read nested in a third gets A.
    return passPull([&] { return m_escapes.find(command, payload, time); }, call,
                    [&] { m_escapes.keepFirst(command, payload, time); });
}

// ---- CycleWatcherW

template <typename T>
CycleWatcherW<T>::~CycleWatcherW() = default;

template <typename T>
void CycleWatcherW<T>::write(const T& value) {
    // Capturing by reference is sound because passPush runs the lambda before it returns and does
    // not store it.
    this->passPush([&](IWritable<T>& down) { down.write(value); });
}

template <typename T>
void CycleWatcherW<T>::writeBreak() {
    this->passPush([](IWritable<T>& down) { down.writeBreak(); });
}

template <typename T>
void CycleWatcherW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) {
    this->passPush([&](IWritable<T>& down) { down.writeEscape(command, payload); });
}

// The untimed reads keep and answer the not-set time, which nobody sees.
template <typename T>
bool CycleWatcherW<T>::read(T& value) {
    zu::vor::AbsTime notSet = zu::vor::AbsTime::min;
    return this->passRead(value, notSet, [&](IReadable<T>& up) { return up.read(value); });
}

template <typename T>
bool CycleWatcherW<T>::readEscape(StreamBaseType::EscapeCommand command, VarData& payload) {
    zu::vor::AbsTime notSet = zu::vor::AbsTime::min;
    return this->passReadEscape(command, payload, notSet,
                                [&](IReadable<T>& up) { return up.readEscape(command, payload); });
}

// ---- CycleWatcherTW

template <typename T>
CycleWatcherTW<T>::~CycleWatcherTW() = default;

template <typename T>
void CycleWatcherTW<T>::write(const T& value, const zu::vor::AbsTime& time) {
    this->passPush([&](ITimeWritable<T>& down) { down.write(value, time); });
}

template <typename T>
void CycleWatcherTW<T>::writeBreak(const zu::vor::AbsTime& time) {
    this->passPush([&](ITimeWritable<T>& down) { down.writeBreak(time); });
}

template <typename T>
void CycleWatcherTW<T>::writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                                    const zu::vor::AbsTime& time) {
    this->passPush([&](ITimeWritable<T>& down) { down.writeEscape(command, payload, time); });
}

template <typename T>
bool CycleWatcherTW<T>::read(T& value, zu::vor::AbsTime& time) {
    return this->passRead(value, time, [&](ITimeReadable<T>& up) { return up.read(value, time); });
}

template <typename T>
bool CycleWatcherTW<T>::readEscape(StreamBaseType::EscapeCommand command, VarData& payload,
                                   zu::vor::AbsTime& time) {
    return this->passReadEscape(command, payload, time,
                                [&](ITimeReadable<T>& up) { return up.readEscape(command, payload, time); });
}

// The member templates such as passPush are defined in this source alone, so a further value type
// needs its own line below. It must be default-constructible and copy-assignable for
// GuardLastRead.
#define ZU_KESTRO_SIG_CYCLEWATCHER_INSTANTIATE(T)                                                            \
    template class GuardLastRead<T>;                                                                         \
    template class CycleWatcherBase<T, IWritable<T>, IReadable<T>>;                                          \
    template class CycleWatcherBase<T, ITimeWritable<T>, ITimeReadable<T>>;                                  \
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
