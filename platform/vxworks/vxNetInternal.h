// Shared internals of the network stand-ins.
#pragma once

#include <string>
#include <vector>

namespace zuvx {

// One of the host's interfaces that is not loopback and has an IPv4 address.
struct HostInterface {
    std::string name;
    std::string address; // dotted text of its first IPv4 address
    std::string mac;     // "XX:XX:XX:XX:XX:XX", or "00:00:00:00:00:00" when the host gives none
};

// In the order the host lists them; empty when the host cannot list its interfaces.
std::vector<HostInterface> hostInterfaces();

} // namespace zuvx
