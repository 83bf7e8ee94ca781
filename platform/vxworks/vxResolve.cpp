// Forward host lookup (getaddrinfo) as the controller's network stack offers it. A development
// host would ask its own name service, so tests can give names their addresses here and switch
// off the host's resolver; everything not answered here goes to the host's getaddrinfo.
#include "vxNetworkTest.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

std::string FoldCase(const char* text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

struct Resolver {
    std::mutex m;
    std::map<std::string, std::vector<std::uint32_t>> addresses; // by folded name
    bool only = false;
    std::set<const addrinfo*> answered; // result lists made here
};

// Built by the first call and never destroyed: usable from static initialisers and exit.
Resolver& resolver() {
    static Resolver* r = new Resolver;
    return *r;
}

// One entry of a list made here: the entry and its socket address in one block.
struct Entry {
    addrinfo info;
    sockaddr_in address;
};

void FreeList(addrinfo* list) {
    while (list != nullptr) {
        addrinfo* next = list->ai_next;
        delete[] list->ai_canonname;
        delete reinterpret_cast<Entry*>(list);
        list = next;
    }
}

addrinfo* MakeList(const char* name, const std::vector<std::uint32_t>& numbers, const addrinfo* hints) {
    addrinfo* head = nullptr;
    addrinfo** link = &head;
    for (std::uint32_t number : numbers) {
        Entry* e = new Entry{};
        e->address.sin_family = AF_INET;
        e->address.sin_addr.s_addr = htonl(number);
        e->info.ai_family = AF_INET;
        e->info.ai_socktype = hints != nullptr ? hints->ai_socktype : 0;
        e->info.ai_protocol = hints != nullptr ? hints->ai_protocol : 0;
        e->info.ai_addrlen = sizeof e->address;
        e->info.ai_addr = reinterpret_cast<sockaddr*>(&e->address);
        if (head == nullptr && hints != nullptr && (hints->ai_flags & AI_CANONNAME) != 0) {
            e->info.ai_canonname = new char[std::strlen(name) + 1];
            std::strcpy(e->info.ai_canonname, name);
        }
        *link = &e->info;
        link = &e->info.ai_next;
    }
    return head;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfo = void (*)(addrinfo*);

} // namespace

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** result) {
    if (name != nullptr && result != nullptr && service == nullptr &&
        (hints == nullptr || hints->ai_family == AF_INET || hints->ai_family == AF_UNSPEC)) {
        Resolver& r = resolver();
        std::lock_guard<std::mutex> lock(r.m);
        std::vector<std::uint32_t> numbers;
        auto given = r.addresses.find(FoldCase(name));
        in_addr dotted{};
        if (given != r.addresses.end()) {
            numbers = given->second;
        } else if (r.only && inet_pton(AF_INET, name, &dotted) == 1) {
            numbers.push_back(ntohl(dotted.s_addr));
        }
        if (given != r.addresses.end() || r.only) {
            if (numbers.empty()) {
                return EAI_NONAME;
            }
            *result = MakeList(name, numbers, hints);
            r.answered.insert(*result);
            return 0;
        }
    }
    static const GetAddrInfo system = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system != nullptr ? system(name, service, hints, result) : EAI_FAIL;
}

extern "C" void freeaddrinfo(addrinfo* list) noexcept {
    {
        Resolver& r = resolver();
        std::lock_guard<std::mutex> lock(r.m);
        if (r.answered.erase(list) != 0) {
            FreeList(list);
            return;
        }
    }
    static const FreeAddrInfo system = reinterpret_cast<FreeAddrInfo>(dlsym(RTLD_NEXT, "freeaddrinfo"));
    if (system != nullptr && list != nullptr) {
        system(list);
    }
}

namespace vxtest {

void hostAddresses(const char* name, const std::vector<std::uint32_t>& addresses) {
    Resolver& r = resolver();
    std::lock_guard<std::mutex> lock(r.m);
    r.addresses[FoldCase(name != nullptr ? name : "")] = addresses;
}

void hostAddressesOnly(bool only) {
    Resolver& r = resolver();
    std::lock_guard<std::mutex> lock(r.m);
    r.only = only;
}

void hostAddressesClear() {
    Resolver& r = resolver();
    std::lock_guard<std::mutex> lock(r.m);
    r.addresses.clear();
    r.only = false;
}

} // namespace vxtest
