// The splitter and its outputs, for the four value types, untimed (W) and timed (TW). Made by the
// adapter factories for a source's output type and timing. Values, breaks and escapes keep their
// value type and time stamp on the way through: a timed splitter reads no clock.
//
// A pushed value costs one walk of an array beside the outputs that holds, per output, the stream
// it is served through (null while it is inactive or its sink has no stream of the splitter's
// kind): one test and one call per output, without allocation, copy or type test. Each sink's
// typed stream is looked up once, when the output is linked, and the array is brought up to date
// whenever an output is linked, unlinked, activated, deactivated or removed. Outputs are served in
// the order they were added, the next one only after the call to the current one has returned.
//
// Activation: the splitter counts its source as activated from the start and calls it only when
// a rescan, which only an output's activate() or deactivate() runs, finds the outputs disagreeing
// with that: one activate() however many outputs become active, one deactivate() when the last
// active one goes inactive.
//
// Threads: the message thread only; no locks. write, writeBreak, writeEscape and
// onTimeGroupChange walk the outputs while calling downstream, so nobody adds or releases an
// output from inside them; a sink may link, activate or deactivate its output from there, since
// that rewrites entries in place and a rescan only reads the list.
#pragma once

#include "zu/kestro/sig/FanBranches.h"
#include "zu/kestro/sig/IOneToMany.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/kestro/sig/StreamTypeOf.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/WiringNodeCount.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

class VarData;

namespace zu {
namespace kestro {
namespace sig {

template <typename T>
class ManySourceW;
template <typename T>
class ManySourceTW;
template <typename Owner>
class ManySource;

template <typename T>
struct FanStream<ManySourceW<T>> {
    using type = IWritable<T>;
};
template <typename T>
struct FanStream<ManySourceTW<T>> {
    using type = ITimeWritable<T>;
};

// The splitter body over its output class Out.
template <typename Out>
class OneToMany : public IOneToMany {
public:
    using Stream = typename FanStream<Out>::type;

    OneToMany(const OneToMany&) = delete;
    OneToMany& operator=(const OneToMany&) = delete;

    // Only a full link from the source; nothing downstream of its own: its outputs offer that.
    ISink* connectInput(ISource* source) override {
        input = source;
        return this;
    }
    ISink* connectRequestInput(IRequestSource*) override { return nullptr; }
    ISink* getSink() override { return this; }
    ISource* connectOutput(ISink*) override { return nullptr; }
    ISource* getSource() override { return nullptr; }
    IRequestSource* connectRequestOutput(ISink*) override { return nullptr; }
    IRequestSource* getRequestSource() override { return nullptr; }
    // The outputs and the source's activation record stay as they are.
    void disconnectInput() override { input = nullptr; }
    void disconnectOutput() override {}
    // Every output must have been released before.
    void release() override { delete this; }

    ITimeGroup* getTimeGroupFromSource() override {
        return input != nullptr ? input->getTimeGroup() : nullptr;
    }
    IStream* getReadableStreamFromSource() override {
        return input != nullptr ? input->getReadable() : nullptr;
    }
    IDataItem* addOutput() override {
        // Room first, so that once the output is listed its entry cannot fail.
        if (served.size() == served.capacity()) {
            served.reserve(zu::vor::vector::GrownCapacity(served.capacity()));
        }
        Out* const branch = new Out(this);
        outputs.append(branch);
        served.push_back(nullptr); // a new output has no sink yet
        return branch;
    }
    zu::vor::Vector<IDataItem*> getOutputs() override { return outputs.items(); }
    void removeOutput(IDataItem* item) override {
        if (outputs.remove(item)) {
            served.pop_back();
            refresh();
        }
    }
    // Without a source there is nobody to tell, and nothing changes.
    void rescanActive() override {
        if (input == nullptr) {
            return;
        }
        bool any = false;
        for (std::uint32_t i = 0; i < outputs.size() && !any; ++i) {
            any = outputs[i]->isActive;
        }
        if (any == inputActive) {
            return;
        }
        inputActive = any;
        if (any) {
            input->activate();
        } else {
            input->deactivate();
        }
    }
    void escapeToSource(IRequestSource::EscapeCommand command, const VarData& payload) override {
        if (input != nullptr) {
            input->escape(command, payload);
        }
    }

