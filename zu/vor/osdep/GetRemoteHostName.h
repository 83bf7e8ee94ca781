// The name of a host, by its IPv4 address.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

constexpr const char* k_GetRemoteHostNameSourceFile = "zu/vor/osdep/GetRemoteHostName";
constexpr std::uint32_t k_NoHostNameLine = 72;

// address: the first dotted part in the top byte. This host (IsLocalAddress) is named by its
// interface address text, GetInterfaceAddressText(flag), without a reverse lookup; any other
// address by the system's reverse lookup, whose failure throws NotResolvedException
// ("zu/vor/osdep/GetRemoteHostName", line 72) and leaves out unchanged.
void GetRemoteHostName(NarrowString& out, std::uint32_t address, bool flag);

} // namespace osdep
} // namespace vor
} // namespace zu
