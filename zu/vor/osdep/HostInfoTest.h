// For tests only, never called by product code: the host information is made once per module,
// and a test that needs another configuration (adapters, INI settings, host interface) starts
// it again.
#pragma once

#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

struct HostInfoTestAccess {
    // Deletes the singleton; the next query builds it anew, reading the INI file and resolving
    // the own name again.
    static void reset();
    // A copy of the address list as it stands (no refresh), in list order; empty when there is
    // no singleton.
    static Vector<std::uint32_t> addresses();
};

} // namespace osdep
} // namespace vor
} // namespace zu
