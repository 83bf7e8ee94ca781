// A tag's value road per source value, in one run: a double source tag with linear scaling,
// coercion and a hardware deadband that its values pass, connected up front through connect to a
// timed double source end point, feeding N = 1, 4 and 16 readers (through a splitter from two on),
// each a timed sink that discards what it gets. The source pushes values alternating between two
// raw values, so that every one is taken.
//
// The baseline does the same arithmetic by hand (fused multiply-add, coercion, deadband test,
// quality compose and compare, cache store) and calls the same sinks' streams in turn through
// their pointers. A bool tag (logical scaler, N = 1) and a variant tag of a double sub-kind
// (N = 1, 16) are there for information. The counter allocs/value counts operator new and the
// module allocator per value pushed; it must be 0 on the double and bool roads.
#include "EngineAllocations.h"

#include "tests/support/monads/FakeMonadHost.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IConnect.h"
#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/kestro/message/IProcessor.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/message/QueueFactory.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/StreamTypeOf.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/monads/tag/TagAttributeDictionary.h"
#include "zu/monads/tag/TagMonad.h"
#include "zu/security/ACL.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/WendoURL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace zu::kestro;
using zu::kestro::sig::ConnectionInfo;
using zu::monads::tag::TagMonad;
using zu::vor::AbsTime;
using zu::vor::WendoURL;

using benchsupport::EngineAllocations;

// The source: a data item whose record offers a timed output of T, pushing into the stream the
// next hop gives it.
template <typename T>
class Source : public IDataItem, public ISource {
public:
    Source() : record(this, sig::StreamTypeOf<T>::value, sig::k_FlagOutput | sig::k_FlagTimedOutput) {}
    ISink* connectInput(ISource*) override { return nullptr; }
    ISink* connectRequestInput(IRequestSource*) override { return nullptr; }
    ISink* getSink() override { return nullptr; }
    ISource* connectOutput(ISink* next) override {
        head = next != nullptr ? dynamic_cast<ITimeWritable<T>*>(next->getWritable()) : nullptr;
        return this;
    }
    ISource* getSource() override { return this; }
    IRequestSource* connectRequestOutput(ISink* next) override { return connectOutput(next); }
    IRequestSource* getRequestSource() override { return this; }
    void disconnectInput() override {}
    void disconnectOutput() override { head = nullptr; }
    void release() override {}
    void activate() override {}
    void deactivate() override {}
    void escape(IRequestSource::EscapeCommand, const VarData&) override {}
    IStream* getReadable() override { return nullptr; }
    ITimeGroup* getTimeGroup() override { return nullptr; }

    ConnectionInfo record;
    ITimeWritable<T>* head = nullptr;
};

// A reader: a data item whose record takes a timed input of T and whose stream discards values.
// Kept out of line so that every call into it is a real virtual call.
template <typename T>
class Reader : public IDataItem, public ISink, public ITimeWritable<T> {
public:
    Reader() : record(this, sig::StreamTypeOf<T>::value, sig::k_FlagInput | sig::k_FlagTimedInput) {}
    ISink* connectInput(ISource*) override { return this; }
    ISink* connectRequestInput(IRequestSource*) override { return this; }
    ISink* getSink() override { return this; }
    ISource* connectOutput(ISink*) override { return nullptr; }
    ISource* getSource() override { return nullptr; }
    IRequestSource* connectRequestOutput(ISink*) override { return nullptr; }
    IRequestSource* getRequestSource() override { return nullptr; }
    void disconnectInput() override {}
    void disconnectOutput() override {}
    void release() override {}
    IStream* getWritable() override { return static_cast<ITimeWritable<T>*>(this); }
    void onTimeGroupChange(ITimeGroup*) override {}
    __attribute__((noinline)) void write(const T&, const AbsTime&) override { ++values; }
    void writeBreak(const AbsTime&) override {}
    void writeEscape(StreamBaseType::EscapeCommand, const VarData&, const AbsTime&) override {}

    ConnectionInfo record;
    std::uint64_t values = 0;
};

// The tag's source connection: its reading side joined to the source through connect.
class SourceConnection : public IConnection {
public:
    SourceConnection(IDataItem* item, StreamDataType type, std::uint32_t flags, ConnectionInfo* source)
        : record(item, type, flags), slave(source) {}
    bool connectInput() override { return record.sources->empty() && sig::connect(*slave, record, false); }
    void disconnectInput() override {
        if (!record.sources->empty()) {
            sig::disconnect(*slave, record);
        }
    }
    bool connectOutput() override { return false; }
    bool connectRequestOutput() override { return false; }
    void disconnectOutput() override {}
    std::uint32_t getSlaveStreamProperties() override { return slave->streamInfo.flags; }
    bool doesSlaveExist() override { return true; }
    std::uint32_t getSlaveOutputStreamTypes() override { return slave->streamInfo.outputType; }
    void release() override { delete this; }
    void createTag(bool) override {}

