// The host information where the system offers the network adapter functions (the platform's
// default); the adapters are fixed through the stand-in's controls.
#include "zu/vor/osdep/HostInfo.h"

#include "HostInfoTestSupport.h"

#include "zu/vor/osdep/GetRemoteHostName.h"
#include "zu/vor/osdep/HostName.h"
#include "zu/vor/osdep/OSException.h"

#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using zu::vor::NarrowString;
using zu::vor::Vector;
using zu::vor::WideString;
using zu::vor::osdep::GetCachedHostName;
using zu::vor::osdep::GetInterfaceAddressText;
using zu::vor::osdep::GetMacAddress;
using zu::vor::osdep::GetRemoteHostName;
using zu::vor::osdep::HostInfo;
using zu::vor::osdep::HostInfoTestAccess;
using zu::vor::osdep::IsLocalAddress;
using zu::vor::osdep::IsLocalHostName;
using zu::vor::osdep::NotResolvedException;
using zu::vor::osdep::StripSpaces;
using namespace hostinfotest;

namespace {

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new Environment);

vxtest::NetAdapter Adapter(const char* mac, const char* ip) {
    vxtest::NetAdapter a;
    a.mac = mac;
    a.ip = ip;
    return a;
}

// Two real adapters, one whose address call fails, one whose MAC call fails.
std::vector<vxtest::NetAdapter> StandardAdapters() {
    vxtest::NetAdapter noAddress = Adapter("00:1A:2B:3C:4D:5F", "");
    noAddress.ipResult = -1;
    vxtest::NetAdapter noMac = Adapter("", "172.16.0.9");
    noMac.macResult = -2;
    return {Adapter("00:1A:2B:3C:4D:5E", "192.168.10.20"), noAddress, noMac,
            Adapter("00:1A:2B:3C:4D:60", "10.0.0.99")};
}

std::vector<std::string> MacTexts() {
    Vector<WideString> macs;
    HostInfo::instance(true)->getMacAddresses(macs);
    std::vector<std::string> out;
    for (const WideString& m : macs) {
        out.push_back(Narrow(m));
    }
    return out;
}

class HostInfoTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        vxtest::netAdapters(StandardAdapters());
    }
};

TEST_F(HostInfoTest, LocalAddressTable) {
    struct Case {
        std::uint32_t address;
        bool local;
    };
    const Case cases[] = {
        {0x00000000, false}, // 0.0.0.0
        {0x7F000001, true},  // 127.0.0.1
        {0x7F000000, true},  // 127.0.0.0, through HostInfo
        {0x7FFFFFFF, true},  // 127.255.255.255, through HostInfo
        {0x7F010203, true},  // 127.1.2.3
        {k_Own, true},       // the own address, found by resolving the own name
        {0xC0A80A14, true},  // 192.168.10.20, an adapter
        {0x0A000063, true},  // 10.0.0.99, an adapter
        {0xC0A80A15, false}, // 192.168.10.21
        {0xAC100009, false}, // 172.16.0.9: its adapter's MAC call failed, so it is skipped
        {0x140A1E28, false}, // the own address with its bytes reversed
        {0x281E140A, false}, // the same, the other way round
        {0x0A141E29, false}, // next to the own address
        {0xFFFFFFFF, false}, // what the list holds for the adapter without an address
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.local, IsLocalAddress(c.address)) << std::hex << c.address;
    }
}

TEST_F(HostInfoTest, LocalHostNameTable) {
    char system[256] = {};
    ASSERT_EQ(0, gethostname(system, sizeof system));
    struct Case {
        WideString name;
        bool local;
    };
    const Case cases[] = {
        {u"", false},
        {u"127.0.0.1", true}, // an address, without a resolution
        {u"127.1", true},     // as the system's parser reads it
        {u"localhost", true},
        {u"LOCALHOST", true}, // names compare without regard to case
        {u"LocalHost", true},
        {WideString(k_OwnText), true},
        {u"192.168.10.20", true},
        {u"192.168.10.21", false},
        {u"0.0.0.0", false},         // not taken as an address: resolved as a name, to 0
        {u"255.255.255.255", false}, // the same, to the list's mark of an adapter without an address
        {u"::1", false},             // resolves to no IPv4 address
        {WideString(system), true},
        // The system's parser takes trailing blanks, so the length decides.
        {WideString(u"127.0.0.1") + WideString(503, u' '), true},
        {WideString(u"127.0.0.1") + WideString(504, u' '), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.local, IsLocalHostName(c.name)) << Narrow(c.name) << " (" << c.name.size() << " units)";
    }
}

