/*
 * Holds one address as a family tag plus bytes in network order, and converts between that form,
 * socket addresses and plain numbers. Resolver entries pass through the socket address conversion,
 * which accepts IPv4 alone, and the number is then read back from the bytes. The parser of dotted
 * text stands apart: it builds the number directly and touches no address object.
 */
#include "zu/vor/osdep/IPAddress.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Tokenizer.h"
#include "zu/vor/osdep/StringToInteger.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace zu {
namespace vor {
namespace osdep {

void IPAddress::clear() noexcept {
    std::memset(bytes_, 0, sizeof bytes_);
    family_ = k_None;
}

std::uint32_t IPAddress::getLength() const noexcept {
    switch (family_) {
    case k_IPv4:
        return 4;
    case k_IPv6:
        return 16;
    default:
        return 0;
    }
}

void IPAddress::setBytes(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t family) {
    // Both checks come before clear(), so a throw leaves the old address intact.
    if (family != k_IPv4 && family != k_IPv6) {
        throw exception::InvalidArgument(k_SourceFile, k_BadFamilyLine);
    }
    if (length != (family == k_IPv4 ? 4u : 16u)) {
        throw exception::InvalidArgument(k_SourceFile, k_BadLengthLine);
    }
    // Clearing first zeroes the 12 bytes behind an IPv4 address that the copy does not reach.
    clear();
    std::memcpy(bytes_, bytes, length);
    family_ = family;
}

void IPAddress::setFromSockAddr(const sockaddr* address, std::uint32_t length) {
    clear();
    switch (address->sa_family) {
    case AF_INET: {
        if (length < sizeof(sockaddr_in)) {
            throw exception::InvalidArgument(k_SourceFile, k_ShortSockAddrLine);
        }
        // Copied out rather than read through a cast pointer: the caller's bytes need not be
        // aligned for the struct.
        sockaddr_in in;
        std::memcpy(&in, address, sizeof in);
        const std::uint32_t number = ntohl(in.sin_addr.s_addr);
        bytes_[0] = static_cast<std::uint8_t>(number >> 24);
        bytes_[1] = static_cast<std::uint8_t>(number >> 16);
        bytes_[2] = static_cast<std::uint8_t>(number >> 8);
        bytes_[3] = static_cast<std::uint8_t>(number);
        family_ = k_IPv4;
        return;
    }
    case AF_UNSPEC:
        return;
    case AF_INET6:
        // Only IPv4 is supported.
        throw exception::NotImplemented(k_SourceFile, k_IPv6SockAddrLine);
    default:
        throw exception::InvalidArgument(k_SourceFile, k_OtherSockAddrLine);
    }
}

std::uint32_t IPAddress::toIPv4() const {
    if (family_ != k_IPv4) {
        throw exception::InvalidOperation(k_SourceFile, k_NotIPv4Line);
    }
    // Each byte is widened before the shift; as a plain int, a first part of 128 or more would not
    // fit when shifted by 24.
    return (std::uint32_t(bytes_[0]) << 24) | (std::uint32_t(bytes_[1]) << 16) |
           (std::uint32_t(bytes_[2]) << 8) | std::uint32_t(bytes_[3]);
}

bool AssignAddressFromAddrInfo(const addrinfo& entry, IPAddress& address) {
    if (entry.ai_addr == nullptr) {
        return false;
    }
    try {
        address.setFromSockAddr(entry.ai_addr, static_cast<std::uint32_t>(entry.ai_addrlen));
    } catch (...) {
        address.clear();
        throw;
    }
    return true;
}

bool ParseIPv4Text(const NarrowString& text, std::uint32_t& address) {
    // Offsets into text, with end one past the last character; begin equal to end is an empty
    // part.
    struct Part {
        std::uint32_t begin;
        std::uint32_t end;
    };
    Part parts[4];
    std::uint32_t count = 0;
    Tokenizer<NarrowString> tokens(text, NarrowString("."), true);
    while (tokens.hasMoreTokens()) {
        // A fifth part ends the parse before it could be written past the array.
        if (count == 4) {
            return false;
        }
        const std::uint32_t begin = tokens.getPosition();
        tokens.nextToken();
        parts[count++] = Part{begin, tokens.getPosition() - 1};
    }
    // Parts are counted before any is converted, so a host name such as "a.b" gives false and not
    // an exception.
    if (count != 4) {
        return false;
    }
    std::uint32_t value = 0;
    for (const Part& part : parts) {
        const char* digits = text.c_str() + part.begin;
        const std::uint32_t length = part.end - part.begin;
        // The conversion takes a sign ("-1" as 255); an address part never has one.
        if (length != 0 && (digits[0] == '-' || digits[0] == '+')) {
            throw exception::UnableToConvert(IPAddress::k_SourceFile, __LINE__);
        }
        value = (value << 8) + StringToInteger<std::uint8_t>(digits, length, 10, true);
    }
    address = value;
    return true;
}

} // namespace osdep
} // namespace vor
} // namespace zu
