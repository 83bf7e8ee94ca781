// Interfaces by index and name, and reverse host names.
//
// The controller's network interface is index 2. A development host numbers its interfaces as
// it likes, and its index 2 may have no IPv4 address, so index 2 here is the first interface
// that is not loopback and has one (or the interface a test fixed).
#include "vxNetInternal.h"

#include "hostLib.h"
#include "ifLib.h"
#include "vxNetworkTest.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace zuvx {

// One walk over the host's list gathers hardware addresses and IPv4 addresses separately, since an
// interface has an entry of its own for each family; the two are joined by name afterwards, so
// their order in the list does not matter.
std::vector<HostInterface> hostInterfaces() {
    std::vector<HostInterface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return found;
    }
    std::map<std::string, std::string> macs;
    for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        // An entry can come without an address, so the pointer is tested before any read of the
        // family.
        if (p->ifa_addr == nullptr || (p->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        if (p->ifa_addr->sa_family == AF_PACKET) {
            sockaddr_ll link;
            // Copied out rather than read through a cast pointer, because ifa_addr is declared as
            // the generic sockaddr.
            std::memcpy(&link, p->ifa_addr, sizeof link);
            // Hardware addresses of another length are not recorded, which leaves such an
            // interface with the all-zero text set below.
            if (link.sll_halen == 6) {
                // Six pairs of digits and five colons make 17 characters, plus the terminating
                // zero.
                char text[18];
                std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link.sll_addr[0],
                              link.sll_addr[1], link.sll_addr[2], link.sll_addr[3], link.sll_addr[4],
                              link.sll_addr[5]);
                macs[p->ifa_name] = text;
            }
            continue;
        }
        if (p->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        // The first IPv4 address listed for a name wins; further ones on the same interface would
        // otherwise add it twice.
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const HostInterface& i) { return i.name == p->ifa_name; });
        if (known) {
            continue;
        }
        sockaddr_in in;
        std::memcpy(&in, p->ifa_addr, sizeof in);
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) == nullptr) {
            continue;
        }
        found.push_back(HostInterface{p->ifa_name, text, "00:00:00:00:00:00"});
    }
    // Names and addresses were copied into strings by now, so nothing below points into the freed
    // list.
    freeifaddrs(list);
    for (HostInterface& i : found) {
        auto mac = macs.find(i.name);
        if (mac != macs.end()) {
            i.mac = mac->second;
        }
    }
    return found;
}

} // namespace zuvx