TEST_F(HostInfoTest, OwnAddressStaysLocalAcrossRefreshes) {
    ASSERT_TRUE(IsLocalAddress(k_Own));
    const std::uint32_t before = vxtest::netAdapterCountCalls();
    for (int i = 1; i <= 3; ++i) {
        Advance(11);
        EXPECT_TRUE(IsLocalAddress(k_Own)) << i;
        EXPECT_EQ(before + std::uint32_t(i), vxtest::netAdapterCountCalls());
    }
    // The adapters, loopback, then the own address.
    const std::vector<std::uint32_t> expected = {0xC0A80A14, 0xFFFFFFFF, 0x0A000063, 0x7F000001, k_Own};
    EXPECT_EQ(expected, ListedAddresses());
    // An adapter that reports the own address does not list it twice.
    vxtest::netAdapters({Adapter("00:1A:2B:3C:4D:5E", k_OwnText)});
    Advance(11);
    EXPECT_TRUE(IsLocalAddress(k_Own));
    EXPECT_EQ((std::vector<std::uint32_t>{k_Own, 0x7F000001}), ListedAddresses());
}

TEST_F(HostInfoTest, AdapterListFollowsTheAdaptersAfterTheTimeOut) {
    EXPECT_FALSE(IsLocalAddress(0x0A000001));
    vxtest::netAdapters({Adapter("00:1A:2B:3C:4D:5E", "10.0.0.1")});
    Advance(10);
    EXPECT_FALSE(IsLocalAddress(0x0A000001)); // still the old list
    EXPECT_TRUE(IsLocalAddress(0xC0A80A14));
    Advance(0, 1000);
    EXPECT_TRUE(IsLocalAddress(0x0A000001));
    EXPECT_FALSE(IsLocalAddress(0xC0A80A14));
}

TEST_F(HostInfoTest, CacheTimeOutFromTheSettings) {
    struct Case {
        const char* settings; // null: no file
        std::int64_t timeout; // seconds
    };
    const Case cases[] = {
        {nullptr, 10},
        {"[Shared]\nOther=1\n", 10},
        {"[Shared]\nLocalAdapterCacheTimeoutSeconds=30\n", 30},
        {"[Shared]\nLocalAdapterCacheTimeoutSeconds=0\n", 0},
        {"[Shared]\nLocalAdapterCacheTimeoutSeconds=abc\n", 10},
        {"[Shared]\nLocalAdapterCacheTimeoutSeconds=-5\n", 10},
        {"[ZFV]\nLocalAdapterCacheTimeoutSeconds=30\n", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "no settings file");
        if (c.settings != nullptr) {
            WriteSettings(c.settings);
        } else {
            RemoveSettings();
        }
        Restart();
        const std::uint32_t start = vxtest::netAdapterCountCalls();
        auto refreshes = [&] { return vxtest::netAdapterCountCalls() - start; };

        EXPECT_FALSE(IsLocalAddress(0x0A000001));
        EXPECT_EQ(1u, refreshes()); // the first query reads the adapters
        // Exactly the time-out later the list is still fresh; a microsecond more and it is not.
        Advance(c.timeout);
        EXPECT_FALSE(IsLocalAddress(0x0A000001));
        EXPECT_EQ(1u, refreshes());
        Advance(0, 1000);
        EXPECT_FALSE(IsLocalAddress(0x0A000001));
        EXPECT_EQ(2u, refreshes());
        // A clock set back by more than the time-out counts as old as well.
        Advance(-c.timeout - 1);
        EXPECT_FALSE(IsLocalAddress(0x0A000001));
        EXPECT_EQ(3u, refreshes());
        // Every query refreshes at most once; with the time-out 0 every later one does.
        Advance(0, 1000);
        EXPECT_TRUE(IsLocalHostName(u"192.168.10.20"));
        EXPECT_EQ(c.timeout == 0 ? 4u : 3u, refreshes());
    }
}

