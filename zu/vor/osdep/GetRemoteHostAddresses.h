// The IPv4 addresses of a host, by name.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

constexpr const char* k_GetRemoteHostAddressesSourceFile = "zu/vor/osdep/GetRemoteHostAddresses";
constexpr std::uint32_t k_NoAddressesLine = 45;

// Empties out, resolves the name for IPv4 and appends every address of the result in the
// resolver's order (first dotted part in the top byte; duplicates kept). NotResolvedException
// from the query ("zu/vor/osdep/HostLookup", line 257), or when no address was found
// ("zu/vor/osdep/GetRemoteHostAddresses", line 45).
void GetRemoteHostAddresses(const WideString& name, Vector<std::uint32_t>& out);

} // namespace osdep
} // namespace vor
} // namespace zu