    ConnectionInfo record;
    ConnectionInfo* slave;

private:
    ~SourceConnection() override = default;
};

class Service : public IConnect {
public:
    explicit Service(ConnectionInfo* source_) : source(source_) {}
    IConnection* newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags, const WendoURL&,
                               const WendoURL&, bool) override {
        return new SourceConnection(item, type, flags, source);
    }
    zu::security::ACL getEffectiveACL(const WendoURL&) override { return config::GetDefaultACL(); }

    ConnectionInfo* source;
};

VarData Key(std::uint32_t id) {
    return VarData(static_cast<double>(id));
}

// A source tag on \\.\Src\T, up front, of the given prototype, with Scaling (raw 0 to 10 is
// engineering 0 to 100, coerced) and a hardware deadband of 0.1 (0.001 of the engineering range).
VarData TagAttributes(const VarData& prototype, const VarData& scaling, bool deadband) {
    using namespace zu::monads::tag;
    VarData set = VarData::makeDictionary();
    set.set(Key(k_VersionAttribute), VarData(2.0));
    set.set(Key(k_SourceTypeAttribute), VarData(static_cast<double>(k_QRXCode)));
    set.set(Key(k_QRXSourceAttribute), VarData(u"\\\\.\\Src\\T"));
    set.set(Key(k_ConnectionTypeAttribute), VarData(static_cast<double>(k_UpFrontCode)));
    set.set(Key(k_PrototypeAttribute), prototype);
    set.set(Key(k_ScalingAttribute), scaling);
    if (deadband) {
        set.set(Key(k_HardwareUpdateDeadbandAttribute), VarData(0.001));
    }
    return set;
}

VarData LinearScaling() {
    using namespace zu::monads::tag;
    VarData scaling = VarData::makeDictionary();
    scaling.set(Key(k_RawMinAttribute), VarData(0.0));
    scaling.set(Key(k_RawMaxAttribute), VarData(10.0));
    scaling.set(Key(k_EngineeringMinAttribute), VarData(0.0));
    scaling.set(Key(k_EngineeringMaxAttribute), VarData(100.0));
    scaling.set(Key(k_CoerceAttribute), VarData(true));
    return scaling;
}

VarData InvertScaling() {
    VarData scaling = VarData::makeDictionary();
    scaling.set(Key(zu::monads::tag::k_InvertAttribute), VarData(true));
    return scaling;
}

// A tag on the engine queue, its output item with the record the tree makes for it, N readers.
template <typename T>
class Rig {
public:
    Rig(const VarData& attributes, std::size_t readers)
        : queue(factory.newQueue(true, 64)), host(&factory, queue->getID(), WendoURL(u"\\\\.\\P\\Tag")),
          service(&source.record), sinks(readers) {
        message::KestroMessageQueueMixin::setQueueFactory(&factory);
        message::KestroMessageQueueMixin::setKestroQueueID(queue->getID());
        host.setConnect(&service);
        tag = new TagMonad(nullptr, attributes, &host, VarData());
        BrowseItem entry;
        tag->getItem(WendoURL(), entry);
        entry.separator = u'\\';
        output = tag->getDataItem(entry);
        outputRecord = std::make_unique<ConnectionInfo>(output, entry);
        for (Reader<T>& sink : sinks) {
            ok = ok && sig::connect(*outputRecord, sink.record, false);
        }
        ok = ok && source.head != nullptr;
    }
    ~Rig() {
        outputRecord->disconnectAll();
        outputRecord.reset();
        output->release();
        tag->release();
        queue->release();
        message::KestroMessageQueueMixin::setQueueFactory(nullptr);
        message::KestroMessageQueueMixin::setKestroQueueID(0);
    }

    message::QueueFactory factory;
    message::IProcessor* queue;
    testsupport::FakeMonadHost host;
    Source<T> source;
    Service service;
    std::vector<Reader<T>> sinks;
    TagMonad* tag = nullptr;
    IDataItem* output = nullptr;
    std::unique_ptr<ConnectionInfo> outputRecord;
    bool ok = true;
};