TEST_F(HostInfoTest, FiftyNamesFoundNotLocalAreRemembered) {
    // Numeric names resolve without a name server, and through isLocalName they are names.
    HostInfo* info = HostInfo::instance(true);
    auto name = [](int i) { return WideString(("10.0.0." + std::to_string(i)).c_str()); };
    for (int i = 1; i <= 50; ++i) {
        ASSERT_FALSE(info->isLocalName(name(i))) << i;
    }
    // Now 10.0.0.1 and 10.0.0.2 become this host's: the remembered answers still say no.
    vxtest::netAdapters({Adapter("00:1A:2B:3C:4D:5E", "10.0.0.1"), Adapter("00:1A:2B:3C:4D:5F", "10.0.0.2")});
    Advance(11);
    ASSERT_TRUE(info->isLocalAddress(0x0A000001));
    EXPECT_FALSE(info->isLocalName(name(1)));
    EXPECT_FALSE(info->isLocalName(name(2)));
    // A 51st name drops the oldest, 10.0.0.1, which is then resolved again; 10.0.0.2 stays.
    EXPECT_FALSE(info->isLocalName(name(51)));
    EXPECT_TRUE(info->isLocalName(name(1)));
    EXPECT_FALSE(info->isLocalName(name(2)));
    // A name found local is kept as a name of this host.
    vxtest::netAdapters({});
    Advance(11);
    EXPECT_FALSE(info->isLocalAddress(0x0A000001));
    EXPECT_TRUE(info->isLocalName(name(1)));
}

TEST_F(HostInfoTest, MacAddressesOfTheRealAdapters) {
    std::vector<vxtest::NetAdapter> adapters = StandardAdapters();
    adapters.push_back(Adapter("00:1A:2B:3C:4D:5E", "192.168.10.30")); // the same MAC again
    adapters.push_back(Adapter("00:00:00:00:00:00", "192.168.10.31")); // marks no real adapter
    vxtest::netAdapters(adapters);
    const std::vector<std::string> expected = {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5F", "00:1A:2B:3C:4D:60"};
    EXPECT_EQ(expected, MacTexts());

    std::uint8_t mac[6] = {};
    GetMacAddress(mac);
    const std::uint8_t first[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(0, std::memcmp(first, mac, 6));
}

TEST_F(HostInfoTest, MacAddressBytesAreRandomWithoutAReadableText) {
    const std::vector<std::string> unreadable = {"garbage", "00:1A:2B:3C:4D", "00-1A-2B-3C-4D-5E",
                                                 "00:1A:2B:3C:4D:5G", "00:1A:2B:3C:4D:5E:"};
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        // The unreadable one comes first; the readable one behind it is not looked at.
        vxtest::netAdapters({Adapter(text.c_str(), "10.0.0.1"), Adapter("00:1A:2B:3C:4D:5E", "10.0.0.2")});
        Restart();
        std::uint8_t mac[6] = {};
        GetMacAddress(mac);
        EXPECT_NE(0, mac[0] & 0x80);
    }
    vxtest::netAdapters({Adapter("0a:1b:2c:3d:4e:5f", "10.0.0.1")});
    Restart();
    std::uint8_t mac[6] = {};
    GetMacAddress(mac);
    const std::uint8_t lower[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    EXPECT_EQ(0, std::memcmp(lower, mac, 6));
}

TEST_F(HostInfoTest, UnterminatedAdapterTextsAreCutToTheirBuffers) {
    // The sanitizer build catches any read behind the buffers.
    vxtest::NetAdapter a = Adapter("00:1A:2B:3C:4D:5E", "10.0.0.1");
    a.unterminated = true;
    vxtest::netAdapters({a});
    const std::vector<std::string> macs = MacTexts();
    ASSERT_EQ(1u, macs.size());
    EXPECT_EQ(127u, macs[0].size());
    // "10.0.0.110.0.0." is no address: the adapter counts as one without an address.
    EXPECT_FALSE(IsLocalAddress(0x0A000001));
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFFFF, 0x7F000001, k_Own}), ListedAddresses());
}

TEST_F(HostInfoTest, CachedHostNameIsTheInterfaceAddressTakenOnce) {
    EXPECT_EQ(k_OwnText, Narrow(GetCachedHostName()));
    EXPECT_EQ(&GetCachedHostName(), &GetCachedHostName());
    vxtest::netInterface(k_Interface, "10.99.99.99");
    EXPECT_EQ("10.99.99.99", Narrow(GetInterfaceAddressText(false)));
    EXPECT_EQ(k_OwnText, Narrow(GetCachedHostName()));
}

