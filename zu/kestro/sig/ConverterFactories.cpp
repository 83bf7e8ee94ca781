/*
 * Chooses and allocates the converters that join a source's output type and timing to a sink's
 * input type and timing. newConverters decides between one step and two, newConverter maps the
 * timing flags to a family, and MakePair maps the two type codes to one instantiation, which Make
 * allocates and labels. No state is kept between calls.
 */
#include "zu/kestro/sig/ConverterFactories.h"

#include "zu/kestro/sig/ConvertTWTR2TWTR.h"
#include "zu/kestro/sig/ConvertTWTR2WR.h"
#include "zu/kestro/sig/ConvertWR2TWTR.h"
#include "zu/kestro/sig/ConvertWR2WR.h"
#include "zu/kestro/sig/OneToOne.h"
#include "zu/kestro/sig/StreamTypeOf.h"

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace sig {

namespace {

// The family's constructor sets only the record's flags, so both types are written here;
// newConverters reads them back when this converter is the source of a second step.
template <template <typename, typename> class Family, typename A, typename B>
OneToOne* Make() {
    auto* const converter = new Family<A, B>;
    converter->streamInfo.inputType = StreamTypeOf<A>::value;
    converter->streamInfo.outputType = StreamTypeOf<B>::value;
    return converter;
}

// The family's converter of (a, b), for the six pairs with VarData on one side and, in the timing
// families (OneType), the four pairs of one type.
template <template <typename, typename> class Family, bool OneType>
OneToOne* MakePair(StreamDataType a, StreamDataType b) {
    using zu::vor::NarrowString;
    if (a == k_StreamVarData) {
        switch (b) {
        case k_StreamDouble:
            return Make<Family, VarData, double>();
        case k_StreamBool:
            return Make<Family, VarData, bool>();
        case k_StreamString:
            return Make<Family, VarData, NarrowString>();
        case k_StreamVarData:
            // With OneType false this branch is discarded at compile time, so the family is not
            // instantiated for a pair its header does not list.
            if constexpr (OneType) {
                return Make<Family, VarData, VarData>();
            }
            return nullptr;
        default:
            return nullptr;
        }
    }
    if (b == k_StreamVarData) {
        switch (a) {
        case k_StreamDouble:
            return Make<Family, double, VarData>();
        case k_StreamBool:
            return Make<Family, bool, VarData>();
        case k_StreamString:
            return Make<Family, NarrowString, VarData>();
        default:
            return nullptr;
        }
    }
    if constexpr (OneType) {
        if (a == b) {
            switch (a) {
            case k_StreamDouble:
                return Make<Family, double, double>();
            case k_StreamBool:
                return Make<Family, bool, bool>();
            case k_StreamString:
                return Make<Family, NarrowString, NarrowString>();
            // VarData on both sides was answered above, so only equal codes outside 0 to 3 arrive
            // here.
            default:
                return nullptr;
            }
        }
    }
    // Two different value types end here, for example double to bool; newConverters avoids that by
    // going through VarData.
    return nullptr;
}

} // namespace

OneToOne* newConvertWR2WR(const StreamInfo* source, const StreamInfo* sink) {
    return MakePair<ConvertWR2WR, false>(source->outputType, sink->inputType);
}

OneToOne* newConvertTWTR2TWTR(const StreamInfo* source, const StreamInfo* sink) {
    return MakePair<ConvertTWTR2TWTR, false>(source->outputType, sink->inputType);
}

OneToOne* newConvertTWTR2WR(const StreamInfo* source, const StreamInfo* sink) {
    return MakePair<ConvertTWTR2WR, true>(source->outputType, sink->inputType);
}

OneToOne* newConvertWR2TWTR(const StreamInfo* source, const StreamInfo* sink) {
    return MakePair<ConvertWR2TWTR, true>(source->outputType, sink->inputType);
}

OneToOne* newConverter(const StreamInfo* source, const StreamInfo* sink) {
    // Source flags 11 contain 8, so that output is timed; sink flags 3 lack 4, so that input is
    // untimed.
    const bool timedSource = (source->flags & k_FlagTimedOutput) != 0;
    const bool timedSink = (sink->flags & k_FlagTimedInput) != 0;
    const bool oneType = source->outputType == sink->inputType;
    if (timedSource && timedSink) {
        return oneType ? nullptr : newConvertTWTR2TWTR(source, sink);
    }
    if (timedSource) {
        return newConvertTWTR2WR(source, sink);
    }
    if (timedSink) {
        return newConvertWR2TWTR(source, sink);
    }
    return oneType ? nullptr : newConvertWR2WR(source, sink);
}

void newConverters(const StreamInfo* source, const StreamInfo* sink, OneToOne*& first, OneToOne*& second) {
    first = nullptr;
    second = nullptr;
    const StreamDataType a = source->outputType;
    const StreamDataType b = sink->inputType;
    if (a == k_StreamVarData || b == k_StreamVarData || a == b) {
        first = newConverter(source, sink);
        return;
    }
    // The copy keeps the sink's flags, so the first converter makes the whole timing change. A
    // timed double source and an untimed bool sink give ConvertTWTR2WR from double to VarData; its
    // flags 7 lack 8, so the second step is ConvertWR2WR from VarData to bool.
    StreamInfo toVarData = *sink;
    toVarData.inputType = k_StreamVarData;
    OneToOne* const made = newConverter(source, &toVarData);
    if (made == nullptr) {
        return;
    }
    // The first is not linked yet: when the second cannot be allocated it goes with the exception.
    try {
        second = newConverter(&made->streamInfo, sink);
    } catch (...) {
        made->release();
        throw;
    }
    // Stored last, so a throw above leaves both results null.
    first = made;
}

} // namespace sig
} // namespace kestro
} // namespace zu
