// The loop guard: a one-to-one adapter that keeps a push or a pull travelling round a loop in the
// wiring from entering the same chain again while it is still on its way. A write, break or
// escape that reaches the guard while it is itself passing a push on is dropped; a read or escape
// read that reaches it while it is itself reading upstream is answered from what it read before.
// CycleWatcherW<T> guards untimed streams, CycleWatcherTW<T> time-stamped ones, for T = VarData,
// double, bool and NarrowString.
//
// The guard is both the writable and the readable stream of its place in the chain. Activation,
// upstream escapes and time-group traffic go through OneToOne unguarded. The last read and the
// escape cache survive every new link and end with the guard.
//
// Threads: the message thread only. The writing and reading flags guard against re-entry on that
// one thread, not against other threads. They are set for one passed-on call and cleared on every
// way out of it, an exception included, so one exception does not leave the guard dropping every
// later push or answering stale reads. Exceptions from upstream or downstream pass through.
//
// The push path copies nothing and allocates nothing.
#pragma once

#include "zu/kestro/sig/EscapeCache.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Streams.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace sig {

// The value (and time; the not-set time for untimed streams) of a guard's last successful read.
template <typename T>
class GuardLastRead {
public:
    // Copies the value and time out and answers true, or answers false and leaves both untouched
    // when there was no successful read yet.
    bool answer(T& value, zu::vor::AbsTime& time) const {
        if (!m_valid) {
            return false;
        }
        value = m_value;
        time = m_time;
        return true;
    }
    void keep(const T& value, const zu::vor::AbsTime& time) {
        m_value = value;
        m_time = time;
        m_valid = true;
    }

private:
    T m_value{};
    zu::vor::AbsTime m_time = zu::vor::AbsTime::min;
    bool m_valid = false;
};

// What the untimed and the timed guard share: the links, the flags and what was read.
template <typename T, typename Writable, typename Readable>
class CycleWatcherBase : public OneToOne, public Writable, public Readable {
public:
    // Records the input and keeps its readable stream of the guard's kind; reads nothing.
    ISink* connectInput(ISource* source) override;
    // Keeps the sink's writable stream of the guard's kind. Request hops come here too.
    ISource* connectOutput(ISink* sink) override;
    // Forgets the upstream stream and both inputs; the last read and the cache stay.
    void disconnectInput() override;
    void disconnectOutput() override;
    // The guard's own faces: pulls and pushes both pass through it.
    IStream* getReadable() override;
    IStream* getWritable() override;
    ~CycleWatcherBase() override;

protected:
    CycleWatcherBase() = default;

    // call passes the push on downstream, unless one is on its way already.
    template <typename Call>
    void passPush(Call&& call);
    // call reads upstream into value and time, unless a read is on its way already; then the
    // last read answers.
    template <typename Call>
    bool passRead(T& value, zu::vor::AbsTime& time, Call&& call);
    // The same for escape reads, answered from the escape cache.
    template <typename Call>
    bool passReadEscape(StreamBaseType::EscapeCommand command, VarData& payload, zu::vor::AbsTime& time,
                        Call&& call);

private:
    template <typename Answer, typename Call, typename Keep>
    bool passPull(Answer&& answerKept, Call&& call, Keep&& keep);

    Writable* m_downstream = nullptr; // not owned
    Readable* m_upstream = nullptr;   // not owned; null through a request input
    bool m_writing = false;
    bool m_reading = false;
    GuardLastRead<T> m_lastRead;
    EscapeCache m_escapes;
};

template <typename T>
class CycleWatcherW : public CycleWatcherBase<T, IWritable<T>, IReadable<T>> {
public:
    CycleWatcherW() = default;
    ~CycleWatcherW() override;

    void write(const T& value) override;
    void writeBreak() override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override;
    bool read(T& value) override;
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload) override;
};

template <typename T>
class CycleWatcherTW : public CycleWatcherBase<T, ITimeWritable<T>, ITimeReadable<T>> {
public:
    CycleWatcherTW() = default;
    ~CycleWatcherTW() override;

    void write(const T& value, const zu::vor::AbsTime& time) override;
    void writeBreak(const zu::vor::AbsTime& time) override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override;
    bool read(T& value, zu::vor::AbsTime& time) override;
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload, zu::vor::AbsTime& time) override;
};

// The members are defined and instantiated for the four value types once, in the source file.
// No extern template declaration here: with one, the compiler took calls on a freshly made guard
// for calls without a possible target and dropped them.

} // namespace sig
} // namespace kestro
} // namespace zu
