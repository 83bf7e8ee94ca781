/*
 * Checks that IPAddress keeps its family, length and 16 bytes in step however it is filled: from
 * raw bytes, from a socket address or from a resolver entry. A refused setBytes keeps the old
 * address, while a failed setFromSockAddr leaves it cleared, so the failure cases start from a
 * loaded address to tell the two apart. Many failures are matched by the file and line carried in
 * the exception as well as by its type. ParseIPv4Text is tested apart from the class, with a
 * sentinel showing when its output was written.
 */
#include "zu/vor/osdep/IPAddress.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <cstring>

using zu::vor::NarrowString;
using zu::vor::exception::Exception;
using zu::vor::exception::InvalidArgument;
using zu::vor::exception::InvalidOperation;
using zu::vor::exception::NotImplemented;
using zu::vor::exception::UnableToConvert;
using zu::vor::osdep::AssignAddressFromAddrInfo;
using zu::vor::osdep::IPAddress;
using zu::vor::osdep::ParseIPv4Text;

namespace {

// Takes the address as a host-order number with the first dotted part in the top byte. htonl puts
// it in network order, so 0x0A000005 lies in memory as 10, 0, 0, 5 on every host.
sockaddr_in IPv4SockAddr(std::uint32_t number) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(80);
    in.sin_addr.s_addr = htonl(number);
    return in;
}

IPAddress Loaded(std::uint32_t number) {
    IPAddress a;
    const sockaddr_in in = IPv4SockAddr(number);
    // The socket address is a local that ends with this function, so the returned address has to
    // hold its own bytes.
    a.setFromSockAddr(reinterpret_cast<const sockaddr*>(&in), sizeof in);
    return a;
}

void ExpectCleared(const IPAddress& a) {
    EXPECT_EQ(IPAddress::k_None, a.getFamily());
    EXPECT_EQ(0u, a.getLength());
    // Goes over all 16 bytes because the length is 0 here. A loop bounded by getLength() would
    // check nothing and miss bytes left from an earlier address.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(0, a.getBytes()[i]) << i;
    }
}

TEST(IPAddress, StartsClearedAndClearForgetsTheAddress) {
    IPAddress a;
    ExpectCleared(a);
    a = Loaded(0x0A000005);
    a.clear();
    ExpectCleared(a);
}

TEST(IPAddress, SetBytesChecksTheFamilyBeforeTheLength) {
    // One array serves both families. IPv4 takes the first four bytes, and the non-zero ones
    // behind them would show up if too much were copied.
    const std::uint8_t bytes[16] = {10, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        std::uint8_t family;
        std::uint32_t length;
        std::uint32_t line; // 0: accepted
    };
    const Case cases[] = {
        {IPAddress::k_IPv4, 4, 0},
        {IPAddress::k_IPv6, 16, 0},
        {IPAddress::k_IPv4, 16, 202},
        {IPAddress::k_IPv4, 0, 202},
        {IPAddress::k_IPv6, 4, 202},
        {IPAddress::k_None, 4, 198},
        {3, 4, 198},
        {3, 16, 198},
        {3, 7, 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << int(c.family) << " length " << c.length);
        IPAddress a = Loaded(0xC0A80001);
        if (c.line == 0) {
            a.setBytes(bytes, c.length, c.family);
            EXPECT_EQ(c.family, a.getFamily());
            EXPECT_EQ(c.length, a.getLength());
            EXPECT_EQ(0, std::memcmp(bytes, a.getBytes(), c.length));
            // Bytes past the length have to be zero. The address loaded before the call held only
            // four, so here this mainly catches copying beyond the given length.
            for (std::uint32_t i = c.length; i < 16; ++i) {
                EXPECT_EQ(0, a.getBytes()[i]);
            }
            continue;
        }
        try {
            a.setBytes(bytes, c.length, c.family);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ("zu/vor/osdep/IPAddress", e.file);
            EXPECT_EQ(c.line, e.line);
        }
        // A refused call leaves the old address.
        EXPECT_EQ(0xC0A80001u, a.toIPv4());
    }
}

