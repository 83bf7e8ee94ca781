// The storage service's GUIDs and the engine's Guid hold the same fields.
#pragma once

#include "zel.h"
#include "zu/vor/Guid.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

inline vor::Guid ToGuid(const ZELGUID& g) noexcept {
    return vor::Guid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                     g.Data4[5], g.Data4[6], g.Data4[7]);
}

inline ZELGUID ToZelGuid(const vor::Guid& g) noexcept {
    return ZELGUID{
        g.Data1,
        g.Data2,
        g.Data3,
        {g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]}};
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