TEST_F(HostInfoTest, InterfaceAddressFallsBackToLoopbackAndSaysSo) {
    vxtest::ConsoleCapture console;
    vxtest::netInterface(k_Interface, "255.255.255.255");
    EXPECT_EQ("255.255.255.255", Narrow(GetInterfaceAddressText(true)));
    EXPECT_EQ("", console.take());

    vxtest::netInterfaceAbsent();
    EXPECT_EQ("127.0.0.1", Narrow(GetInterfaceAddressText(false)));
    std::string line = console.take();
    EXPECT_EQ(0u, line.find("DebugString: ")) << line;

    vxtest::netInterface(k_Interface, nullptr);
    EXPECT_EQ("127.0.0.1", Narrow(GetInterfaceAddressText(false)));
    line = console.take();
    EXPECT_EQ(0u, line.find("DebugString: ")) << line;
    EXPECT_NE(std::string::npos, line.find(k_Interface)) << line;
}

TEST_F(HostInfoTest, WithoutTheInterfaceOnlyLoopbackAndTheAdaptersAreLocal) {
    vxtest::ConsoleCapture console;
    vxtest::netInterfaceAbsent();
    Restart();
    EXPECT_FALSE(IsLocalAddress(k_Own));
    EXPECT_TRUE(IsLocalAddress(0xC0A80A14));
    EXPECT_TRUE(IsLocalHostName(u"localhost"));
    console.take();
}

TEST_F(HostInfoTest, RemoteHostName) {
    vxtest::hostName(0x0A000077, "far-host");
    struct Case {
        std::uint32_t address;
        const char* name; // null: not resolved
    };
    const Case cases[] = {
        {0x7F000001, k_OwnText}, // this host, without a reverse lookup (the table has no entry)
        {0x7FFFFFFF, k_OwnText},  {k_Own, k_OwnText},
        {0xC0A80A14, k_OwnText},                         // an adapter's address is this host too
        {0x0A000077, "far-host"}, {0x7700000A, nullptr}, // the same bytes reversed
        {0x0A000078, nullptr},    {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        NarrowString out("unchanged");
        if (c.name != nullptr) {
            GetRemoteHostName(out, c.address, false);
            EXPECT_STREQ(c.name, out.c_str());
            continue;
        }
        try {
            GetRemoteHostName(out, c.address, false);
            ADD_FAILURE() << "resolved to " << out.c_str();
        } catch (const NotResolvedException& e) {
            EXPECT_STREQ("zu/vor/osdep/GetRemoteHostName", e.file);
            EXPECT_EQ(72u, e.line);
        }
        EXPECT_STREQ("unchanged", out.c_str());
    }
}

TEST_F(HostInfoTest, QueriesFromSeveralThreads) {
    // Time-out 0: every query rebuilds the lists while the others read them.
    WriteSettings("[Shared]\nLocalAdapterCacheTimeoutSeconds=0\n");
    Restart();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                zuTimeServiceTest::setWallClock(k_Start + t * 1000 + i, 0);
                wrong[t] += IsLocalAddress(k_Own) ? 0 : 1;
                wrong[t] += IsLocalHostName(u"192.168.10.21") ? 1 : 0;
                wrong[t] += IsLocalHostName(u"LocalHost") ? 0 : 1;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::vector<int>(4, 0), wrong);
}

TEST(StripSpaces, FirstWord) {
    struct Case {
        const char* text;
        const char* word;
    };
    const Case cases[] = {
        {"", ""},    {"abc", "abc"}, {"  abc", "abc"},   {"\t abc def", "abc"}, {"abc\tdef", "abc"},
        {"   ", ""}, {"a b", "a"},   {"\nabc", "\nabc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.word, Narrow(StripSpaces(WideString(c.text)))) << c.text;
        std::string copy = c.text;
        std::vector<char> buffer(copy.begin(), copy.end());
        buffer.push_back('\0');
        char* word = StripSpaces(buffer.data());
        EXPECT_STREQ(c.word, word) << c.text;
        EXPECT_TRUE(word >= buffer.data() && word < buffer.data() + buffer.size());
    }
}

} // namespace
