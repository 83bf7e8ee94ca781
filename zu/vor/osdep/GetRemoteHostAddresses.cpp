/*
 * Resolves a host name and hands its IPv4 addresses back as numbers; the caller's list is emptied
 * first, so a failed lookup leaves no old addresses in it.
 */
#include "zu/vor/osdep/GetRemoteHostAddresses.h"

#include "zu/vor/osdep/HostLookup.h"
#include "zu/vor/osdep/OSException.h"

namespace zu {
namespace vor {
namespace osdep {

void GetRemoteHostAddresses(const WideString& name, Vector<std::uint32_t>& out) {
    out.clear();
    const HostLookup lookup(name, HostLookup::k_IPv4Only);
    for (auto it = lookup.beginAddresses(); it != lookup.endAddresses(); it.next()) {
        if (it.current().getFamily() == IPAddress::k_IPv4) {
            out.push_back(it.current().toIPv4());
        }
    }
    // A normal return therefore means at least one address.
    if (out.empty()) {
        throw NotResolvedException(k_GetRemoteHostAddressesSourceFile, k_NoAddressesLine);
    }
}

} // namespace osdep
} // namespace vor
} // namespace zu
