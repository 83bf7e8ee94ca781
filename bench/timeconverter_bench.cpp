// A read through the timed-to-untimed converter while an untimed-to-timed converter downstream
// follows its time group, beside the bare value operations the read is made of, in one run.
//
// Pull/VarData>string: a timed source holding a double, read as text through
// ConvertTWTR2WR<VarData, NarrowString>; the bare path is the same rule done by hand (the copy,
// changeType to narrow text, getAnsiString into a temporary, assign into the reader's string),
// and its steps one by one. Pull/double>double: through ConvertTWTR2WR<double, double>, beside
// the same source read directly through its stream.
//
// allocs/value counts operator new calls per value (the value library's objects included);
// blocks/value every block taken from malloc or realloc (operator new and string buffers);
// objs left the value library's live objects after the run minus before, which must be 0.
#include "ValueAllocations.h"

#include "valuelibTest.h"
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConvertTWTR2WR.h"
#include "zu/kestro/sig/ConvertWR2TWTR.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using zu::vor::AbsTime;
using zu::vor::NarrowString;

namespace {

const AbsTime kStamp(0x00000DEA, 0x12345678u, 0x9ABCDEF0u, 0u);

// A timed source that answers every read with its value and stamp.
template <typename T>
class TimedSource : public ISource, public ITimeReadable<T> {
public:
    explicit TimedSource(const T& v) : value(v) {}
    void activate() override {}
    void deactivate() override {}
    void escape(IRequestSource::EscapeCommand, const VarData&) override {}
    IStream* getReadable() override { return static_cast<ITimeReadable<T>*>(this); }
    ITimeGroup* getTimeGroup() override { return nullptr; }
    bool read(T& v, AbsTime& time) override {
        v = value;
        time = kStamp;
        return true;
    }
    bool readEscape(StreamBaseType::EscapeCommand, VarData&, AbsTime&) override { return false; }

    T value;
};

// The source, the timed-to-untimed converter of (A, B), and an untimed-to-timed converter of
// (B, B) linked behind it, which follows the first one's group. Reads go to the first converter.
template <typename A, typename B>
class Pull {
public:
    explicit Pull(const A& value)
        : source(value), converter(new ConvertTWTR2WR<A, B>), follower(new ConvertWR2TWTR<B, B>) {
        converter->connectInput(&source);
        converter->connectOutput(follower->getSink());
        follower->connectInput(converter->getSource());
        face = dynamic_cast<IReadable<B>*>(converter->getReadable());
    }
    ~Pull() {
        converter->disconnectOutput();
        follower->disconnectInput();
        converter->disconnectInput();
        follower->release();
        converter->release();
    }
    Pull(const Pull&) = delete;
    Pull& operator=(const Pull&) = delete;

    TimedSource<A> source;
    ConvertTWTR2WR<A, B>* converter;
    ConvertWR2TWTR<B, B>* follower;
    IReadable<B>* face = nullptr;
};

const VarData kDouble(0.5);

void Register() {
    using S = benchmark::State;
    // The bare text path and its steps, from the double the source holds.
    benchmark::RegisterBenchmark("Bare/copy", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] {
            VarData copy(kDouble);
            benchmark::DoNotOptimize(&copy);
        });
    });
    benchmark::RegisterBenchmark("Bare/copy+changeType", [](S& s) {
        benchsupport::MeasureValueAllocations(s, [&] {
            VarData copy(kDouble);
            copy.changeType(VarData::k_AnsiString);
            benchmark::DoNotOptimize(&copy);
        });
    });
    benchmark::RegisterBenchmark("Bare/getAnsiString", [](S& s) {
        VarData text(kDouble);
        text.changeType(VarData::k_AnsiString);
        benchsupport::MeasureValueAllocations(s, [&] {
            NarrowString out;
            text.getAnsiString(out);
            benchmark::DoNotOptimize(out.c_str());
        });
    });
    benchmark::RegisterBenchmark("Bare/textPath", [](S& s) {
        NarrowString reader;
        benchsupport::MeasureValueAllocations(s, [&] {
            VarData copy(kDouble);
            if (copy.getTypeCode() != VarData::k_AnsiString) {
                copy.changeType(VarData::k_AnsiString);
            }
            NarrowString text;
            copy.getAnsiString(text);
            reader.assign(text.c_str(), text.size());
            benchmark::DoNotOptimize(reader.c_str());
        });
    });
    benchmark::RegisterBenchmark("Pull/VarData>string", [](S& s) {
        Pull<VarData, NarrowString> pull(kDouble);
        NarrowString reader;
        benchsupport::MeasureValueAllocations(s, [&] {
            pull.face->read(reader);
            benchmark::DoNotOptimize(reader.c_str());
        });
    });

    benchmark::RegisterBenchmark("Direct/double", [](S& s) {
        TimedSource<double> source(0.5);
        ITimeReadable<double>* const face = dynamic_cast<ITimeReadable<double>*>(source.getReadable());
        double reader = 0.0;
        AbsTime time(0);
        benchsupport::MeasureValueAllocations(s, [&] {
            face->read(reader, time);
            benchmark::DoNotOptimize(reader);
        });
    });
    benchmark::RegisterBenchmark("Pull/double>double", [](S& s) {
        Pull<double, double> pull(0.5);
        double reader = 0.0;
        benchsupport::MeasureValueAllocations(s, [&] {
            pull.face->read(reader);
            benchmark::DoNotOptimize(reader);
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
