// The value streams that travel a hop of a connection, one interface per value type and timing:
// pushed (IWritable, ITimeWritable) or pulled (IReadable, ITimeReadable), without or with a time
// stamp on every value, break and escape.
//
// Streams are handed between items as IStream*; the receiver converts the pointer with a checked
// dynamic cast to the interface of its own value type and timing, once, when the hop is linked,
// and treats a failed cast or null as no stream. A stream is part of the item that offers it and
// lives as long as that item; nobody frees a stream through these interfaces.
//
// The value types are VarData, double, bool and zu::vor::NarrowString. The escape payload is a
// VarData whatever the value type is.
#pragma once

#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

class VarData;

namespace zu {
namespace kestro {

// The root of every stream: nothing but the virtual destructor.
class IStream {
protected:
    virtual ~IStream();
};

// Scopes the escape commands that travel downstream beside the values.
class StreamBaseType {
public:
    // The numbers are fixed. The wiring itself sends only k_EscapeRewiring; the end points give the
    // others their meaning. Any other number is a command an end point does not know and ignores.
    enum EscapeCommand : std::uint32_t {
        k_EscapeQuality = 0,    // payload: a number, the 32-bit quality word of the values that follow
        k_EscapeAttributes = 1, // payload: a sequence of attributes, the item's attributes changed
        k_EscapeQuality64 = 2,  // payload: the 64-bit quality word (VarData code 17)
        k_EscapeStatus = 3,     // payload: a number, a further 32-bit status word
        k_EscapeRewiring = 4,   // payload: a bool; true while the wiring re-arranges the connection
    };

protected:
    ~StreamBaseType() = default;
};

// Marks the value type T of a stream.
template <typename T>
class StreamBase : public virtual StreamBaseType {
protected:
    ~StreamBase() = default;
};

// Declaration order below is the order of the virtual table slots, which peers built apart rely
// on: the destructor, then the operations as listed.

// Untimed push stream of T.
template <typename T>
class IWritable : public IStream, public StreamBase<T> {
protected:
    ~IWritable() override = default;

public:
    virtual void write(const T& value) = 0;
    virtual void writeBreak() = 0;
    virtual void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) = 0;
};

// Untimed pull stream of T. A false answer means no value (or no such escape kept); the caller
// must not use what it passed in.
template <typename T>
class IReadable : public IStream, public StreamBase<T> {
protected:
    ~IReadable() override = default;

public:
    virtual bool read(T& value) = 0;
    virtual bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload) = 0;
};

// Time-stamped push stream of T.
template <typename T>
class ITimeWritable : public IStream, public StreamBase<T> {
protected:
    ~ITimeWritable() override = default;

public:
    virtual void write(const T& value, const zu::vor::AbsTime& time) = 0;
    virtual void writeBreak(const zu::vor::AbsTime& time) = 0;
    virtual void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                             const zu::vor::AbsTime& time) = 0;
};

// Time-stamped pull stream of T.
template <typename T>
class ITimeReadable : public IStream, public StreamBase<T> {
protected:
    ~ITimeReadable() override = default;

public:
    virtual bool read(T& value, zu::vor::AbsTime& time) = 0;
    virtual bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload,
                            zu::vor::AbsTime& time) = 0;
};

// The sixteen streams get their tables and type information once, in Streams.cpp, so that a
// checked cast agrees across every part of the engine.
#define ZU_KESTRO_STREAMS_EXTERN(T)                                                                          \
    extern template class StreamBase<T>;                                                                     \
    extern template class IWritable<T>;                                                                      \
    extern template class IReadable<T>;                                                                      \
    extern template class ITimeWritable<T>;                                                                  \
    extern template class ITimeReadable<T>;
ZU_KESTRO_STREAMS_EXTERN(::VarData)
ZU_KESTRO_STREAMS_EXTERN(double)
ZU_KESTRO_STREAMS_EXTERN(bool)
ZU_KESTRO_STREAMS_EXTERN(zu::vor::NarrowString)
#undef ZU_KESTRO_STREAMS_EXTERN

} // namespace kestro
} // namespace zu
