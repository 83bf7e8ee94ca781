// What an item can be in a connection: the value types of its two sides and its stream flags.
// The wiring copies the three as one unit and hands it to the adapter factories.
#pragma once

#include "zu/kestro/sig/StreamDataType.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace sig {

// Bit set of an item's stream capabilities and of its wishes for the chains it takes part in.
using StreamFlags = std::uint32_t;

constexpr StreamFlags k_FlagInput = 1;                // the item can be a sink
constexpr StreamFlags k_FlagOutput = 2;               // the item can be a source
constexpr StreamFlags k_FlagTimedInput = 4;           // its sink takes time-stamped streams
constexpr StreamFlags k_FlagTimedOutput = 8;          // its source delivers time-stamped streams
constexpr StreamFlags k_FlagSinkDelta = 16;           // a change filter when it is the sink of a connection
constexpr StreamFlags k_FlagSourceDelta = 32;         // a change filter when it is the source
constexpr StreamFlags k_FlagPassedOn = 64;            // carried over from a browse item; nobody acts on it
constexpr StreamFlags k_FlagSinkCycleWatcher = 128;   // a loop guard when it is the sink
constexpr StreamFlags k_FlagSourceCycleWatcher = 256; // a loop guard when it is the source

struct StreamInfo {
    StreamDataType inputType = k_StreamNone;  // what the item accepts as a sink
    StreamDataType outputType = k_StreamNone; // what the item delivers as a source
    StreamFlags flags = 0;
};

} // namespace sig
} // namespace kestro
} // namespace zu
