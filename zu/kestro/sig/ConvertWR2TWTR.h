// The untimed-to-timed converter: joins an untimed source of A to a time-stamped sink of B and
// gives the values their time back. Values are converted by the rule of their pair
// (ValueConversion.h; the four pairs of one type are copied); the stamp of every value, break and
// escape that passes is the time of the last batch of the upstream's time group, while the
// converter follows that group and has seen it open a batch, else the clock, read at that moment
// (SubscribeTimeGroup). The converter computes nothing with times.
//
// ConvertW2TW is the push half, ConvertR2TR the pull half; they share the node (OneToOne) and one
// subscription (SubscribeTimeGroup) as virtual bases. Only the combined ConvertWR2TWTR is built;
// its connectInput, disconnectInput and onTimeGroupChange are the pull half's, so linking follows
// the upstream's group once for both halves. A time-group change is taken, not passed on: the
// converter's downstream is timed and needs no group. getTimeGroup still answers the upstream's.
// A request hop upstream gives no in and no subscription: reads answer false, stamps are the
// clock's. Its record carries flags 11 (input, output, time-stamped output).
//
// Destruction calls one thing: the subscription's unsubscribe from a group still followed, after
// both halves are torn down and before the node.
//
// Threads: the message thread only; no locks.
#pragma once

#include "zu/kestro/sig/ConverterFrame.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/SubscribeTimeGroup.h"
#include "zu/kestro/sig/ValueConversion.h"
#include "zu/vor/AbsTime.h"

namespace zu {
namespace kestro {
namespace sig {

constexpr StreamFlags k_UntimedToTimedConverterFlags = k_FlagInput | k_FlagOutput | k_FlagTimedOutput;

template <typename A, typename B>
class ConvertW2TW : public ConverterOutput<IWritable<A>, ITimeWritable<B>>,
                    public virtual SubscribeTimeGroup {
public:
    ConvertW2TW() { this->streamInfo.flags = k_UntimedToTimedConverterFlags; }

    // Converted first, then stamped: a conversion that throws reads no clock.
    void write(const A& value) override {
        if (this->out == nullptr) {
            return;
        }
        B converted{};
        ValueConversion<A, B>::apply(value, converted);
        this->out->write(converted, stamp());
    }
    void writeBreak() override {
        if (this->out != nullptr) {
            this->out->writeBreak(stamp());
        }
    }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override {
        if (this->out != nullptr) {
            this->out->writeEscape(command, payload, stamp());
        }
    }

    // The push half's own input steps; in the combined converter the pull half's serve both.
    // A null source is recorded and keeps the subscription.
    ISink* connectInput(ISource* source) override {
        this->input = source;
        if (source != nullptr) {
            switchGroup(source->getTimeGroup());
        }
        return static_cast<ISink*>(this);
    }
    void disconnectInput() override {
        this->requestInput = nullptr;
        this->input = nullptr;
        dropGroup();
    }
    void onTimeGroupChange(ITimeGroup* next) override { switchGroup(next); }

protected:
    ~ConvertW2TW() override = default;
};

template <typename A, typename B>
class ConvertR2TR : public ConverterInput<ITimeReadable<B>, IReadable<A>>, public virtual SubscribeTimeGroup {
public:
    ConvertR2TR() { this->streamInfo.flags = k_UntimedToTimedConverterFlags; }

    // The value first, then the stamp, and both only after the upstream answered true.
    bool read(B& value, zu::vor::AbsTime& time) override {
        if (!ReadConverted<A, B>(this->in, value)) {
            return false;
        }
        time = stamp();
        return true;
    }
    bool readEscape(StreamBaseType::EscapeCommand command, VarData& payload,
                    zu::vor::AbsTime& time) override {
        if (this->in == nullptr || !this->in->readEscape(command, payload)) {
            return false;
        }
        time = stamp();
        return true;
    }

    // Finds in, then asks the source for its group before leaving the old one. A null source is
    // recorded and keeps in and the subscription.
    ISink* connectInput(ISource* source) override {
        ISink* const sinkFace = ConverterInput<ITimeReadable<B>, IReadable<A>>::connectInput(source);
        if (source != nullptr) {
            switchGroup(source->getTimeGroup());
        }
        return sinkFace;
    }
    void disconnectInput() override {
        ConverterInput<ITimeReadable<B>, IReadable<A>>::disconnectInput();
        dropGroup();
    }
    void onTimeGroupChange(ITimeGroup* next) override { switchGroup(next); }

protected:
    ~ConvertR2TR() override = default;
};

template <typename A, typename B>
class ConvertWR2TWTR : public ConvertW2TW<A, B>, public ConvertR2TR<A, B> {
public:
    ConvertWR2TWTR() { this->streamInfo.flags = k_UntimedToTimedConverterFlags; }
    ~ConvertWR2TWTR() override = default;

    ISink* connectInput(ISource* source) override { return ConvertR2TR<A, B>::connectInput(source); }
    void disconnectInput() override { ConvertR2TR<A, B>::disconnectInput(); }
    void onTimeGroupChange(ITimeGroup* next) override { ConvertR2TR<A, B>::onTimeGroupChange(next); }
};

// The ten pairs are made once, in ConvertWR2TWTR.cpp.
extern template class ConvertWR2TWTR<bool, VarData>;
extern template class ConvertWR2TWTR<double, VarData>;
extern template class ConvertWR2TWTR<zu::vor::NarrowString, VarData>;
extern template class ConvertWR2TWTR<VarData, bool>;
extern template class ConvertWR2TWTR<VarData, double>;
extern template class ConvertWR2TWTR<VarData, zu::vor::NarrowString>;
extern template class ConvertWR2TWTR<bool, bool>;
extern template class ConvertWR2TWTR<double, double>;
extern template class ConvertWR2TWTR<zu::vor::NarrowString, zu::vor::NarrowString>;
extern template class ConvertWR2TWTR<VarData, VarData>;

} // namespace sig
} // namespace kestro
} // namespace zu
