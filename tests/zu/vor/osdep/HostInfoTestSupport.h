// What the host information tests share: the controller's interface, a pinned wall clock, the
// settings file, and a fresh HostInfo per test. Reverse names come only from the stand-in's
// table, and every name that is resolved is numeric, "localhost" or the system host name, so no
// query leaves the host.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/osdep/HostInfoTest.h"

#include "vxNetworkTest.h"
#include "zuRtFs.h"
#include "zuTimeServiceTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace hostinfotest {

// The host information's address list, in its order.
inline std::vector<std::uint32_t> ListedAddresses() {
    const zu::vor::Vector<std::uint32_t> list = zu::vor::osdep::HostInfoTestAccess::addresses();
    return std::vector<std::uint32_t>(list.begin(), list.end());
}

// The controller's own interface and address: no adapter reports it, so it is local only
// because the own name resolves to it.
constexpr const char* k_Interface = "ctl0";
constexpr const char* k_OwnText = "10.20.30.40";
constexpr std::uint32_t k_Own = 0x0A141E28;

// A time well inside the clock's range: 2024-01-01 00:00:00 UTC.
constexpr std::int64_t k_Start = 1704067200;

// The settings file lies in the test's own root; without one (run outside the test driver) the
// project's default file would be changed, so nothing is touched and the test fails.
inline bool OwnRoot() {
    if (std::getenv("ZU_RT_ROOT") == nullptr) {
        ADD_FAILURE() << "ZU_RT_ROOT is not set: run the test through ctest";
        return false;
    }
    return true;
}
inline void WriteSettings(const std::string& content) {
    if (OwnRoot()) {
        std::ofstream out(zuRtHostPath("/zu-rt.ini"), std::ios::trunc);
        out << content;
    }
}
inline void RemoveSettings() {
    if (OwnRoot()) {
        std::remove(zuRtHostPath("/zu-rt.ini").c_str());
    }
}

// Fixes the process-wide stand-ins before any test runs (the host name is taken once).
class Environment : public testing::Environment {
public:
    void SetUp() override {
        vxtest::netInterface(k_Interface, k_OwnText);
        vxtest::hostNamesOnly(true);
        zuTimeServiceTest::setWallClock(k_Start, 0);
        RemoveSettings();
    }
};

// Each test starts with a fresh HostInfo, the clock at k_Start and no settings file.
class Fixture : public testing::Test {
protected:
    void SetUp() override { Restart(); }
    void TearDown() override {
        RemoveSettings();
        vxtest::netInterface(k_Interface, k_OwnText);
        vxtest::netAdaptersDefault();
        zu::vor::osdep::HostInfoTestAccess::reset();
    }
    void Restart() {
        zu::vor::osdep::HostInfoTestAccess::reset();
        now = k_Start;
        nanoseconds = 0;
        zuTimeServiceTest::setWallClock(now, 0);
    }
    // Moves the pinned wall clock.
    void Advance(std::int64_t seconds, std::int32_t ns = 0) {
        now += seconds;
        nanoseconds += ns;
        if (nanoseconds >= 1000000000) {
            nanoseconds -= 1000000000;
            ++now;
        }
        zuTimeServiceTest::setWallClock(now, nanoseconds);
    }

    std::int64_t now = k_Start;
    std::int32_t nanoseconds = 0;
};

inline std::string Narrow(const zu::vor::WideString& text) {
    return zu::vor::NarrowString(text).c_str();
}

} // namespace hostinfotest