namespace {

constexpr unsigned short k_ControllerIndex = 2;
constexpr std::size_t k_NameBuffer = IF_NAMESIZE; // with the terminating zero
constexpr std::size_t k_AddressBuffer = 16;       // "255.255.255.255" and the zero

struct Network {
    // Guards every field below. The lookups release it before they ask the host, so a slow host
    // query does not block the setters.
    std::mutex m;
    // Index 2 as fixed by a test.
    bool interfaceFixed = false;
    // Never set together with interfaceFixed: each setter of the pair writes both.
    bool interfaceAbsent = false;
    std::string interfaceName;
    // Set by a null address in netInterface: the name still resolves from index 2, but ifAddrGet
    // fails for it.
    bool addressFails = false;
    std::string address;
    // Reverse names given by tests.
    std::map<std::uint32_t, std::string> names;
    // When set, an address without a given name is refused instead of going to the host's
    // resolver.
    bool namesOnly = false;
};

// Built by the first call and never destroyed: usable from static initialisers and exit.
Network& network() {
    static Network* n = new Network;
    return *n;
}

// Copies text into a buffer of size bytes, cut to size - 1 and terminated.
void CopyText(const std::string& text, char* out, std::size_t size) {
    // size must be at least 1, or size - 1 wraps around. With a size of 16, a text of 20
    // characters is cut to 15 and the zero lands at out[15].
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

// ifName needs room for k_NameBuffer bytes. Index 2 never reaches the host's own numbering, while
// other indexes do, so if the first usable interface has host index 3, both 2 and 3 give its name.
extern "C" STATUS ifIndexToIfName(unsigned short ifIndex, char* ifName) {
    if (ifName == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    if (ifIndex == k_ControllerIndex) {
        Network& n = network();
        {
            std::lock_guard<std::mutex> lock(n.m);
            if (n.interfaceAbsent) {
                errno = ENXIO;
                return ERROR;
            }
            if (n.interfaceFixed) {
                CopyText(n.interfaceName, ifName, k_NameBuffer);
                return OK;
            }
        }
        const std::vector<zuvx::HostInterface> interfaces = zuvx::hostInterfaces();
        if (interfaces.empty()) {
            errno = ENXIO;
            return ERROR;
        }
        CopyText(interfaces.front().name, ifName, k_NameBuffer);
        return OK;
    }
    char name[IF_NAMESIZE];
    if (if_indextoname(ifIndex, name) == nullptr) {
        errno = ENXIO;
        return ERROR;
    }
    CopyText(name, ifName, k_NameBuffer);
    return OK;
}

// A fixed interface hides a host interface of the same name; any other name is still looked up on
// the host. interfaceAbsent is not consulted here, as it concerns only the lookup by index.
extern "C" STATUS ifAddrGet(char* interfaceName, char* interfaceAddress) {
    if (interfaceName == nullptr || interfaceAddress == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    Network& n = network();
    {
        std::lock_guard<std::mutex> lock(n.m);
        if (n.interfaceFixed && n.interfaceName == interfaceName) {
            if (n.addressFails) {
                errno = ENXIO;
                return ERROR;
            }
            CopyText(n.address, interfaceAddress, k_AddressBuffer);
            return OK;
        }
    }
    // A loopback name ends in ENXIO, because hostInterfaces leaves loopback out.
    for (const zuvx::HostInterface& i : zuvx::hostInterfaces()) {
        if (i.name == interfaceName) {
            CopyText(i.address, interfaceAddress, k_AddressBuffer);
            return OK;
        }
    }
    errno = ENXIO;
    return ERROR;
}

extern "C" STATUS hostGetByAddr(int addr, char* name) {
    if (name == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    // addr arrives in network byte order, while the names are keyed in host order: bytes 1, 2, 3,
    // 4 in memory become 0x01020304.
    const std::uint32_t number = ntohl(static_cast<std::uint32_t>(addr));
    Network& n = network();
    {
        std::lock_guard<std::mutex> lock(n.m);
        auto given = n.names.find(number);
        // An empty given name also counts as an answer and returns OK with an empty text.
        if (given != n.names.end()) {
            CopyText(given->second, name, MAXHOSTNAMELEN + 1);
            return OK;
        }
        if (n.namesOnly) {
            errno = S_hostLib_UNKNOWN_HOST;
            return ERROR;
        }
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(number);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; without it the call would succeed with the
    // numeric text.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0) {
        errno = S_hostLib_UNKNOWN_HOST;
        return ERROR;
    }
    // host may hold more than the caller's buffer, so a longer name is cut to MAXHOSTNAMELEN
    // characters.
    CopyText(host, name, MAXHOSTNAMELEN + 1);
    return OK;
}

namespace vxtest {

void netInterface(const char* name, const char* address) {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.interfaceFixed = true;
    n.interfaceAbsent = false;
    n.interfaceName = name != nullptr ? name : "";
    n.addressFails = address == nullptr;
    n.address = address != nullptr ? address : "";
}

void netInterfaceAbsent() {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.interfaceFixed = false;
    n.interfaceAbsent = true;
}

// The stored name and address stay behind but are ignored while interfaceFixed is false.
void netInterfaceDefault() {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.interfaceFixed = false;
    n.interfaceAbsent = false;
}

// address is in host byte order, matching the key hostGetByAddr builds; a second call for the same
// address replaces the name.
void hostName(std::uint32_t address, const char* name) {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.names[address] = name != nullptr ? name : "";
}

void hostNamesOnly(bool only) {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.namesOnly = only;
}

// Also lets lookups reach the host's resolver again; the interface settings are untouched.
void hostNamesClear() {
    Network& n = network();
    std::lock_guard<std::mutex> lock(n.m);
    n.names.clear();
    n.namesOnly = false;
}

} // namespace vxtest
