// The change filter: a one-to-one adapter that passes a pushed value on only when it differs
// from the value it passed on last (DeltaEquality.h gives "differs" per value type), so a sink sees
// a value once however often its source repeats it. DeltaW<T> filters an untimed stream,
// DeltaTW<T> a time-stamped one, for T = VarData, double, bool and NarrowString; the timed form
// compares values only and passes every time on unchanged.
//
// Only the push direction is filtered. Reads, time-group questions, activation and upstream
// escapes go through OneToOne unchanged: a sink that pulls reads the source's own stream.
//
// The last value is seeded by one read of the source when the input is connected, so a value the
// source already holds is not passed on again; a break that was passed on and a new output
// forget it. Escapes of every number pass and change nothing.
//
// Threads: the message thread only. Calls may re-enter: a write that comes back from downstream
// before the outer write returns is compared with the last value as it stood before the outer
// write. Nothing is caught: when the downstream write throws, the filter has a last value and it
// keeps its earlier content.
#pragma once

#include "zu/kestro/sig/DeltaEquality.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Streams.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace sig {

// The value a filter passed on last, and whether it has one.
template <typename T>
class DeltaMemory {
public:
    // True when value is to be passed on. From then on there is a last value, so an exception on
    // the way down leaves one set with its earlier content.
    bool admit(const T& value) {
        if (m_hasLast && DeltaEqual(value, m_last)) {
            return false;
        }
        m_hasLast = true;
        return true;
    }
    void remember(const T& value) {
        m_last = value;
        m_hasLast = true;
    }
    void forget() noexcept { m_hasLast = false; }

private:
    T m_last{};
    bool m_hasLast = false;
};

// What the untimed and the timed filter share: the links and the filter state. Writable is the
// face upstream writes into, Readable the kind of stream the seeding read takes.
template <typename T, typename Writable, typename Readable>
class DeltaBase : public OneToOne, public Writable {
public:
    // Records the input and seeds the last value from one read of its readable stream.
    ISink* connectInput(ISource* source) override;
    // Keeps the sink's writable stream of the filter's kind; the filter's state stays. Request
    // hops come here too.
    ISource* connectOutput(ISink* sink) override;
    // Forgets the output, its stream and the last value.
    void disconnectOutput() override;
    // The filter's own writable face.
    IStream* getWritable() override;
    ~DeltaBase() override;

protected:
    DeltaBase() noexcept = default;

    // The three pushes: call passes the push on to the downstream stream.
    template <typename Call>
    void passValue(const T& value, Call&& call) {
        if (m_downstream == nullptr || !m_memory.admit(value)) {
            return;
        }
        call(*m_downstream);
        m_memory.remember(value);
    }
    template <typename Call>
    void passBreak(Call&& call) {
        if (m_downstream == nullptr) {
            return;
        }
        call(*m_downstream);
        m_memory.forget();
    }
    template <typename Call>
    void passEscape(Call&& call) {
        if (m_downstream != nullptr) {
            call(*m_downstream);
        }
    }

private:
    Writable* m_downstream = nullptr; // not owned
    DeltaMemory<T> m_memory;
};

template <typename T>
class DeltaW : public DeltaBase<T, IWritable<T>, IReadable<T>> {
public:
    DeltaW() noexcept = default;
    ~DeltaW() override;

    void write(const T& value) override;
    void writeBreak() override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override;
};

template <typename T>
class DeltaTW : public DeltaBase<T, ITimeWritable<T>, ITimeReadable<T>> {
public:
    DeltaTW() noexcept = default;
    ~DeltaTW() override;

    void write(const T& value, const zu::vor::AbsTime& time) override;
    void writeBreak(const zu::vor::AbsTime& time) override;
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override;
};

// The members are defined and instantiated for the four value types once, in the source file.
// No extern template declaration here: with one, the compiler took calls on a freshly made filter
// for calls without a possible target and dropped them.

} // namespace sig
} // namespace kestro
} // namespace zu
