// The network stand-ins: interface index 2, reverse names and the adapter functions. Nothing
// here sends a packet: reverse names come from the fixed table or, for 127.0.0.1, from the
// host's own file.
#include "enetLib.h"
#include "hostLib.h"
#include "ifLib.h"
#include "vxNetworkTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The interface, the adapters and the name table live outside the fixture and outlast a case, so
// each one is set back here. Otherwise a fixed value such as "ctl0" would leak into the cases that
// look at the host's own network.
class Network : public testing::Test {
protected:
    void TearDown() override {
        vxtest::netInterfaceDefault();
        vxtest::netAdaptersDefault();
        vxtest::hostNamesClear();
    }
};

// The number of a dotted text, or 0 when it is none.
std::uint32_t Number(const char* text) {
    in_addr a{};
    return inet_pton(AF_INET, text, &a) == 1 ? ntohl(a.s_addr) : 0;
}

TEST_F(Network, IndexTwoIsByDefaultAnInterfaceWithAnIPv4Address) {
    char name[32] = {};
    if (ifIndexToIfName(2, name) != OK) {
        // A host without such an interface: the address call has nothing to answer either.
        EXPECT_EQ(ENXIO, errno);
        GTEST_SKIP() << "this host has no interface with an IPv4 address besides loopback";
    }
    ASSERT_NE('\0', name[0]);
    // The name and its closing zero must fit in 16 bytes.
    ASSERT_LT(std::strlen(name), 16u);
    char text[16] = {};
    ASSERT_EQ(OK, ifAddrGet(name, text));
    const std::uint32_t address = Number(text);
    EXPECT_NE(0u, address) << text;
    EXPECT_NE(127u, address >> 24) << text;
}

TEST_F(Network, IndexTwoAsFixedByATest) {
    vxtest::netInterface("ctl0", "10.9.8.7");
    char name[32] = {};
    ASSERT_EQ(OK, ifIndexToIfName(2, name));
    EXPECT_STREQ("ctl0", name);
    char text[16] = {};
    ASSERT_EQ(OK, ifAddrGet(name, text));
    EXPECT_STREQ("10.9.8.7", text);

    // The longest address fills the 16 bytes exactly.
    vxtest::netInterface("ctl0", "255.255.255.255");
    // Four parts of three digits and three dots make 15 characters, and the zero is the sixteenth.
    // The seventeenth byte is a guard that must keep its 'X'.
    char exact[17];
    std::memset(exact, 'X', sizeof exact);
    ASSERT_EQ(OK, ifAddrGet(name, exact));
    EXPECT_STREQ("255.255.255.255", exact);
    EXPECT_EQ('X', exact[16]);

    // A null address stands for an interface that exists but has no address: the name from the
    // earlier call is still "ctl0", and just the address call fails.
    vxtest::netInterface("ctl0", nullptr);
    errno = 0;
    EXPECT_EQ(ERROR, ifAddrGet(name, text));
    EXPECT_EQ(ENXIO, errno);

    vxtest::netInterfaceAbsent();
    errno = 0;
    EXPECT_EQ(ERROR, ifIndexToIfName(2, name));
    EXPECT_EQ(ENXIO, errno);
}

TEST_F(Network, UnknownInterfacesFail) {
    char name[32] = {};
    EXPECT_EQ(ERROR, ifIndexToIfName(60000, name));
    char text[16] = {};
    char unknown[] = "no-such-if";
    EXPECT_EQ(ERROR, ifAddrGet(unknown, text));
}

TEST_F(Network, ReverseNamesFromTheFixedTable) {
    // With the table as the one source, the third address below is unknown at once and no resolver
    // is asked.
    vxtest::hostNamesOnly(true);
    vxtest::hostName(0x0A000001, "far-host");
    // This name is meant to be longer than the result buffer allows. The call must cut it to
    // MAXHOSTNAMELEN characters, and the extra byte in name holds the zero.
    vxtest::hostName(0x0A000002, std::string(100, 'n').c_str());
    char name[MAXHOSTNAMELEN + 1];
    // The call takes an in_addr's s_addr, in network byte order.
    ASSERT_EQ(OK, hostGetByAddr(static_cast<int>(htonl(0x0A000001)), name));
    EXPECT_STREQ("far-host", name);
    ASSERT_EQ(OK, hostGetByAddr(static_cast<int>(htonl(0x0A000002)), name));
    EXPECT_EQ(std::string(MAXHOSTNAMELEN, 'n'), name);
    errno = 0;
    EXPECT_EQ(ERROR, hostGetByAddr(static_cast<int>(htonl(0x0A000003)), name));
    EXPECT_EQ(S_hostLib_UNKNOWN_HOST, errno);
}

