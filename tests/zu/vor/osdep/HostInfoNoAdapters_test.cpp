// The host information where the system lacks the network adapter functions: this executable
// runs with the three names made absent before it starts (see hostinfo_tests.cmake).
#include "zu/vor/osdep/HostInfo.h"

#include "HostInfoTestSupport.h"

#include "zu/vor/osdep/RTSymbolLoader.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using zu::vor::Vector;
using zu::vor::WideString;
using zu::vor::osdep::GetMacAddress;
using zu::vor::osdep::HostInfo;
using zu::vor::osdep::HostInfoTestAccess;
using zu::vor::osdep::IsLocalAddress;
using zu::vor::osdep::IsLocalHostName;
using zu::vor::osdep::RTSymbolLoader;
using namespace hostinfotest;

namespace {

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new Environment);

using NoAdapters = Fixture;

// The tests below rely on this: if the loader found the functions, they would exercise the adapter
// path instead.
TEST_F(NoAdapters, TheLoaderFoundNone) {
    const RTSymbolLoader& loader = RTSymbolLoader::instance();
    EXPECT_EQ(nullptr, loader.enetGetNetworkDeviceCount());
    EXPECT_EQ(nullptr, loader.enetGetMACAddressByIndex());
    EXPECT_EQ(nullptr, loader.enetGetIPAddressByIndex());
}

TEST_F(NoAdapters, LoopbackAndTheOwnAddressAreLocal) {
    EXPECT_TRUE(IsLocalAddress(k_Own));
    EXPECT_EQ((std::vector<std::uint32_t>{0x7F000001, k_Own}), ListedAddresses());
    // Eleven seconds exceed the default time-out of 10, so each round rebuilds the list, and the
    // own address has to come back without any adapter.
    for (int i = 0; i < 3; ++i) {
        Advance(11);
        EXPECT_TRUE(IsLocalAddress(k_Own));
        EXPECT_TRUE(IsLocalHostName(WideString(k_OwnText)));
    }
    EXPECT_EQ((std::vector<std::uint32_t>{0x7F000001, k_Own}), ListedAddresses());
    EXPECT_TRUE(IsLocalAddress(0x7F000000));
    EXPECT_FALSE(IsLocalAddress(0xC0A80A14));
    EXPECT_FALSE(IsLocalAddress(0));
    EXPECT_TRUE(IsLocalHostName(u"LOCALHOST"));
}

TEST_F(NoAdapters, WithoutTheInterfaceOnlyLoopback) {
    vxtest::ConsoleCapture console;
    vxtest::netInterfaceAbsent();
    // The restart must follow the removal of the interface, so that the fresh HostInfo starts
    // without it. TearDown puts the interface back.
    Restart();
    EXPECT_FALSE(IsLocalAddress(k_Own));
    EXPECT_EQ(std::vector<std::uint32_t>{0x7F000001}, ListedAddresses());
    EXPECT_TRUE(IsLocalAddress(0x7F000001));
    console.take();
}

TEST_F(NoAdapters, NoMacAddresses) {
    Vector<WideString> macs;
    macs.push_back(WideString(u"old"));
    HostInfo::instance(true)->getMacAddresses(macs);
    EXPECT_TRUE(macs.empty());
    std::uint8_t mac[6] = {};
    GetMacAddress(mac);
    // Without an adapter the bytes are random apart from the top bit of the first one, so only
    // that bit can be checked. The array starts at zero, so a set bit must come from the call.
    EXPECT_NE(0, mac[0] & 0x80);
}

} // namespace
