// Forward host lookup from the test table: what getaddrinfo answers, and that a switched-off host
// resolver is never asked.
#include "vxNetworkTest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Codes of getaddrinfo are small and may be negative: shifted clear of every address.
constexpr std::int64_t k_Offset = 1000;

std::vector<std::int64_t> Failed(int rc) {
    return {-k_Offset - rc};
}

// The IPv4 addresses of a lookup, first dotted part on top; a failed lookup gives its code alone,
// negated.
std::vector<std::int64_t> Lookup(const char* name, int flags, std::string* canonical = nullptr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0) {
        return Failed(rc);
    }
    std::vector<std::int64_t> found;
    for (const addrinfo* p = result; p != nullptr; p = p->ai_next) {
        EXPECT_EQ(AF_INET, p->ai_family);
        EXPECT_EQ(SOCK_DGRAM, p->ai_socktype);
        sockaddr_in in;
        EXPECT_EQ(sizeof in, p->ai_addrlen);
        std::memcpy(&in, p->ai_addr, sizeof in);
        found.push_back(ntohl(in.sin_addr.s_addr));
    }
    if (canonical != nullptr && result->ai_canonname != nullptr) {
        *canonical = result->ai_canonname;
    }
    freeaddrinfo(result);
    return found;
}

TEST(Resolve, AnswersFromTheTable) {
    vxtest::hostAddressesOnly(true);
    vxtest::hostAddresses("Plc7.Plant.example", {0x0A010203, 0x0A010204});
    vxtest::hostAddresses("gone.example", {});
    std::string canonical;
    EXPECT_EQ((std::vector<std::int64_t>{0x0A010203, 0x0A010204}),
              Lookup("plc7.PLANT.example", AI_CANONNAME, &canonical));
    EXPECT_EQ("plc7.PLANT.example", canonical);
    EXPECT_EQ((std::vector<std::int64_t>{0x0A000005}), Lookup("10.0.0.5", 0));
    EXPECT_EQ(Failed(EAI_NONAME), Lookup("gone.example", 0));
    EXPECT_EQ(Failed(EAI_NONAME), Lookup("unknown.example", 0));
    vxtest::hostAddressesClear();
    // Numeric texts go to the host's resolver again, which answers them without a query.
    EXPECT_EQ((std::vector<std::int64_t>{0x0A000005}), Lookup("10.0.0.5", AI_NUMERICHOST));
}

} // namespace
