#include "zu/vor/osdep/GetRemoteHostName.h"

#include "zu/vor/osdep/HostInfo.h"
#include "zu/vor/osdep/HostName.h"
#include "zu/vor/osdep/OSException.h"

#include "hostLib.h"

#include <arpa/inet.h>

namespace zu {
namespace vor {
namespace osdep {

void GetRemoteHostName(NarrowString& out, std::uint32_t address, bool flag) {
    if (IsLocalAddress(address)) {
        out = NarrowString(GetInterfaceAddressText(flag));
        return;
    }
    char name[MAXHOSTNAMELEN + 1] = {};
    // The call takes the address as an in_addr holds it.
    if (hostGetByAddr(static_cast<int>(htonl(address)), name) == ERROR) {
        throw NotResolvedException(k_GetRemoteHostNameSourceFile, k_NoHostNameLine);
    }
    name[MAXHOSTNAMELEN] = '\0';
    out = name;
}

} // namespace osdep
} // namespace vor
} // namespace zu