TEST(IPAddress, ToIPv4PutsTheFirstDottedPartInTheTopByte) {
    // The same numbers on a little-endian and a big-endian host.
    const std::uint8_t bytes[4] = {192, 168, 1, 2};
    IPAddress a;
    a.setBytes(bytes, 4, IPAddress::k_IPv4);
    // 192, 168, 1 and 2 are C0, A8, 01 and 02 in hex, and with the first part on top they make
    // 0xC0A80102.
    EXPECT_EQ(0xC0A80102u, a.toIPv4());

    const IPAddress b = Loaded(0x0A000005);
    EXPECT_EQ(0x0A000005u, b.toIPv4());
    // The other direction: the bytes are kept in network order whatever the order of the host.
    const std::uint8_t expected[4] = {10, 0, 0, 5};
    EXPECT_EQ(0, std::memcmp(expected, b.getBytes(), 4));
}

TEST(IPAddress, ToIPv4OfAnythingButIPv4IsInvalid) {
    IPAddress none;
    IPAddress six;
    // The fourteen bytes not listed are zero, which the language guarantees for a partly
    // initialised array.
    const std::uint8_t bytes[16] = {0xFE, 0x80};
    six.setBytes(bytes, 16, IPAddress::k_IPv6);
    // An address with no family and an IPv6 one have to fail alike. Neither may yield a number
    // made from its first four bytes.
    for (const IPAddress* a : {&none, &six}) {
        try {
            a->toIPv4();
            ADD_FAILURE() << "no exception";
        } catch (const InvalidOperation& e) {
            EXPECT_STREQ("zu/vor/osdep/IPAddress", e.file);
            EXPECT_EQ(519u, e.line);
        }
    }
}

// The outcome of setFromSockAddr: the kind and line of the failure, or none.
enum class Kind { Ok, InvalidArgument, NotImplemented };

// Turns the exception into a value so that outcomes fit in a table. line is zeroed first because
// success has none to report. An exception of another type is not caught here and fails the test.
Kind SetFrom(IPAddress& a, const void* address, std::uint32_t length, std::uint32_t& line) {
    line = 0;
    try {
        a.setFromSockAddr(static_cast<const sockaddr*>(address), length);
        return Kind::Ok;
    } catch (const InvalidArgument& e) {
        line = e.line;
        EXPECT_STREQ("zu/vor/osdep/IPAddress", e.file);
        return Kind::InvalidArgument;
    } catch (const NotImplemented& e) {
        line = e.line;
        EXPECT_STREQ("zu/vor/osdep/IPAddress", e.file);
        return Kind::NotImplemented;
    }
}

TEST(IPAddress, SetFromSockAddrOfEachFamily) {
    const sockaddr_in in = IPv4SockAddr(0x7F000001);
    // More room than a sockaddr_in needs, passed with its full size: a longer length is accepted,
    // so the length check is a lower bound.
    sockaddr_storage roomy{};
    std::memcpy(&roomy, &in, sizeof in);
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_addr.s6_addr[15] = 1;
    // An unspecified family is no error. It succeeds and gives a cleared address.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    sockaddr_un local{};
    local.sun_family = AF_UNIX;

    struct Case {
        const char* what;
        const void* address;
        std::uint32_t length;
        Kind kind;
        std::uint32_t line;
        std::uint8_t family; // after the call
    };
    const Case cases[] = {
        {"IPv4", &in, sizeof in, Kind::Ok, 0, IPAddress::k_IPv4},
        {"IPv4 in a larger buffer", &roomy, sizeof roomy, Kind::Ok, 0, IPAddress::k_IPv4},
        {"IPv4, one byte short", &in, sizeof in - 1, Kind::InvalidArgument, 217, IPAddress::k_None},
        {"IPv4, no length", &in, 0, Kind::InvalidArgument, 217, IPAddress::k_None},
        {"unspecified", &unspecified, sizeof unspecified, Kind::Ok, 0, IPAddress::k_None},
        {"IPv6", &in6, sizeof in6, Kind::NotImplemented, 236, IPAddress::k_None},
        {"local socket", &local, sizeof local, Kind::InvalidArgument, 246, IPAddress::k_None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failure leaves the address cleared, not the old one.
        IPAddress a = Loaded(0x0A000005);
        std::uint32_t line = 0;
        EXPECT_EQ(c.kind, SetFrom(a, c.address, c.length, line));
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.family, a.getFamily());
        // toIPv4() throws for anything but IPv4, so the number may only be read in this branch.
        if (c.family == IPAddress::k_IPv4) {
            EXPECT_EQ(0x7F000001u, a.toIPv4());
        } else {
            ExpectCleared(a);
        }
    }
}