template <typename T>
void Run(benchmark::State& state, const VarData& attributes, const T (&values)[2]) {
    Rig<T> rig(attributes, static_cast<std::size_t>(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("the tag could not be wired");
        return;
    }
    ITimeWritable<T>* const head = rig.source.head;
    const AbsTime stamp(1);
    std::uint32_t i = 0;
    const std::uint64_t before = EngineAllocations();
    for (auto _ : state) {
        head->write(values[i], stamp);
        i ^= 1u;
    }
    state.counters["allocs/value"] = benchmark::Counter(static_cast<double>(EngineAllocations() - before),
                                                        benchmark::Counter::kAvgIterations);
    for (const Reader<T>& sink : rig.sinks) {
        if (sink.values != static_cast<std::uint64_t>(state.iterations())) {
            state.SkipWithError("a value did not reach a reader");
            break;
        }
    }
}

void DoubleTag(benchmark::State& state) {
    const double values[2] = {2.0, 3.0};
    Run<double>(state, TagAttributes(VarData(0.0), LinearScaling(), true), values);
}
BENCHMARK(DoubleTag)->Arg(1)->Arg(4)->Arg(16);

// The baselines make a real virtual call per sink: without this the compiler guesses the one
// implementation it sees here and calls or inlines it directly.
#define ZU_BENCH_VIRTUAL_CALLS __attribute__((optimize("no-devirtualize-speculatively")))

// The same per-value work written out: scale, coerce, deadband, quality, N calls, cache.
ZU_BENCH_VIRTUAL_CALLS void HandWritten(benchmark::State& state) {
    std::vector<Reader<double>> sinks(static_cast<std::size_t>(state.range(0)));
    std::vector<ITimeWritable<double>*> streams;
    for (Reader<double>& sink : sinks) {
        streams.push_back(dynamic_cast<ITimeWritable<double>*>(sink.getWritable()));
    }
    benchmark::DoNotOptimize(streams.data());
    struct {
        double gain = 10.0, offset = 0.0, minimum = 0.0, maximum = 100.0, width = 0.1;
        bool hasCached = false, hasValue = false, noSource = false;
        double cached = 0.0;
        AbsTime cachedTime;
        std::uint32_t result = 0;
        std::uint64_t sourceQuality = 0, lastQuality = 0, qualitySent = 0;
    } tag;
    benchmark::DoNotOptimize(&tag);
    const double values[2] = {2.0, 3.0};
    const AbsTime stamp(1);
    std::uint32_t i = 0;
    for (auto _ : state) {
        double s = std::fma(tag.gain, values[i], tag.offset);
        std::uint32_t result = 0;
        if (s > tag.maximum) {
            s = tag.maximum;
            result = 1;
        } else if (s < tag.minimum) {
            s = tag.minimum;
            result = 2;
        }
        i ^= 1u;
        if (tag.hasCached && !(std::fabs(s - tag.cached) >= tag.width)) {
            continue;
        }
        tag.hasValue = true;
        tag.result = result;
        for (ITimeWritable<double>* stream : streams) {
            stream->write(s, stamp);
        }
        std::uint64_t q = tag.sourceQuality;
        q |= tag.noSource      ? 8u
             : !tag.hasValue   ? 0x40u
             : tag.result == 1 ? 0x400u
             : tag.result == 2 ? 0x200u
                               : 0u;
        if (q != tag.lastQuality) {
            tag.lastQuality = q;
            ++tag.qualitySent;
        }
        tag.cached = s;
        tag.cachedTime = stamp;
        tag.hasCached = true;
        benchmark::ClobberMemory();
    }
    if (sinks.front().values != static_cast<std::uint64_t>(state.iterations())) {
        state.SkipWithError("a value did not reach a reader");
    }
}
BENCHMARK(HandWritten)->Arg(1)->Arg(4)->Arg(16);

void BoolTag(benchmark::State& state) {
    const bool values[2] = {true, false};
    Run<bool>(state, TagAttributes(VarData(false), InvertScaling(), false), values);
}
BENCHMARK(BoolTag)->Arg(1);

// Sub-kind 7: the variant type that has deadbands.
void VariantDoubleTag(benchmark::State& state) {
    const VarData values[2] = {VarData(7u, 2.0), VarData(7u, 3.0)};
    Run<VarData>(state, TagAttributes(VarData(7u, 0.0), LinearScaling(), true), values);
}
BENCHMARK(VariantDoubleTag)->Arg(1)->Arg(16);

} // namespace

BENCHMARK_MAIN();
