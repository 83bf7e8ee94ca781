// Controls of the network stand-ins for tests only: the interface that index 2 names, the
// adapter list, and reverse and forward host names. Product code never calls these. Addresses are numbers
// with the first dotted part in the top byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

// Index 2 names this interface, and ifAddrGet of that name answers the address text (at most 15
// characters); a null address makes ifAddrGet of it fail.
void netInterface(const char* name, const char* address);
// ifIndexToIfName(2) fails.
void netInterfaceAbsent();
// Back to the host's own interfaces.
void netInterfaceDefault();

// One adapter as the adapter functions report it.
struct NetAdapter {
    std::string mac;            // written by enetGetMACAddressByIndex
    std::string ip;             // written by enetGetIPAddressByIndex
    std::int32_t macResult = 0; // negative: that call fails and writes nothing
    std::int32_t ipResult = 0;
    // The calls fill the whole buffer with the text, repeated, and write no terminating zero.
    bool unterminated = false;
};
// The adapter functions report exactly these adapters.
void netAdapters(const std::vector<NetAdapter>& adapters);
// Back to the host's own: every interface that is not loopback and has an IPv4 address.
void netAdaptersDefault();
// How often enetGetNetworkDeviceCount has been called since the process started.
std::uint32_t netAdapterCountCalls();

// hostGetByAddr answers this name for the address.
void hostName(std::uint32_t address, const char* name);
// true: addresses without a name given here fail at once, without asking the system's resolver.
void hostNamesOnly(bool only);
// Forgets the names given and asks the system's resolver again.
void hostNamesClear();

// getaddrinfo answers these IPv4 addresses, in this order, for the name (compared without regard
// to ASCII case); an empty list makes the name fail.
void hostAddresses(const char* name, const std::vector<std::uint32_t>& addresses);
// true: names without addresses given here fail at once, without asking the system's resolver;
// dotted addresses are still answered.
void hostAddressesOnly(bool only);
// Forgets the addresses given and asks the system's resolver again.
void hostAddressesClear();

} // namespace vxtest