TEST(IPAddress, AssignFromAddrInfoNeedsAnAddress) {
    sockaddr_in in = IPv4SockAddr(0x0A010203);
    addrinfo entry{};
    IPAddress a = Loaded(0x0A000005);

    // The zeroed entry has a null ai_addr. That is answered with false before the target is
    // touched, so the loaded address survives.
    EXPECT_FALSE(AssignAddressFromAddrInfo(entry, a));
    EXPECT_EQ(0x0A000005u, a.toIPv4()); // untouched

    entry.ai_family = AF_INET;
    entry.ai_addr = reinterpret_cast<sockaddr*>(&in);
    entry.ai_addrlen = sizeof in;
    EXPECT_TRUE(AssignAddressFromAddrInfo(entry, a));
    EXPECT_EQ(0x0A010203u, a.toIPv4());

    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    entry.ai_family = AF_INET6;
    entry.ai_addr = reinterpret_cast<sockaddr*>(&in6);
    entry.ai_addrlen = sizeof in6;
    // Here the entry does have an address, so the failure comes from setting it, and the target
    // has already lost its old 10.1.2.3.
    EXPECT_THROW(AssignAddressFromAddrInfo(entry, a), NotImplemented);
    ExpectCleared(a);
}

TEST(ParseIPv4Text, Table) {
    // No text in the table stands for this address, so finding it afterwards means that nothing
    // was written.
    constexpr std::uint32_t k_Untouched = 0x5A5A5A5A;
    // The number of parts is judged before their contents. "10.0.5" has three parts and gives
    // False, while "10.0.0." has four with the last one empty and throws.
    enum Result { True, False, Throws };
    struct Case {
        const char* text;
        Result result;
        std::uint32_t address;
    };
    const Case cases[] = {
        {"10.0.0.5", True, 0x0A000005},
        {"192.168.1.2", True, 0xC0A80102},
        {"255.255.255.255", True, 0xFFFFFFFF},
        {"0.0.0.0", True, 0},
        {"010.0.0.1", True, 0x0A000001}, // decimal, not octal
        {"10.0.5", False, k_Untouched},
        {"10.0.0.0.5", False, k_Untouched},
        {"", False, k_Untouched},
        {"10", False, k_Untouched},
        {"...", Throws, k_Untouched}, // four empty parts
        {"10..0.5", Throws, k_Untouched},
        {"10.0.0.", Throws, k_Untouched},
        {"10.0.0.256", Throws, k_Untouched},
        {"10.0.0.1000", Throws, k_Untouched},
        {"10.0.0.-1", Throws, k_Untouched},
        {"10.0.0.-0", Throws, k_Untouched},
        {"+5.0.0.1", Throws, k_Untouched},
        {"10.+0.0.1", Throws, k_Untouched},
        {" 10.0.0.1", Throws, k_Untouched},
        {"10.0.0.1 ", Throws, k_Untouched},
        {"10.0.0.1a", Throws, k_Untouched},
        {"10.0x1.0.1", Throws, k_Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t address = k_Untouched;
        switch (c.result) {
        case True:
            EXPECT_TRUE(ParseIPv4Text(NarrowString(c.text), address));
            break;
        case False:
            EXPECT_FALSE(ParseIPv4Text(NarrowString(c.text), address));
            break;
        case Throws:
            EXPECT_THROW(ParseIPv4Text(NarrowString(c.text), address), UnableToConvert);
            break;
        }
        EXPECT_EQ(c.address, address);
    }
}

} // namespace
