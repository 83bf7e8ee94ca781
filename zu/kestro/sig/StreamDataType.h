// The value type of one end of a stream: what a sink accepts or a source delivers. Connection
// records carry one per side, and the adapter factories are keyed by it.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {

// The underlying type is fixed because codes come from configuration: any 32-bit code is a
// valid value of the type, and a code outside 0 to 4 names no stream type.
enum StreamDataType : std::uint32_t {
    k_StreamVarData = 0, // VarData
    k_StreamDouble = 1,  // double
    k_StreamBool = 2,    // bool
    k_StreamString = 3,  // zu::vor::NarrowString (8-bit text, never the wide text of node names)
    k_StreamNone = 4,    // the side is not used
};

} // namespace kestro
} // namespace zu
