// The merger and its inputs, for the four value types, untimed (W) and timed (TW). Made by the
// adapter factories for a sink's input type and timing; the timed kind stamps every value and
// break with the time it passes the merger, so a sink fed by several sources sees neither their
// time stamps nor their escapes.
//
// An input keeps no stream of its own: at every call it reads its merger's out, so relinking the
// merger's output takes effect for every input at once. A value passes with two pointer reads and
// one call, by reference and uncopied; a timed input adds one clock read. Writes from different
// inputs reach the sink in the order they arrive, repeats included.
//
// Threads: the message thread only; no locks. activate and deactivate walk the inputs while
// calling upstream, so nobody adds or releases an input from inside them.
#pragma once

#include "zu/kestro/sig/FanBranches.h"
#include "zu/kestro/sig/IManyToOne.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/StreamTypeOf.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/WiringNodeCount.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

class VarData;

namespace zu {
namespace kestro {
namespace sig {

template <typename T>
class ManySinkW;
template <typename T>
class ManySinkTW;

template <typename T>
struct FanStream<ManySinkW<T>> {
    using type = IWritable<T>;
};
template <typename T>
struct FanStream<ManySinkTW<T>> {
    using type = ITimeWritable<T>;
};

// The merger body over its input class Sink. It also holds out, the downstream sink's stream of
// the inputs' kind, so that an input reaches it through its merger pointer alone.
template <typename Sink>
class ManyToOne : public IManyToOne {
public:
    using Stream = typename FanStream<Sink>::type;

    ManyToOne(const ManyToOne&) = delete;
    ManyToOne& operator=(const ManyToOne&) = delete;

    // A merger has no input side and offers no full link downstream.
    ISink* connectInput(ISource*) override { return nullptr; }
    ISink* connectRequestInput(IRequestSource*) override { return nullptr; }
    ISink* getSink() override { return nullptr; }
    ISource* connectOutput(ISink*) override { return nullptr; }
    ISource* getSource() override { return nullptr; }
    // Takes sink's stream of the inputs' kind; a sink without one, or null, leaves out null and
    // every value through the merger is dropped.
    IRequestSource* connectRequestOutput(ISink* sink) override {
        out = WritableOf<Stream>(sink);
        output = sink;
        return this;
    }
    IRequestSource* getRequestSource() override { return this; }
    void disconnectInput() override {}
    void disconnectOutput() override {
        out = nullptr;
        output = nullptr;
    }
    // Every input must have been released before.
    void release() override { delete this; }

    IDataItem* addInput() override {
        Sink* const input = new Sink(this);
        inputs.append(input);
        return input;
    }
    void removeInput(IDataItem* item) override { inputs.remove(item); }
    zu::vor::Vector<IDataItem*> getInputs() override { return inputs.items(); }

    // Passed on to every linked input's upstream, in list order, each time: the merger keeps no
    // activity state. An exception ends the walk.
    void activate() override {
        for (std::uint32_t i = 0; i < inputs.size(); ++i) {
            if (IRequestSource* const upstream = inputs[i]->requestInput) {
                upstream->activate();
            }
        }
    }
    void deactivate() override {
        for (std::uint32_t i = 0; i < inputs.size(); ++i) {
            if (IRequestSource* const upstream = inputs[i]->requestInput) {
                upstream->deactivate();
            }
        }
    }
    // Escapes from the sink reach no source.
    void escape(IRequestSource::EscapeCommand, const VarData&) override {}

    // What the inputs forward to; null while there is none.
    Stream* downstream() const noexcept { return out; }

protected:
    // Output type T, flags output (and timed output for the timed kind).
    ManyToOne(StreamDataType type, StreamFlags flags) noexcept {
        owner = this;
        streamInfo.outputType = type;
        streamInfo.flags = flags;
        CountWiringNodeMade();
    }
    // Frees the list's storage only; the inputs are gone already.
    ~ManyToOne() override { CountWiringNodeGone(); }

private:
    FanBranches<Sink> inputs;
    Stream* out = nullptr;
};

// The input body; Owner is the merger body that made it.
template <typename Owner>
class ManySink : public IManySink {
public:
    ManySink(const ManySink&) = delete;
    ManySink& operator=(const ManySink&) = delete;

    // An input takes only a request link, and has no output of its own.
    ISink* connectInput(ISource*) override { return nullptr; }
    ISink* connectRequestInput(IRequestSource* requestSource) override {
        requestInput = requestSource;
        return this;
    }
    ISink* getSink() override { return this; }
    ISource* connectOutput(ISink*) override { return nullptr; }
    ISource* getSource() override { return nullptr; }
    IRequestSource* connectRequestOutput(ISink*) override { return nullptr; }
    IRequestSource* getRequestSource() override { return nullptr; }
    void disconnectInput() override { requestInput = nullptr; }
    void disconnectOutput() override {}
    // Leaves the merger's list, then ends the input.
    void release() override {
        merger->removeInput(this);
        delete this;
    }

