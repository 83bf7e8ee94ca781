// The stream calls of one timing on anything that has them (a stream, or an adapter that is its
// own stream), so that one test body serves untimed and time-stamped streams: the untimed calls
// drop the time, and the untimed reads leave it untouched.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/Streams.h"
#include "zu/vor/AbsTime.h"

namespace testsupport {

template <bool Timed, typename S, typename T>
void WriteTo(S& stream, const T& value, const zu::vor::AbsTime& time) {
    if constexpr (Timed) {
        stream.write(value, time);
    } else {
        (void)time;
        stream.write(value);
    }
}

template <bool Timed, typename S>
void WriteBreakTo(S& stream, const zu::vor::AbsTime& time) {
    if constexpr (Timed) {
        stream.writeBreak(time);
    } else {
        (void)time;
        stream.writeBreak();
    }
}

template <bool Timed, typename S>
void WriteEscapeTo(S& stream, zu::kestro::StreamBaseType::EscapeCommand command, const VarData& payload,
                   const zu::vor::AbsTime& time) {
    if constexpr (Timed) {
        stream.writeEscape(command, payload, time);
    } else {
        (void)time;
        stream.writeEscape(command, payload);
    }
}

template <bool Timed, typename S, typename T>
bool ReadFrom(S& stream, T& value, zu::vor::AbsTime& time) {
    if constexpr (Timed) {
        return stream.read(value, time);
    } else {
        (void)time;
        return stream.read(value);
    }
}

template <bool Timed, typename S>
bool ReadEscapeFrom(S& stream, zu::kestro::StreamBaseType::EscapeCommand command, VarData& payload,
                    zu::vor::AbsTime& time) {
    if constexpr (Timed) {
        return stream.readEscape(command, payload, time);
    } else {
        (void)time;
        return stream.readEscape(command, payload);
    }
}

} // namespace testsupport
