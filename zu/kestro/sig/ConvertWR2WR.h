// The untimed converter: joins an untimed source of A to an untimed sink of B, one of the two
// being VarData, and converts every value written into it or read through it by the rule of its
// pair (ValueConversion.h). Breaks and escapes pass as they are; an escape's payload is never
// converted. For time groups it is transparent: getTimeGroup goes upstream, onTimeGroupChange
// downstream (OneToOne).
//
// ConvertW2W is the push half, ConvertR2R the pull half; only the combined ConvertWR2WR is built.
// Its record carries flags 3 (input, output); the factory writes the codes of A and B.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/ConverterFrame.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/ValueConversion.h"

namespace zu {
namespace kestro {
namespace sig {

constexpr StreamFlags k_UntimedConverterFlags = k_FlagInput | k_FlagOutput;

template <typename A, typename B>
class ConvertW2W : public ConverterOutput<IWritable<A>, IWritable<B>> {
public:
    ConvertW2W() { this->streamInfo.flags = k_UntimedConverterFlags; }

    void write(const A& value) override { WriteConverted<A, B>(this->out, value); }
    void writeBreak() override {
        if (this->out != nullptr) {
            this->out->writeBreak();
        }
    }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override {
        if (this->out != nullptr) {
            this->out->writeEscape(command, payload);
        }
    }

protected:
    ~ConvertW2W() override = default;
};

template <typename A, typename B>
class ConvertR2R : public ConverterInput<IReadable<B>, IReadable<A>> {
public:
    ConvertR2R() { this->streamInfo.flags = k_UntimedConverterFlags; }

    bool read(B& value) override { return ReadConverted<A, B>(this->in, value); }
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload) override {
        return this->in != nullptr && this->in->readEscape(command, payload);
    }

protected:
    ~ConvertR2R() override = default;
};

template <typename A, typename B>
class ConvertWR2WR : public ConvertW2W<A, B>, public ConvertR2R<A, B> {
public:
    ConvertWR2WR() { this->streamInfo.flags = k_UntimedConverterFlags; }
    ~ConvertWR2WR() override = default;
};

// The six pairs are made once, in ConvertWR2WR.cpp.
extern template class ConvertWR2WR<bool, VarData>;
extern template class ConvertWR2WR<double, VarData>;
extern template class ConvertWR2WR<zu::vor::NarrowString, VarData>;
extern template class ConvertWR2WR<VarData, bool>;
extern template class ConvertWR2WR<VarData, double>;
extern template class ConvertWR2WR<VarData, zu::vor::NarrowString>;

} // namespace sig
} // namespace kestro
} // namespace zu
