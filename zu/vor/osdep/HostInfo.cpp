/*
 * Decides whether an address or a host name means this machine, and supplies a MAC address for it.
 * The free functions settle the simple cases themselves and pass the rest to a single HostInfo,
 * made at first need. It keeps adapter data that is read again once older than the cache timeout,
 * and remembers the names it has judged. Entry i of macAddresses belongs to entry i of addresses,
 * so both must grow and be replaced together. One static lock guards this state; isLocalName holds
 * it while calling isLocalAddress, which takes it again, so it has to be recursive.
 */
#include "zu/vor/osdep/HostInfo.h"

#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/HostInfoTest.h"
#include "zu/vor/osdep/HostLookup.h"
#include "zu/vor/osdep/HostName.h"
#include "zu/vor/osdep/INIFileManager.h"
#include "zu/vor/osdep/OSException.h"
#include "zu/vor/osdep/RTSymbolLoader.h"
#include "zu/vor/osdep/ScopedLock.h"
#include "zu/vor/osdep/SocketInit.h"
#include "zu/vor/osdep/SystemClock.h"

#include "hostLib.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr std::uint32_t k_DefaultCacheTimeoutSeconds = 10;
constexpr std::uint32_t k_MaxNameLength = 512;
constexpr std::uint32_t k_FirstLoopback = 0x7F000001u; // 127.0.0.1
constexpr std::uint32_t k_LastLoopback = 0x7FFFFFFEu;  // 127.255.255.254
constexpr std::uint32_t k_NoAddress = 0xFFFFFFFFu;
// Sizes of the buffers the adapter functions fill.
constexpr std::int32_t k_MacTextSize = 128;
constexpr std::int32_t k_IPTextSize = 16;
constexpr std::size_t k_HostNameSize = 256;

// A dotted text as a number (first part on top); inet_addr answers network byte order.
std::uint32_t DottedToNumber(const char* text) {
    return ntohl(inet_addr(text));
}

