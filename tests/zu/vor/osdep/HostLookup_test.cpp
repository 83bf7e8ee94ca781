// Resolver queries use only numeric texts, "localhost" and texts that fail without asking a
// name server, so no test needs a network.
#include "zu/vor/osdep/HostLookup.h"

#include "zu/vor/osdep/GetRemoteHostAddresses.h"
#include "zu/vor/osdep/OSException.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

using zu::vor::Vector;
using zu::vor::WideString;
using zu::vor::exception::NotImplemented;
using zu::vor::osdep::GetRemoteHostAddresses;
using zu::vor::osdep::HostLookup;
using zu::vor::osdep::IPAddress;
using zu::vor::osdep::NotResolvedException;

namespace {

std::vector<std::uint32_t> Addresses(const HostLookup& lookup) {
    std::vector<std::uint32_t> out;
    for (auto it = lookup.beginAddresses(); it != lookup.endAddresses(); it.next()) {
        out.push_back(it.current().toIPv4());
    }
    return out;
}

std::vector<std::string> Names(const HostLookup& lookup) {
    std::vector<std::string> out;
    for (auto it = lookup.beginNames(); it != lookup.endNames(); ++it) {
        out.push_back(it.current().c_str());
    }
    return out;
}

// Each failed query must give this one exception with the same code and text. A different
// exception type is not caught here and fails the calling test.
void ExpectNotResolved(const WideString& name, std::uint32_t flags) {
    try {
        HostLookup lookup(name, flags);
        ADD_FAILURE() << "resolved";
    } catch (const NotResolvedException& e) {
        EXPECT_STREQ("zu/vor/osdep/HostLookup", e.file);
        EXPECT_EQ(257u, e.line);
        EXPECT_EQ(-1, e.getErrorCode());
        EXPECT_STREQ("Not able to resolve the network name or address", e.what());
    }
}

TEST(HostLookup, NumericTextGivesItsAddress) {
    const HostLookup lookup(u"10.1.2.3", HostLookup::k_IPv4Only);
    EXPECT_EQ(std::vector<std::uint32_t>{0x0A010203u}, Addresses(lookup));
    // No canonical names were asked for.
    EXPECT_TRUE(Names(lookup).empty());
    EXPECT_TRUE(lookup.beginNames() == lookup.endNames());
}

TEST(HostLookup, CanonicalNamesOnlyWhenAsked) {
    const HostLookup plain(u"localhost", HostLookup::k_IPv4Only);
    EXPECT_TRUE(Names(plain).empty());

    // 7 includes the IPv4 flag 2, so the address walk below meets no IPv6 entry.
    const HostLookup canonical(u"localhost", 7);
    const std::vector<std::uint32_t> addresses = Addresses(canonical);
    ASSERT_FALSE(addresses.empty());
    for (std::uint32_t a : addresses) {
        // The shift leaves the first octet, 0x7F or 127, so any loopback address will do, not just
        // 127.0.0.1.
        EXPECT_EQ(0x7Fu, a >> 24) << std::hex << a;
    }
    EXPECT_EQ(std::vector<std::string>{"localhost"}, Names(canonical));
}

TEST(HostLookup, OnlyFlagTwoRestrictsToIPv4) {
    // An IPv6 text resolves only when the query is not restricted to IPv4; its address is then
    // refused by the walk.
    for (std::uint32_t flags : {0u, 1u, 4u, 5u}) {
        // These values lack bit 2, so the constructor succeeds and the exception comes only from
        // beginAddresses(), which meets the IPv6 entry first.
        SCOPED_TRACE(flags);
        const HostLookup lookup(u"::1", flags);
        EXPECT_THROW(lookup.beginAddresses(), NotImplemented);
    }
    for (std::uint32_t flags : {2u, 3u, 6u, 7u}) {
        // These values contain bit 2, so the constructor itself throws.
        SCOPED_TRACE(flags);
        ExpectNotResolved(u"::1", flags);
    }
}

TEST(HostLookup, UnknownNameIsNotResolved) {
    // The empty name fails inside the resolver without a query to a name server.
    ExpectNotResolved(u"", HostLookup::k_IPv4Only);
    ExpectNotResolved(u"", 0);
}

// A result list built by hand: entries with and without addresses and names.
struct Chain {
    // The entries point into these members, so a Chain must outlive its iterators and must not be
    // copied: the entries of a copy would still point into the original.
    sockaddr_in a = Make(0x0A000001);
    sockaddr_in b = Make(0x0A000002);
    sockaddr_in6 six{};
    sockaddr unspecified{};
    char nameX[2] = "x";
    char nameY[2] = "y";
    // Zeroed, so an entry has no address, name or successor until one is set; e[2] stays that way.
    addrinfo e[6] = {};