    // To every output, active or not, in list order; an exception ends the walk.
    void onTimeGroupChange(ITimeGroup* group) override {
        for (std::uint32_t i = 0; i < outputs.size(); ++i) {
            outputs[i]->onTimeGroupChangeToSink(group);
        }
    }

protected:
    // Input type T, flags input (and timed input for the timed kind).
    OneToMany(StreamDataType type, StreamFlags flags) noexcept {
        owner = this;
        streamInfo.inputType = type;
        streamInfo.flags = flags;
        CountWiringNodeMade();
    }
    // Frees the list's storage only; the outputs are gone already.
    ~OneToMany() override { CountWiringNodeGone(); }

    // Runs push(stream) for the stream of every active output that has one, in list order. Each
    // entry is read when its turn comes, so an output that a sink deactivates from inside a call
    // is passed over from then on; the size is read again at every step (see FanBranches).
    template <typename Push>
    void serve(const Push& push) const {
        for (std::uint32_t i = 0; i < served.size(); ++i) {
            if (Stream* const stream = served[i]) {
                push(*stream);
            }
        }
    }

private:
    friend class ManySource<OneToMany>;

    // Rewrites every entry of served from its output; the length stays.
    void refresh() noexcept {
        for (std::uint32_t i = 0; i < outputs.size(); ++i) {
            const Out* const branch = outputs[i];
            served[i] = branch->isActive ? branch->out : nullptr;
        }
    }

    FanBranches<Out> outputs;
    zu::vor::Vector<Stream*> served; // per output, in list order: what it is served through, or null
    bool inputActive = true;         // the source counts as activated
};

// The output body; Owner is the splitter body that made it.
template <typename Owner>
class ManySource : public IManySource {
public:
    using Stream = typename Owner::Stream;

    ManySource(const ManySource&) = delete;
    ManySource& operator=(const ManySource&) = delete;

    // An output is fed by its splitter only.
    ISink* connectInput(ISource*) override { return nullptr; }
    ISink* connectRequestInput(IRequestSource*) override { return nullptr; }
    ISink* getSink() override { return nullptr; }
    // Takes sink's stream of the splitter's kind; a sink without one, or null, leaves out null, and
    // the sink gets no values but still counts for activation and hears of time groups.
    ISource* connectOutput(ISink* sink) override {
        out = WritableOf<Stream>(sink);
        output = sink;
        splitter->refresh();
        return this;
    }
    ISource* getSource() override { return this; }
    // A sink on a request link receives the pushed values too.
    IRequestSource* connectRequestOutput(ISink* sink) override { return connectOutput(sink); }
    IRequestSource* getRequestSource() override { return this; }
    void disconnectInput() override {}
    void disconnectOutput() override {
        out = nullptr;
        output = nullptr;
        splitter->refresh();
    }
    // Leaves the splitter's list without a rescan, then ends the output.
    void release() override {
        splitter->removeOutput(this);
        delete this;
    }

    void onTimeGroupChangeToSink(ITimeGroup* group) override {
        if (output != nullptr) {
            output->onTimeGroupChange(group);
        }
    }
    bool active() const override { return isActive; }
    IDataItem* getInput() override { return splitter; }

    // The sink reads the source and its time group directly, through the splitter.
    IStream* getReadable() override { return splitter->getReadableStreamFromSource(); }
    ITimeGroup* getTimeGroup() override { return splitter->getTimeGroupFromSource(); }
    void activate() override {
        isActive = true;
        splitter->refresh();
        splitter->rescanActive();
    }
    void deactivate() override {
        isActive = false;
        splitter->refresh();
        splitter->rescanActive();
    }
    // From every output, active or not, unchanged.
    void escape(IRequestSource::EscapeCommand command, const VarData& payload) override {
        splitter->escapeToSource(command, payload);
    }

protected:
    // Output type T, flags output (and timed output for the timed kind); active, unlinked.
    ManySource(Owner* splitter_, StreamDataType type, StreamFlags flags) noexcept : splitter(splitter_) {
        owner = this;
        streamInfo.outputType = type;
        streamInfo.flags = flags;
        CountWiringNodeMade();
    }
    // Leaves the list alone: an output ends through release().
    ~ManySource() override { CountWiringNodeGone(); }

private:
    friend Owner; // the splitter reads out and isActive