bool Contains(const Vector<std::uint32_t>& list, std::uint32_t value) noexcept {
    for (std::uint32_t v : list) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

bool ContainsNoCase(const Vector<WideString>& list, const WideString& text) noexcept {
    for (const WideString& s : list) {
        if (s.equalsNoCase(text)) {
            return true;
        }
    }
    return false;
}

int HexValue(WChar c) noexcept {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// "XX:XX:XX:XX:XX:XX" into six bytes; false when the text is not exactly that.
bool ReadMac(const WideString& text, std::uint8_t mac[6]) noexcept {
    // Six pairs of digits and five colons.
    if (text.size() != 17) {
        return false;
    }
    // Filled first, so that mac stays untouched when a later digit turns out wrong.
    std::uint8_t bytes[6];
    for (std::uint32_t i = 0; i < 6; ++i) {
        const int high = HexValue(text[3 * i]);
        const int low = HexValue(text[3 * i + 1]);
        // The last pair has no colon after it; without the test of i, index 17 would be read, past
        // the text. For i = 1 the digits are at 3 and 4: "1F" gives 1 * 16 + 15 = 31.
        if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != u':')) {
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    for (std::uint32_t i = 0; i < 6; ++i) {
        mac[i] = bytes[i];
    }
    return true;
}

} // namespace

HostInfo* HostInfo::hostInfo_ = nullptr; // constant-initialised
HostInfo::Cleanup HostInfo::cleanup_;

// The lock is never deleted, so it can still be taken while static objects are being destroyed.
CriticalSection& HostInfo::lock() {
    static CriticalSection* const cs = new CriticalSection;
    return *cs;
}

// Detaches the instance under the lock and deletes it afterwards; a later instance() call makes a
// new one. Pointers obtained from instance() before must no longer be used.
void HostInfo::destroyInstance() noexcept {
    HostInfo* old = nullptr;
    {
        ScopedLock hold(lock());
        old = hostInfo_;
        hostInfo_ = nullptr;
    }
    delete old;
}

void HostInfoTestAccess::reset() {
    HostInfo::destroyInstance();
}

// A copy of the list as it stands: it neither makes the instance nor refreshes the adapters.
Vector<std::uint32_t> HostInfoTestAccess::addresses() {
    ScopedLock hold(HostInfo::lock());
    return HostInfo::hostInfo_ != nullptr ? HostInfo::hostInfo_->addresses : Vector<std::uint32_t>();
}

// The argument counts only for the call that makes the object; later calls get the existing one
// whatever they pass. If the constructor throws, the pointer stays null and the next call tries
// again.
HostInfo* HostInfo::instance(bool useAdapters) {
    ScopedLock hold(lock());
    if (hostInfo_ == nullptr) {
        hostInfo_ = new HostInfo(useAdapters);
    }
    return hostInfo_;
}

// AbsTime::min stands for "never refreshed", so the first refreshAdapters reads the adapters
// whatever the timeout.
HostInfo::HostInfo(bool useAdapters)
    : useAdapters(useAdapters), lastRefresh(AbsTime::min), cacheTimeout(k_DefaultCacheTimeoutSeconds) {
    INIFileManager ini(GetSystemIniPath(), "Shared");
    std::uint32_t seconds = k_DefaultCacheTimeoutSeconds;
    if (ini.readUnsigned("Shared", "LocalAdapterCacheTimeoutSeconds", seconds)) {
        cacheTimeout = RelTime(static_cast<unsigned int>(seconds));
    }
    if (useAdapters) {
        socketInit.reset(new SocketInit);
        lookupLocalName(GetInterfaceAddressText(false));
        addLocalNames();
        macAddresses.reserve(5);
        addresses.reserve(5);
    }
}

HostInfo::~HostInfo() {
    ScopedLock hold(lock());
    // Reverse order of their making: the lookup was made while socketInit was held.
    lookup.reset();
    socketInit.reset();
}

// Takes addresses and names from a lookup of the given name. The addresses also go to
// localNameAddresses, from which refreshAdapters restores them each time it replaces the main
// lists.
void HostInfo::lookupLocalName(const WideString& name) {
    lookup.reset();
    try {
        lookup.reset(new HostLookup(name, 7));
    } catch (const NotResolvedException&) {
        // An unresolved name is no error; the lists stay as they were.
        return;
    }
    for (auto it = lookup->beginAddresses(); it != lookup->endAddresses(); it.next()) {
        if (it.current().getFamily() != IPAddress::k_IPv4) {
            continue;
        }
        // The mask below drops the top bit of the first part: 127 and 255 both give 127 and are
        // skipped, while 192 gives 64 and is kept.
        const std::uint32_t a = it.current().toIPv4();
        // Neither 127.x.x.x nor 255.x.x.x.
        if (a == 0 || a == k_NoAddress || ((a >> 24) & 0x7F) >= 127 || Contains(addresses, a)) {
            continue;
        }
        addresses.push_back(a);
        // A placeholder that keeps the two lists in step.
        macAddresses.push_back(WideString(k_NoMac));
        if (!Contains(localNameAddresses, a)) {
            localNameAddresses.push_back(a);
        }
    }
    for (auto it = lookup->beginNames(); it != lookup->endNames(); it.next()) {
        const WideString canonical(it.current());
        if (!ContainsNoCase(names, canonical)) {
            names.push_back(canonical);
        }
    }
}

void HostInfo::addLocalNames() {
    const WideString localhost(u"localhost");
    if (!ContainsNoCase(names, localhost)) {
        names.push_back(localhost);
    }
    char hostName[k_HostNameSize] = {};
    if (gethostname(hostName, sizeof hostName) == 0) {
        // gethostname need not terminate a name that it had to cut.
        hostName[sizeof hostName - 1] = '\0';
        const WideString system(hostName);
        if (!ContainsNoCase(names, system)) {
            names.push_back(system);
        }
    }
}

// Call with the lock held. The new lists are built aside and swapped in at the end, so an
// exception while reading leaves the old lists and the old refresh time.
void HostInfo::refreshAdapters() {
    if (!useAdapters) {
        return;
    }
    const AbsTime now = CurrentSystemTime();
    if (lastRefresh != AbsTime::min) {
        RelTime age = now - lastRefresh;
        // The clock may have been set back. With a timeout of 10 s, a step back of 3 s still
        // counts as fresh, one of an hour (3600 s) causes a new read; a negative age would pass as
        // fresh until the clock caught up.
        if (age.isNegative()) {
            age.negate();
        }
        if (age <= cacheTimeout) {
            return;
        }
    }
    const RTSymbolLoader& symbols = RTSymbolLoader::instance();
    // Each of these may be null. Without the count no adapter is read, but the loopback and
    // own-name entries below are still added.
    const auto getCount = symbols.enetGetNetworkDeviceCount();
    const auto getMac = symbols.enetGetMACAddressByIndex();
    const auto getIP = symbols.enetGetIPAddressByIndex();

    Vector<WideString> newMacs;
    Vector<std::uint32_t> newAddresses;
    const std::int32_t count = getCount != nullptr ? getCount(0) : 0;
    for (std::int32_t index = 0; index < count; ++index) {
        char mac[k_MacTextSize] = {};
        std::int32_t length = k_MacTextSize;
        // An adapter without a MAC is left out entirely, its address too.
        if ((getMac != nullptr ? getMac(index, mac, &length) : -1) < 0) {
            continue;
        }
        // The function need not have terminated the text.
        mac[k_MacTextSize - 1] = '\0';
        char ip[k_IPTextSize] = {};
        std::int32_t ipLength = k_IPTextSize;
        std::uint32_t zero = 0;
        // Stays so when the address can't be had: the adapter is still listed, because
        // getMacAddresses needs its MAC.
        std::uint32_t address = k_NoAddress;
        if ((getIP != nullptr ? getIP(index, 0, ip, &ipLength, 0, &zero, 0) : -1) >= 0) {
            ip[k_IPTextSize - 1] = '\0';
            address = DottedToNumber(ip);
            if (address == 0) {
                address = k_NoAddress;
            }
        }
        newMacs.push_back(WideString(mac));
        newAddresses.push_back(address);
    }
    newMacs.push_back(WideString(k_NoMac));
    newAddresses.push_back(DottedToNumber("127.0.0.1"));
    // Keeps addresses known from the lookup of the own name that no adapter reported.
    for (std::uint32_t a : localNameAddresses) {
        if (!Contains(newAddresses, a)) {
            newMacs.push_back(WideString(k_NoMac));
            newAddresses.push_back(a);
        }
    }
    lastRefresh = now;
    macAddresses.swap(newMacs);
    addresses.swap(newAddresses);
}

bool HostInfo::isLocalAddress(std::uint32_t address) {
    if ((address >> 24) == 127) {
        return true;
    }
    // In the list it marks an adapter without an address; it is no address of this host.
    if (address == k_NoAddress) {
        return false;
    }
    ScopedLock hold(lock());
    refreshAdapters();
    return Contains(addresses, address);
}

// Takes no lock itself; isLocalName calls it with the lock held.
bool HostInfo::isKnownName(const WideString& name) const noexcept {
    return ContainsNoCase(names, name);
}

bool HostInfo::isNotLocalName(const WideString& name) const noexcept {
    for (const WideString& s : notLocalNames) {
        if (s.equalsNoCase(name)) {
            return true;
        }
    }
    return false;
}

// Looks in the two remembered lists first, then resolves the name: one local IPv4 address among
// the results is enough. The verdict is stored, so the next query for that name in any letter case
// needs no lookup. A name that does not resolve is remembered as not local.
bool HostInfo::isLocalName(const WideString& name) {
    ScopedLock hold(lock());
    if (isKnownName(name)) {
        return true;
    }
    if (isNotLocalName(name)) {
        return false;
    }
    bool local = false;
    if (useAdapters) {
        try {
            const HostLookup resolved(name, HostLookup::k_IPv4Only);
            for (auto it = resolved.beginAddresses(); it != resolved.endAddresses(); it.next()) {
                if (it.current().getFamily() == IPAddress::k_IPv4 && isLocalAddress(it.current().toIPv4())) {
                    local = true;
                    break;
                }
            }
        } catch (const NotResolvedException&) {
            local = false;
        }
    }
    if (local) {
        names.push_back(name);
    } else {
        // Drops the oldest name, which is then resolved anew if asked for again.
        if (notLocalNames.size() >= k_MaxNotLocalNames) {
            notLocalNames.pop_front();
        }
        notLocalNames.push_back(name);
    }
    return local;
}

void HostInfo::getMacAddresses(Vector<WideString>& out) {
    ScopedLock hold(lock());
    refreshAdapters();
    out.clear();
    out.reserve(macAddresses.size());
    for (const WideString& mac : macAddresses) {
        if (mac.equalsNoCase(k_NoMac)) {
            continue;
        }
        bool seen = false;
        for (const WideString& s : out) {
            // Exact comparison: texts that differ only in letter case both stay. The adapters'
            // order is kept.
            if (s.compare(mac) == 0) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            out.push_back(mac);
        }
    }
}

bool IsLocalAddress(std::uint32_t address) {
    if (address == 0) {
        return false;
    }
    if (address >= k_FirstLoopback && address <= k_LastLoopback) {
        return true;
    }
    return HostInfo::instance(true)->isLocalAddress(address);
}

bool IsLocalHostName(const WideString& name) {
    if (name.empty() || name.size() > k_MaxNameLength) {
        return false;
    }
    const NarrowString narrow(name);
    const in_addr_t parsed = inet_addr(narrow.c_str());
    if (parsed != INADDR_NONE && parsed != 0) {
        return IsLocalAddress(ntohl(parsed));
    }
    return HostInfo::instance(true)->isLocalName(name);
}

void GetMacAddress(std::uint8_t mac[6]) {
    Vector<WideString> macs;
    HostInfo::instance(true)->getMacAddresses(macs);
    for (const WideString& text : macs) {
        if (text.equalsNoCase(HostInfo::k_NoMac)) {
            continue;
        }
        if (ReadMac(text, mac)) {
            return;
        }
        // Only the first MAC is tried; if it is unreadable, random bytes are used as when there is
        // none.
        break;
    }
    // The top bit is forced on, so the first byte lies in 0x80 to 0xFF (0x12 becomes 0x92). The
    // result is not stored: another call draws new bytes.
    mac[0] = static_cast<std::uint8_t>(std::rand() | 0x80);
    for (int i = 1; i < 6; ++i) {
        mac[i] = static_cast<std::uint8_t>(std::rand());
    }
}

} // namespace osdep
} // namespace vor
} // namespace zu
