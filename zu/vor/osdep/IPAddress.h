// One network address taken from a resolver result, and the dotted IPv4 text as a number.
//
// Everywhere in the system an IPv4 address is a std::uint32_t whose most significant byte is
// the first part of the dotted text (10.0.0.5 is 0x0A000005), on every host. Socket structures
// hold it in network byte order; the conversion happens where one is read or written.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

struct sockaddr;
struct addrinfo;

namespace zu {
namespace vor {
namespace osdep {

class IPAddress {
public:
    static constexpr const char* k_SourceFile = "zu/vor/osdep/IPAddress";
    // The lines of the failures, by cause.
    static constexpr std::uint32_t k_BadFamilyLine = 198;     // setBytes: family not IPv4 or IPv6
    static constexpr std::uint32_t k_BadLengthLine = 202;     // setBytes: length not the family's
    static constexpr std::uint32_t k_ShortSockAddrLine = 217; // IPv4 socket address shorter than its struct
    static constexpr std::uint32_t k_IPv6SockAddrLine = 236;  // IPv6 socket address: NotImplemented
    static constexpr std::uint32_t k_OtherSockAddrLine = 246; // any other socket address family
    static constexpr std::uint32_t k_NotIPv4Line = 519;       // toIPv4 of an address that is not IPv4

    // Families.
    static constexpr std::uint8_t k_None = 0;
    static constexpr std::uint8_t k_IPv4 = 1;
    static constexpr std::uint8_t k_IPv6 = 2;

    // Family none, all bytes 0.
    IPAddress() noexcept { clear(); }

    void clear() noexcept;

    // bytes: the address in network order (an IPv4 address's first dotted part first).
    // InvalidArgument: family not k_IPv4 or k_IPv6 (line 198, before the length is looked at),
    // length not 4 or 16 as the family needs (line 202). Nothing changes when it throws.
    void setBytes(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t family);

    // Takes the address of a socket address of `length` bytes. The address is cleared first, so
    // after a failure it is empty. AF_INET: length below sizeof(sockaddr_in) throws
    // InvalidArgument (line 217); AF_UNSPEC: stays empty; AF_INET6: NotImplemented (line 236);
    // any other family: InvalidArgument (line 246).
    void setFromSockAddr(const sockaddr* address, std::uint32_t length);

    // The IPv4 address as a number (first dotted part in the top byte); InvalidOperation
    // (line 519) when the family is not IPv4.
    std::uint32_t toIPv4() const;

    std::uint8_t getFamily() const noexcept { return family_; }
    // 0 for none, 4 for IPv4, 16 for IPv6.
    std::uint32_t getLength() const noexcept;
    // 16 bytes; the first getLength() of them are the address, in network order.
    const std::uint8_t* getBytes() const noexcept { return bytes_; }

private:
    std::uint8_t bytes_[16];
    std::uint8_t family_;
};

// True when the resolver entry carries an address (ai_addr not null), which is then assigned
// with setFromSockAddr; false leaves the address untouched. When setFromSockAddr throws, the
// address is left cleared and the exception passes on.
bool AssignAddressFromAddrInfo(const addrinfo& entry, IPAddress& address);

// Dotted IPv4 text to a number, the first part in the top byte: "10.0.0.5" gives 0x0A000005.
// The text is split at every '.', empty parts kept. Not exactly four parts: false, and address
// is left untouched. Four parts: each must be decimal digits only, 0 to 255, or UnableToConvert
// is thrown (an empty part, a blank, a value above 255, a sign: "10.0.0.-1" is refused);
// address changes only when all four are good.
bool ParseIPv4Text(const NarrowString& text, std::uint32_t& address);

} // namespace osdep
} // namespace vor
} // namespace zu
