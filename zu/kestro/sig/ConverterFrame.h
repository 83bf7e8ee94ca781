// What the halves of every converter share. A converter is one pass-through node (OneToOne, a
// virtual base shared by its two halves) with a push half, which takes writes of the source-side
// type A and writes the sink-side type B downstream through out, and a pull half, which answers
// reads of B by reading A upstream through in.
//
// ConverterOutput is the push half's frame: its own writable face, out, and the output-side
// connect steps. ConverterInput is the pull half's: its own readable face, in, and the input-side
// steps. A neighbour's stream is found once, when the hop is linked, by a checked cast of the
// IStream it answers to the family's stream of the right type and timing; a stream of another
// type or timing counts as none. Without out, writes are dropped before anything is converted;
// without in, reads answer false and touch nothing. A request hop upstream gives the node no in.
//
// A converter owns nothing it points to. Its destructors call nobody: the wiring unlinks both
// hops before it releases the converter. Nothing here catches: an exception from a neighbour or a
// conversion reaches the caller with the links, out and in as they were.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/ValueConversion.h"

namespace zu {
namespace kestro {
namespace sig {

template <typename Face, typename Downstream>
class ConverterOutput : public virtual OneToOne, public Face {
public:
    // The half's own face, linked or not.
    IStream* getWritable() override { return static_cast<Face*>(this); }

    ISource* connectOutput(ISink* sink) override {
        linkOutput(sink);
        return static_cast<ISource*>(this);
    }
    // A request hop is made alike on this side; it differs only below.
    IRequestSource* connectRequestOutput(ISink* sink) override {
        linkOutput(sink);
        return static_cast<ISource*>(this);
    }
    void disconnectOutput() override {
        output = nullptr;
        out = nullptr;
    }

    // The downstream stream, or null. Not owned.
    Downstream* out = nullptr;

protected:
    ConverterOutput() = default;
    ~ConverterOutput() override = default;

private:
    // A null sink, which the wiring never passes, is recorded and leaves out as it was.
    void linkOutput(ISink* sink) {
        output = sink;
        if (sink != nullptr) {
            IStream* const stream = sink->getWritable();
            out = stream != nullptr ? dynamic_cast<Downstream*>(stream) : nullptr;
        }
    }
};

template <typename Face, typename Upstream>
class ConverterInput : public virtual OneToOne, public Face {
public:
    // The half's own face, linked or not.
    IStream* getReadable() override { return static_cast<Face*>(this); }

    // A null source, which the wiring never passes, is recorded and leaves in as it was.
    ISink* connectInput(ISource* source) override {
        input = source;
        if (source != nullptr) {
            IStream* const stream = source->getReadable();
            in = stream != nullptr ? dynamic_cast<Upstream*>(stream) : nullptr;
        }
        return static_cast<ISink*>(this);
    }
    void disconnectInput() override {
        requestInput = nullptr;
        input = nullptr;
        in = nullptr;
    }

    // The upstream stream, or null. Not owned.
    Upstream* in = nullptr;

protected:
    ConverterInput() = default;
    ~ConverterInput() override = default;
};

// A push half's write: without out nothing is converted; the temporary of B goes downstream with
// the caller's time object itself, when the family has one.
template <typename A, typename B, typename Downstream, typename... Time>
void WriteConverted(Downstream* out, const A& value, const Time&... time) {
    if (out == nullptr) {
        return;
    }
    B converted{};
    ValueConversion<A, B>::apply(value, converted);
    out->write(converted, time...);
}

// A pull half's read: without in the answer is false and value untouched. The upstream fills a
// temporary of A (and the caller's time object itself); value is written only after a true
// answer, by the last step of the rule.
template <typename A, typename B, typename Upstream, typename... Time>
bool ReadConverted(Upstream* in, B& value, Time&... time) {
    if (in == nullptr) {
        return false;
    }
    A upstream{};
    const bool got = in->read(upstream, time...);
    if (got) {
        ValueConversion<A, B>::apply(upstream, value);
    }
    return got;
}

} // namespace sig
} // namespace kestro
} // namespace zu
