// Whether a host name or an IPv4 address means this controller.
//
// Addresses are numbers with the first dotted part in the top byte (127.0.0.1 is 0x7F000001).
// The answers come from one HostInfo per module, made by the first query. It knows the
// controller's names ("localhost", the system host name and the canonical names of its own
// address), its addresses (those of the network adapters, refreshed when older than
// LocalAdapterCacheTimeoutSeconds of section "Shared" of the system INI file, 10 s by default;
// 127.0.0.1; and the addresses its own name resolves to, which always stay), and it remembers up
// to 50 names that resolved to other hosts.
#pragma once

#include "zu/vor/AbsTime.h"
#include "zu/vor/Noncopyable.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WChar.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace zu {
namespace vor {
namespace osdep {

class CriticalSection;
class HostLookup;
class SocketInit;
struct HostInfoTestAccess;

// 0 is not local; 127.0.0.1 to 127.255.255.254 are local at once; anything else is asked of
// HostInfo.
bool IsLocalAddress(std::uint32_t address);

// An empty name and one of more than 512 units are not local. A name that reads as a dotted
// address (inet_addr) other than 0 and 255.255.255.255 is local when its address is; any other
// name is asked of HostInfo, which may resolve it.
bool IsLocalHostName(const WideString& name);

// The six bytes of the first real adapter's MAC address; random bytes with the top bit of the
// first one set when there is none or its text does not read as six hexadecimal pairs.
void GetMacAddress(std::uint8_t mac[6]);

class HostInfo : public Noncopyable {
public:
    // The MAC text of entries that are no real adapter: loopback and the addresses of the own
    // name.
    static constexpr const WChar* k_NoMac = u"00:00:00:00:00:00";
    static constexpr std::uint32_t k_MaxNotLocalNames = 50;

    // The singleton; the flag counts only when it is created. Every caller passes true: without
    // adapters nothing is resolved and only the top byte 127 is local.
    static HostInfo* instance(bool useAdapters);

    virtual ~HostInfo();

    // True for every address whose top byte is 127, and for the addresses in the list, but never
    // for 255.255.255.255, which marks an adapter without an address there.
    bool isLocalAddress(std::uint32_t address);
    // True for a name known to mean this host (without regard to ASCII case); false for one of
    // the last 50 names that did not; otherwise the name is resolved for IPv4 and is local when
    // one of its addresses is. A name that does not resolve is not local; any other failure of
    // the resolution passes on.
    bool isLocalName(const WideString& name);
    // The distinct MAC address texts of the real adapters, in adapter order.
    void getMacAddresses(Vector<WideString>& out);

private:
    friend struct HostInfoTestAccess;

    explicit HostInfo(bool useAdapters);
    // Deletes the singleton (at module unload); the next instance() builds a new one.
    static void destroyInstance() noexcept;

    void lookupLocalName(const WideString& name);
    void addLocalNames();
    void refreshAdapters();
    bool isKnownName(const WideString& name) const noexcept;
    bool isNotLocalName(const WideString& name) const noexcept;

    Vector<std::uint32_t> addresses;
    Vector<WideString> macAddresses; // index-aligned with addresses
    Vector<WideString> names;
    std::deque<WideString> notLocalNames; // oldest first
    // The addresses the own name resolved to: added again by every refresh, so this host's own
    // address always counts as local.
    Vector<std::uint32_t> localNameAddresses;
    std::unique_ptr<HostLookup> lookup;
    bool useAdapters;
    std::unique_ptr<SocketInit> socketInit;
    AbsTime lastRefresh;
    RelTime cacheTimeout;

    static HostInfo* hostInfo_;
    // Guards hostInfo_ and the instance; built on first use and never destroyed, so it works from
    // other files' static initialisers and destructors.
    static CriticalSection& lock();
    // Deletes the singleton when the module is unloaded.
    struct Cleanup {
        ~Cleanup() { destroyInstance(); }
    };
    static Cleanup cleanup_;
};

} // namespace osdep
} // namespace vor
} // namespace zu