    Owner* const splitter; // the splitter that made this output; not owned, never null
    Stream* out = nullptr; // the linked sink's stream of the splitter's kind, or null
    bool isActive = true;
};

template <typename T>
class ManySourceW final : public ManySource<OneToMany<ManySourceW<T>>> {
private:
    friend class OneToMany<ManySourceW<T>>;
    explicit ManySourceW(OneToMany<ManySourceW<T>>* splitter_) noexcept
        : ManySource<OneToMany<ManySourceW<T>>>(splitter_, StreamTypeOf<T>::value, k_FlagOutput) {}
    ~ManySourceW() override = default;
};

template <typename T>
class ManySourceTW final : public ManySource<OneToMany<ManySourceTW<T>>> {
private:
    friend class OneToMany<ManySourceTW<T>>;
    explicit ManySourceTW(OneToMany<ManySourceTW<T>>* splitter_) noexcept
        : ManySource<OneToMany<ManySourceTW<T>>>(splitter_, StreamTypeOf<T>::value,
                                                 k_FlagOutput | k_FlagTimedOutput) {}
    ~ManySourceTW() override = default;
};

// The untimed splitter: its source pushes into its IWritable<T>.
template <typename T>
class SplitterW final : public OneToMany<ManySourceW<T>>, public IWritable<T> {
public:
    SplitterW() noexcept : OneToMany<ManySourceW<T>>(StreamTypeOf<T>::value, k_FlagInput) {}

    IStream* getWritable() override { return static_cast<IWritable<T>*>(this); }

    void write(const T& value) override {
        this->serve([&value](IWritable<T>& out) { out.write(value); });
    }
    void writeBreak() override {
        this->serve([](IWritable<T>& out) { out.writeBreak(); });
    }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload) override {
        this->serve([command, &payload](IWritable<T>& out) { out.writeEscape(command, payload); });
    }

private:
    ~SplitterW() override = default;
};

// The timed splitter: hands every output the time stamp it received.
template <typename T>
class SplitterTW final : public OneToMany<ManySourceTW<T>>, public ITimeWritable<T> {
public:
    SplitterTW() noexcept
        : OneToMany<ManySourceTW<T>>(StreamTypeOf<T>::value, k_FlagInput | k_FlagTimedInput) {}

    IStream* getWritable() override { return static_cast<ITimeWritable<T>*>(this); }

    void write(const T& value, const zu::vor::AbsTime& time) override {
        this->serve([&value, &time](ITimeWritable<T>& out) { out.write(value, time); });
    }
    void writeBreak(const zu::vor::AbsTime& time) override {
        this->serve([&time](ITimeWritable<T>& out) { out.writeBreak(time); });
    }
    void writeEscape(StreamBaseType::EscapeCommand command, const VarData& payload,
                     const zu::vor::AbsTime& time) override {
        this->serve(
            [command, &payload, &time](ITimeWritable<T>& out) { out.writeEscape(command, payload, time); });
    }

private:
    ~SplitterTW() override = default;
};

#define ZU_KESTRO_SPLITTERS_EXTERN(T)                                                                        \
    extern template class OneToMany<ManySourceW<T>>;                                                         \
    extern template class OneToMany<ManySourceTW<T>>;                                                        \
    extern template class ManySource<OneToMany<ManySourceW<T>>>;                                             \
    extern template class ManySource<OneToMany<ManySourceTW<T>>>;                                            \
    extern template class ManySourceW<T>;                                                                    \
    extern template class ManySourceTW<T>;                                                                   \
    extern template class SplitterW<T>;                                                                      \
    extern template class SplitterTW<T>;
ZU_KESTRO_SPLITTERS_EXTERN(::VarData)
ZU_KESTRO_SPLITTERS_EXTERN(double)
ZU_KESTRO_SPLITTERS_EXTERN(bool)
ZU_KESTRO_SPLITTERS_EXTERN(zu::vor::NarrowString)
#undef ZU_KESTRO_SPLITTERS_EXTERN

} // namespace sig
} // namespace kestro
} // namespace zu
