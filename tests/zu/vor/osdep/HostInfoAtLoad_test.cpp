// The host name and the host information used from another file's static initialiser, which may
// run before the OS layer's own files are initialised (the order between files is not fixed;
// here this file's initialisers come first).
#include "zu/vor/osdep/HostInfo.h"
#include "zu/vor/osdep/HostName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using zu::vor::WideString;

namespace {

struct AtLoad {
    std::u16string name;
    bool loopbackIsLocal = false;
    bool nameIsLocal = false;

    AtLoad() {
        const WideString& cached = zu::vor::osdep::GetCachedHostName();
        name.assign(cached.c_str(), cached.size());
        loopbackIsLocal = zu::vor::osdep::IsLocalAddress(0x7F000001u);
        nameIsLocal = zu::vor::osdep::IsLocalHostName(cached);
    }
};

AtLoad atLoad;

} // namespace

TEST(HostInfoAtLoad, NameAndLocalAddressesWorkFromStaticInitialisers) {
    EXPECT_FALSE(atLoad.name.empty());
    // The same cached name afterwards.
    const WideString& cached = zu::vor::osdep::GetCachedHostName();
    EXPECT_EQ(atLoad.name, std::u16string(cached.c_str(), cached.size()));
    EXPECT_TRUE(atLoad.loopbackIsLocal);
    EXPECT_TRUE(atLoad.nameIsLocal);
}
