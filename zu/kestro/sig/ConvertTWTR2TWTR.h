// The time-stamped converter: joins a time-stamped source of A to a time-stamped sink of B, one of
// the two being VarData. Values are converted by the rule of their pair (ValueConversion.h); the
// time stamp is never read, copied or replaced: the caller's time object itself is handed on,
// downstream with a write, break or escape, and upstream into a read, which writes its stamp
// straight into the reader's time (also when it answers false). Otherwise as the untimed
// converter (ConvertWR2WR.h).
//
// ConvertTW2TW is the push half, ConvertTR2TR the pull half; only the combined ConvertTWTR2TWTR
// is built. Its record carries flags 15 (input, output, both time-stamped).
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/ConverterFrame.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/ValueConversion.h"
#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {
namespace sig {

constexpr StreamFlags k_TimedConverterFlags =
    k_FlagInput | k_FlagOutput | k_FlagTimedInput | k_FlagTimedOutput;

template <typename A, typename B>
class ConvertTW2TW : public ConverterOutput<ITimeWritable<A>, ITimeWritable<B>> {
public:
    ConvertTW2TW() { this->streamInfo.flags = k_TimedConverterFlags; }

    void write(const A& value, const zu::vor::AbsTime& time) override {
        WriteConverted<A, B>(this->out, value, time);
    }
    void writeBreak(const zu::vor::AbsTime& time) override {
        if (this->out != nullptr) {
            this->out->writeBreak(time);
        }
    }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override {
        if (this->out != nullptr) {
            this->out->writeEscape(command, payload, time);
        }
    }

protected:
    ~ConvertTW2TW() override = default;
};

template <typename A, typename B>
class ConvertTR2TR : public ConverterInput<ITimeReadable<B>, ITimeReadable<A>> {
public:
    ConvertTR2TR() { this->streamInfo.flags = k_TimedConverterFlags; }

    bool read(B& value, zu::vor::AbsTime& time) override {
        return ReadConverted<A, B>(this->in, value, time);
    }
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload,
                    zu::vor::AbsTime& time) override {
        return this->in != nullptr && this->in->readEscape(command, payload, time);
    }

protected:
    ~ConvertTR2TR() override = default;
};

template <typename A, typename B>
class ConvertTWTR2TWTR : public ConvertTW2TW<A, B>, public ConvertTR2TR<A, B> {
public:
    ConvertTWTR2TWTR() { this->streamInfo.flags = k_TimedConverterFlags; }
    ~ConvertTWTR2TWTR() override = default;
};

// The six pairs are made once, in ConvertTWTR2TWTR.cpp.
extern template class ConvertTWTR2TWTR<bool, VarData>;
extern template class ConvertTWTR2TWTR<double, VarData>;
extern template class ConvertTWTR2TWTR<zu::vor::NarrowString, VarData>;
extern template class ConvertTWTR2TWTR<VarData, bool>;
extern template class ConvertTWTR2TWTR<VarData, double>;
extern template class ConvertTWTR2TWTR<VarData, zu::vor::NarrowString>;

} // namespace sig
} // namespace kestro
} // namespace zu
