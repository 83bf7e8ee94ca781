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

template <typename T>
class CycleWatcherW : public OneToOne, public IWritable<T>, public IReadable<T> {
public:
    CycleWatcherW() = default;

    // Records the input and keeps its readable stream of T; reads nothing.
    ISink* connectInput(ISource* source) override;
    // Keeps the sink's writable stream of T. Request hops come here too.
    ISource* connectOutput(ISink* sink) override;
    // Forgets the upstream stream and both inputs; the last read and the cache stay.
    void disconnectInput() override;
    void disconnectOutput() override;
    // The guard's own faces: pulls and pushes both pass through it.
    IStream* getReadable() override;
    IStream* getWritable() override;
    ~CycleWatcherW() override;

    void write(const T& value) override;
    void writeBreak() override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override;
    bool read(T& value) override;
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload) override;

private:
    IWritable<T>* m_downstream = nullptr; // not owned
    IReadable<T>* m_upstream = nullptr;   // not owned; null through a request input
    bool m_writing = false;
    bool m_reading = false;
    GuardLastRead<T> m_lastRead;
    EscapeCache m_escapes;
};

template <typename T>
class CycleWatcherTW : public OneToOne, public ITimeWritable<T>, public ITimeReadable<T> {
public:
    CycleWatcherTW() = default;

    ISink* connectInput(ISource* source) override;
    ISource* connectOutput(ISink* sink) override;
    void disconnectInput() override;
    void disconnectOutput() override;
    IStream* getReadable() override;
    IStream* getWritable() override;
    ~CycleWatcherTW() override;

    void write(const T& value, const zu::vor::AbsTime& time) override;
    void writeBreak(const zu::vor::AbsTime& time) override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override;
    bool read(T& value, zu::vor::AbsTime& time) override;
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload, zu::vor::AbsTime& time) override;

private:
    ITimeWritable<T>* m_downstream = nullptr; // not owned
    ITimeReadable<T>* m_upstream = nullptr;   // not owned; null through a request input
    bool m_writing = false;
    bool m_reading = false;
    GuardLastRead<T> m_lastRead;
    EscapeCache m_escapes;
};

// The members are defined and instantiated for the four value types once, in the source file.
// No extern template declaration here: with one, the compiler took calls on a freshly made guard
// for calls without a possible target and dropped them.

} // namespace sig
} // namespace kestro
} // namespace zu