// True when the host's own file names 127.0.0.1, so its reverse lookup asks no name server.
bool HostsFileNamesLoopback() {
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        if (line.compare(0, 10, "127.0.0.1 ") == 0 || line.compare(0, 10, "127.0.0.1\t") == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(Network, ReverseNameOfLoopbackFromTheHost) {
    if (!HostsFileNamesLoopback()) {
        GTEST_SKIP() << "the host's reverse lookup of 127.0.0.1 would ask a name server";
    }
    char name[MAXHOSTNAMELEN + 1] = {};
    ASSERT_EQ(OK, hostGetByAddr(static_cast<int>(htonl(0x7F000001)), name));
    EXPECT_NE('\0', name[0]);
}

TEST_F(Network, AdaptersAsFixedByATest) {
    vxtest::NetAdapter good;
    good.mac = "00:1A:2B:3C:4D:5E";
    good.ip = "192.168.10.20";
    vxtest::NetAdapter failing;
    // The two error codes differ, so the checks below show that each call returns its own result
    // and not the other's.
    failing.mac = "00:00:00:00:00:01";
    failing.macResult = -5;
    failing.ipResult = -7;
    vxtest::netAdapters({good, failing});

    const std::uint32_t before = vxtest::netAdapterCountCalls();
    ASSERT_EQ(2, enetGetNetworkDeviceCount(0));
    EXPECT_EQ(before + 1, vxtest::netAdapterCountCalls());

    char text[128];
    // The length goes in as the size of the buffer and comes back as the length of the text
    // without its zero: six pairs of digits and five colons make 17.
    std::int32_t length = sizeof text;
    ASSERT_EQ(0, enetGetMACAddressByIndex(0, text, &length));
    EXPECT_STREQ("00:1A:2B:3C:4D:5E", text);
    EXPECT_EQ(17, length);
    char ip[16];
    std::int32_t ipLength = sizeof ip;
    std::uint32_t word = 0;
    ASSERT_EQ(0, enetGetIPAddressByIndex(0, 0, ip, &ipLength, 0, &word, 0));
    EXPECT_STREQ("192.168.10.20", ip);

    EXPECT_EQ(-5, enetGetMACAddressByIndex(1, text, &length));
    EXPECT_EQ(-7, enetGetIPAddressByIndex(1, 0, ip, &ipLength, 0, &word, 0));
    // The indexes just below and just past the two adapters.
    for (std::int32_t index : {-1, 2}) {
        // Set again for each call, because the call writes to it.
        length = sizeof text;
        EXPECT_EQ(-1, enetGetMACAddressByIndex(index, text, &length));
        EXPECT_EQ(-1, enetGetIPAddressByIndex(index, 0, ip, &ipLength, 0, &word, 0));
    }
    // A buffer of no size is refused, even for an adapter that exists.
    length = 0;
    EXPECT_EQ(-1, enetGetMACAddressByIndex(0, text, &length));
}

TEST_F(Network, TextsCutToTheBufferAndUnterminatedOnRequest) {
    vxtest::NetAdapter a;
    a.mac = "00:1A:2B:3C:4D:5E";
    a.ip = "10.0.0.1";
    vxtest::netAdapters({a});
    ASSERT_EQ(1, enetGetNetworkDeviceCount(0));
    char text[8];
    std::memset(text, 'Z', sizeof text);
    // The call is told of 5 bytes although the buffer has 8, so the sixth must still be 'Z'
    // afterwards.
    std::int32_t length = 5;
    ASSERT_EQ(0, enetGetMACAddressByIndex(0, text, &length));
    EXPECT_EQ(5, length);
    EXPECT_EQ(0, std::memcmp("00:1AZ", text, 6)); // no room for the zero: none written

    a.unterminated = true;
    // The list holds a copy of the adapter, so the changed flag has to be handed over again.
    vxtest::netAdapters({a});
    char full[128];
    length = sizeof full;
    ASSERT_EQ(0, enetGetMACAddressByIndex(0, full, &length));
    // The search covers all 128 bytes, so the rest of the buffer after the text must not hold a
    // zero either.
    EXPECT_EQ(nullptr, std::memchr(full, '\0', sizeof full));
}

TEST_F(Network, AdaptersOfTheHostByDefault) {
    const std::int32_t count = enetGetNetworkDeviceCount(0);
    // A host without a suitable adapter gives 0, and then the loop has nothing to check.
    ASSERT_GE(count, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        char mac[128] = {};
        std::int32_t length = sizeof mac;
        ASSERT_EQ(0, enetGetMACAddressByIndex(i, mac, &length));
        EXPECT_EQ(17u, std::strlen(mac)) << mac;
        char ip[16] = {};
        std::int32_t ipLength = sizeof ip;
        std::uint32_t word = 0;
        ASSERT_EQ(0, enetGetIPAddressByIndex(i, 0, ip, &ipLength, 0, &word, 0));
        EXPECT_NE(0u, Number(ip)) << ip;
        EXPECT_NE(127u, Number(ip) >> 24) << ip;
    }
}

} // namespace
