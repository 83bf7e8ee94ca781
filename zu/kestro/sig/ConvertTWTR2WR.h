// The timed-to-untimed converter: joins a time-stamped source of A to an untimed sink of B, A and
// B being equal or one of them VarData. Values are converted by the rule of their pair
// (ValueConversion.h; the four pairs of one type are copied). The stream downstream carries no
// time, so the converter publishes it on a time group of its own: a write, break or escape goes
// downstream between begin(t) and end() with the time that came with it; a read that the upstream
// answered fills the reader's object first and then announces the value's time as begin(t), end()
// before it returns. An untimed-to-timed converter further down follows the group and stamps the
// values again with that time.
//
// getTimeGroup answers that group, whatever the links are, through every face; never the
// upstream's. onTimeGroupChange passes the upstream's announcement on unchanged (OneToOne): the
// converter neither follows the upstream's group nor announces its own.
//
// ConvertTW2W is the push half, ConvertTR2R the pull half; they share the node (OneToOne) and the
// group (TimeGroup) as virtual bases. Only the combined ConvertTWTR2WR is built. Its record
// carries flags 7 (input, output, time-stamped input).
//
// Nothing is caught. A conversion that throws does so before the batch opens; a subscriber or a
// downstream call that throws leaves the batch open at its time until the next publication on
// the group completes. Batches are not counted: a read nested inside a downstream write opens and
// closes one of its own, which closes the write's batch too. Destruction tells each subscriber
// freeingGroup (TimeGroup) after both halves are torn down, and calls no neighbour.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/ConverterFrame.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/ValueConversion.h"
#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {
namespace sig {

constexpr StreamFlags k_TimedToUntimedConverterFlags = k_FlagInput | k_FlagOutput | k_FlagTimedInput;

template <typename A, typename B>
class ConvertTW2W : public ConverterOutput<ITimeWritable<A>, IWritable<B>>, public virtual TimeGroup {
public:
    ConvertTW2W() { this->streamInfo.flags = k_TimedToUntimedConverterFlags; }

    // Converted first: a conversion that throws opens no batch.
    void write(const A& value, const zu::vor::AbsTime& time) override {
        if (this->out == nullptr) {
            return;
        }
        B converted{};
        ValueConversion<A, B>::apply(value, converted);
        TimeGroup::begin(time);
        this->out->write(converted);
        TimeGroup::end();
    }
    void writeBreak(const zu::vor::AbsTime& time) override {
        if (this->out == nullptr) {
            return;
        }
        TimeGroup::begin(time);
        this->out->writeBreak();
        TimeGroup::end();
    }
    // The payload is the caller's object itself, whatever the pair.
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override {
        if (this->out == nullptr) {
            return;
        }
        TimeGroup::begin(time);
        this->out->writeEscape(command, payload);
        TimeGroup::end();
    }

    ITimeGroup* getTimeGroup() override { return static_cast<TimeGroup*>(this); }

protected:
    ~ConvertTW2W() override = default;
};

template <typename A, typename B>
class ConvertTR2R : public ConverterInput<IReadable<B>, ITimeReadable<A>>, public virtual TimeGroup {
public:
    ConvertTR2R() { this->streamInfo.flags = k_TimedToUntimedConverterFlags; }

    // The reader's object is filled before any subscriber hears the time, and the batch is
    // closed before the answer. An upstream that answers true without a time announces the
    // earliest time.
    bool read(B& value) override {
        zu::vor::AbsTime time = zu::vor::AbsTime::min;
        if (!ReadConverted<A, B>(this->in, value, time)) {
            return false;
        }
        announce(time);
        return true;
    }
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload) override {
        if (this->in == nullptr) {
            return false;
        }
        zu::vor::AbsTime time = zu::vor::AbsTime::min;
        if (!this->in->readEscape(command, payload, time)) {
            return false;
        }
        announce(time);
        return true;
    }

    ITimeGroup* getTimeGroup() override { return static_cast<TimeGroup*>(this); }

protected:
    ~ConvertTR2R() override = default;

private:
    void announce(const zu::vor::AbsTime& time) {
        TimeGroup::begin(time);
        TimeGroup::end();
    }
};

template <typename A, typename B>
class ConvertTWTR2WR : public ConvertTW2W<A, B>, public ConvertTR2R<A, B> {
public:
    ConvertTWTR2WR() { this->streamInfo.flags = k_TimedToUntimedConverterFlags; }
    ~ConvertTWTR2WR() override = default;

    // The one group both halves publish on.
    ITimeGroup* getTimeGroup() override { return static_cast<TimeGroup*>(this); }
};

// The ten pairs are made once, in ConvertTWTR2WR.cpp.
extern template class ConvertTWTR2WR<bool, VarData>;
extern template class ConvertTWTR2WR<double, VarData>;
extern template class ConvertTWTR2WR<zu::vor::NarrowString, VarData>;
extern template class ConvertTWTR2WR<VarData, bool>;
extern template class ConvertTWTR2WR<VarData, double>;
extern template class ConvertTWTR2WR<VarData, zu::vor::NarrowString>;
extern template class ConvertTWTR2WR<bool, bool>;
extern template class ConvertTWTR2WR<double, double>;
extern template class ConvertTWTR2WR<zu::vor::NarrowString, zu::vor::NarrowString>;
extern template class ConvertTWTR2WR<VarData, VarData>;

} // namespace sig
} // namespace kestro
} // namespace zu
