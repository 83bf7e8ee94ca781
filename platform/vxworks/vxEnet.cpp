// The network adapter functions. By default they report the host's interfaces that are not
// loopback and have an IPv4 address; tests fix the list. The list a count call finds is the one
// the index calls read until the next count.
#include "vxNetInternal.h"

#include "enetLib.h"
#include "vxNetworkTest.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct Adapters {
    std::mutex m;
    bool fixed = false;
    std::vector<vxtest::NetAdapter> list; // the fixed list, or the host's at the last count
    std::uint32_t countCalls = 0;
};

// Built by the first call and never destroyed: usable from static initialisers and exit.
Adapters& adapters() {
    static Adapters* a = new Adapters;
    return *a;
}

std::vector<vxtest::NetAdapter> HostAdapters() {
    std::vector<vxtest::NetAdapter> list;
    for (const zuvx::HostInterface& i : zuvx::hostInterfaces()) {
        vxtest::NetAdapter a;
        a.mac = i.mac;
        a.ip = i.address;
        list.push_back(a);
    }
    return list;
}

// Writes text into the caller's buffer by the rules of enetLib.h.
void WriteText(const std::string& text, bool unterminated, char* out, std::int32_t* length) {
    const std::size_t size = static_cast<std::size_t>(*length);
    if (unterminated) {
        // A misbehaving adapter: the buffer full of text and no terminating zero.
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = text.empty() ? 'X' : text[i % text.size()];
        }
        return;
    }
    const std::size_t n = std::min(text.size(), size);
    std::memcpy(out, text.data(), n);
    if (n < size) {
        out[n] = '\0';
    }
    *length = static_cast<std::int32_t>(n);
}

// The adapter of that index, or null; under the lock.
const vxtest::NetAdapter* Find(Adapters& a, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= a.list.size()) {
        return nullptr;
    }
    return &a.list[static_cast<std::size_t>(index)];
}

} // namespace

extern "C" int32_t enetGetNetworkDeviceCount(int32_t) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.m);
    ++a.countCalls;
    if (!a.fixed) {
        a.list = HostAdapters();
    }
    return static_cast<std::int32_t>(a.list.size());
}

namespace {

// One adapter's text (its MAC or its IP address), as both adapter functions hand it out.
std::int32_t AdapterText(std::int32_t index, std::string vxtest::NetAdapter::*text,
                         std::int32_t vxtest::NetAdapter::*result, char* out, std::int32_t* length) {
    if (out == nullptr || length == nullptr || *length < 1) {
        return -1;
    }
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.m);
    const vxtest::NetAdapter* adapter = Find(a, index);
    if (adapter == nullptr) {
        return -1;
    }
    if (adapter->*result < 0) {
        return adapter->*result;
    }
    WriteText(adapter->*text, adapter->unterminated, out, length);
    return 0;
}

} // namespace

extern "C" int32_t enetGetMACAddressByIndex(int32_t index, char* text, int32_t* length) {
    return AdapterText(index, &vxtest::NetAdapter::mac, &vxtest::NetAdapter::macResult, text, length);
}

extern "C" int32_t enetGetIPAddressByIndex(int32_t index, int32_t, char* text, int32_t* length, int32_t,
                                           uint32_t*, int32_t) {
    return AdapterText(index, &vxtest::NetAdapter::ip, &vxtest::NetAdapter::ipResult, text, length);
}

namespace vxtest {

void netAdapters(const std::vector<NetAdapter>& list) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.m);
    a.fixed = true;
    a.list = list;
}

void netAdaptersDefault() {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.m);
    a.fixed = false;
    a.list.clear();
}

std::uint32_t netAdapterCountCalls() {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.m);
    return a.countCalls;
}

} // namespace vxtest