    IDataItem* getOutput() override { return merger; }

    // Time groups do not pass a merger.
    void onTimeGroupChange(ITimeGroup*) override {}

protected:
    // Input type T, flags input (and timed input for the timed kind).
    ManySink(Owner* merger_, StreamDataType type, StreamFlags flags) noexcept : merger(merger_) {
        owner = this;
        streamInfo.inputType = type;
        streamInfo.flags = flags;
        CountWiringNodeMade();
    }
    // Leaves the list alone: an input ends through release().
    ~ManySink() override { CountWiringNodeGone(); }

    Owner* const merger; // the merger that made this input; not owned, never null
};

template <typename T>
class ManySinkW final : public ManySink<ManyToOne<ManySinkW<T>>>, public IWritable<T> {
public:
    IStream* getWritable() override { return static_cast<IWritable<T>*>(this); }

    void write(const T& value) override {
        if (IWritable<T>* const out = this->merger->downstream()) {
            out->write(value);
        }
    }
    void writeBreak() override {
        if (IWritable<T>* const out = this->merger->downstream()) {
            out->writeBreak();
        }
    }
    // Escapes stop at the merger.
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&) override {}

private:
    friend class ManyToOne<ManySinkW<T>>;
    explicit ManySinkW(ManyToOne<ManySinkW<T>>* merger_) noexcept
        : ManySink<ManyToOne<ManySinkW<T>>>(merger_, StreamTypeOf<T>::value, k_FlagInput) {}
    ~ManySinkW() override = default;
};

// Forwards with the time of the call in place of the time stamp it was given.
template <typename T>
class ManySinkTW final : public ManySink<ManyToOne<ManySinkTW<T>>>, public ITimeWritable<T> {
public:
    IStream* getWritable() override { return static_cast<ITimeWritable<T>*>(this); }

    void write(const T& value, const zu::vor::AbsTime&) override {
        if (ITimeWritable<T>* const out = this->merger->downstream()) {
            out->write(value, timer::now());
        }
    }
    void writeBreak(const zu::vor::AbsTime&) override {
        if (ITimeWritable<T>* const out = this->merger->downstream()) {
            out->writeBreak(timer::now());
        }
    }
    // Escapes stop at the merger.
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&, const zu::vor::AbsTime&) override {}

private:
    friend class ManyToOne<ManySinkTW<T>>;
    explicit ManySinkTW(ManyToOne<ManySinkTW<T>>* merger_) noexcept
        : ManySink<ManyToOne<ManySinkTW<T>>>(merger_, StreamTypeOf<T>::value,
                                             k_FlagInput | k_FlagTimedInput) {}
    ~ManySinkTW() override = default;
};

// The untimed merger: asks its sink for IWritable<T>.
template <typename T>
class MergerW final : public ManyToOne<ManySinkW<T>> {
public:
    MergerW() noexcept : ManyToOne<ManySinkW<T>>(StreamTypeOf<T>::value, k_FlagOutput) {}

private:
    ~MergerW() override = default;
};

// The timed merger: asks its sink for ITimeWritable<T>.
template <typename T>
class MergerTW final : public ManyToOne<ManySinkTW<T>> {
public:
    MergerTW() noexcept
        : ManyToOne<ManySinkTW<T>>(StreamTypeOf<T>::value, k_FlagOutput | k_FlagTimedOutput) {}

private:
    ~MergerTW() override = default;
};

#define ZU_KESTRO_MERGERS_EXTERN(T)                                                                          \
    extern template class ManyToOne<ManySinkW<T>>;                                                           \
    extern template class ManyToOne<ManySinkTW<T>>;                                                          \
    extern template class ManySink<ManyToOne<ManySinkW<T>>>;                                                 \
    extern template class ManySink<ManyToOne<ManySinkTW<T>>>;                                                \
    extern template class ManySinkW<T>;                                                                      \
    extern template class ManySinkTW<T>;                                                                     \
    extern template class MergerW<T>;                                                                        \
    extern template class MergerTW<T>;
ZU_KESTRO_MERGERS_EXTERN(::VarData)
ZU_KESTRO_MERGERS_EXTERN(double)
ZU_KESTRO_MERGERS_EXTERN(bool)
ZU_KESTRO_MERGERS_EXTERN(zu::vor::NarrowString)
#undef ZU_KESTRO_MERGERS_EXTERN

} // namespace sig
} // namespace kestro
} // namespace zu