    static sockaddr_in Make(std::uint32_t number) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        // Socket addresses hold network byte order, while toIPv4() gives the host order number
        // back.
        in.sin_addr.s_addr = htonl(number);
        return in;
    }
    static void Set(addrinfo& entry, int family, void* address, std::size_t length) {
        entry.ai_family = family;
        entry.ai_addr = static_cast<sockaddr*>(address);
        entry.ai_addrlen = static_cast<socklen_t>(length);
    }
    Chain() {
        six.sin6_family = AF_INET6;
        unspecified.sa_family = AF_UNSPEC;
        // e0: name only; e1: a; e2: nothing; e3: b and a name; e4: unspecified; e5: IPv6.
        e[0].ai_canonname = nameX;
        Set(e[1], AF_INET, &a, sizeof a);
        Set(e[3], AF_INET, &b, sizeof b);
        e[3].ai_canonname = nameY;
        Set(e[4], AF_UNSPEC, &unspecified, sizeof unspecified);
        Set(e[5], AF_INET6, &six, sizeof six);
        // Five links join six entries; e[5] keeps its null successor and ends the list.
        for (int i = 0; i < 5; ++i) {
            e[i].ai_next = &e[i + 1];
        }
    }
};

TEST(HostLookup, AddressWalkSkipsEntriesWithoutAnAddressInOrder) {
    Chain c;
    // The walk throws on reaching the IPv6 entry, so the list is cut before it to let the walk
    // reach its end.
    c.e[4].ai_next = nullptr; // without the IPv6 entry
    // Construction already moves to the first entry with an address: e[0] has only a name, so the
    // walk starts at e[1].
    HostLookup::AddressIterator it(&c.e[0]);
    ASSERT_EQ(&c.e[1], it.entry());
    EXPECT_EQ(0x0A000001u, it.current().toIPv4());
    it.next();
    ASSERT_EQ(&c.e[3], it.entry());
    EXPECT_EQ(0x0A000002u, it.current().toIPv4());
    it.next();
    // An entry of family unspecified carries an empty address.
    ASSERT_EQ(&c.e[4], it.entry());
    EXPECT_EQ(IPAddress::k_None, it.current().getFamily());
    it.next();
    // A null entry is the end, and reading there gives an empty address instead of following the
    // null pointer.
    EXPECT_TRUE(it == HostLookup::AddressIterator(nullptr));
    EXPECT_EQ(IPAddress::k_None, it.current().getFamily());
    // Stepping past the end stays at the end.
    it.next();
    EXPECT_EQ(nullptr, it.entry());
}

TEST(HostLookup, AddressWalkRefusesAnIPv6Entry) {
    Chain c;
    HostLookup::AddressIterator it(&c.e[3]);
    // This step lands on e[4], whose unspecified family is accepted. The next one reaches e[5] and
    // throws while stepping, before current() is called.
    it.next();
    EXPECT_THROW(it.next(), NotImplemented);
}

TEST(HostLookup, NameWalkSkipsEntriesWithoutAName) {
    // The full list is used here: this walk looks only at names, so it passes the IPv6 entry,
    // which has none, without throwing.
    Chain c;
    HostLookup::NameIterator it(&c.e[0]);
    ASSERT_EQ(&c.e[0], it.entry());
    EXPECT_STREQ("x", it.current().c_str());
    it.next();
    ASSERT_EQ(&c.e[3], it.entry());
    EXPECT_STREQ("y", it.current().c_str());
    it.next();
    EXPECT_TRUE(it == HostLookup::NameIterator(nullptr));
}

TEST(GetRemoteHostAddresses, EmptiesTheListAndAppendsTheAddresses) {
    Vector<std::uint32_t> out;
    // An old entry that must be gone afterwards, which the size of 1 below proves.
    out.push_back(0xDEADBEEF);
    GetRemoteHostAddresses(u"192.168.7.9", out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(0xC0A80709u, out[0]);

    GetRemoteHostAddresses(u"localhost", out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(0x7Fu, out[0] >> 24);
}

TEST(GetRemoteHostAddresses, FailedQueryLeavesTheListEmpty) {
    // "::1" fails like the empty name because this query is restricted to IPv4; otherwise it would
    // resolve and the walk would throw NotImplemented.
    for (const char16_t* name : {u"", u"::1"}) {
        Vector<std::uint32_t> out;
        out.push_back(1);
        try {
            GetRemoteHostAddresses(name, out);
            ADD_FAILURE() << "resolved";
        } catch (const NotResolvedException& e) {
            // File and line are those of HostLookup, so its exception reaches the caller
            // unchanged.
            EXPECT_STREQ("zu/vor/osdep/HostLookup", e.file);
            EXPECT_EQ(257u, e.line);
        }
        // The old entry is gone although the call threw, so a caller cannot take earlier addresses
        // for an answer.
        EXPECT_TRUE(out.empty());
    }
}

} // namespace
