#include "zu/vor/osdep/HostName.h"

#include "zu/vor/osdep/AtomicInt32.h"
#include "zu/vor/osdep/CriticalSection.h"
#include "zu/vor/osdep/DebugOutput.h"

#include "ifLib.h"

#include <cerrno>

namespace zu {
namespace vor {
namespace osdep {

namespace {

constexpr unsigned short k_InterfaceIndex = 2;
constexpr const char* k_Loopback = "127.0.0.1";

// Built on first use and never destroyed: the name may be asked for from another file's static
// initialiser (before this file's would have run) or destructor.
struct CachedName {
    WideString name;
    CriticalSection lock;
    AtomicInt32 ready{0};
};
CachedName& Cached() {
    static CachedName* const cached = new CachedName;
    return *cached;
}

bool IsBlank(WChar c) noexcept {
    return c == u' ' || c == u'\t';
}
bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

} // namespace

WideString GetInterfaceAddressText(bool) {
    char name[32] = {};
    if (ifIndexToIfName(k_InterfaceIndex, name) != OK) {
        OutputDebugStringFormatted("No network interface %u (errno 0x%x); the host is named %s",
                                   unsigned(k_InterfaceIndex), unsigned(errno), k_Loopback);
        return WideString(k_Loopback);
    }
    name[sizeof name - 1] = '\0';
    // Room for "255.255.255.255" and its terminating zero.
    char text[16] = {};
    if (ifAddrGet(name, text) != OK) {
        OutputDebugStringFormatted(
            "No IPv4 address on network interface %s (errno 0x%x); the host is named %s", name,
            unsigned(errno), k_Loopback);
        return WideString(k_Loopback);
    }
    text[sizeof text - 1] = '\0';
    return WideString(text);
}

const WideString& GetCachedHostName() {
    CachedName& cached = Cached();
    if (cached.ready.get() == 1) {
        return cached.name;
    }
    cached.lock.lock();
    try {
        if (cached.ready.get() == 0) {
            cached.name = GetInterfaceAddressText(false);
            // set() releases: a reader that sees the flag (an acquiring read) sees the whole name.
            cached.ready.set(1);
        }
    } catch (...) {
        cached.lock.unlock();
        throw;
    }
    cached.lock.unlock();
    return cached.name;
}

WideString StripSpaces(const WideString& text) {
    const std::uint32_t n = text.size();
    std::uint32_t begin = 0;
    while (begin < n && IsBlank(text[begin])) {
        ++begin;
    }
    std::uint32_t end = begin;
    while (end < n && !IsBlank(text[end])) {
        ++end;
    }
    return WideString(text.c_str() + begin, end - begin);
}

char* StripSpaces(char* text) noexcept {
    while (IsBlank(*text)) {
        ++text;
    }
    char* end = text;
    while (*end != '\0' && !IsBlank(*end)) {
        ++end;
    }
    *end = '\0';
    return text;
}

} // namespace osdep
} // namespace vor
} // namespace zu
