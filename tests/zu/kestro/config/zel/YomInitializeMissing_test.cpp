// The storage library loader in a system directory without the service's modules.
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/YomInitializeTest.h"

#include "vxSymbolsTest.h"

#include <gtest/gtest.h>

namespace zel = zu::kestro::config::zel;

TEST(YomLoaderWithoutModules, EveryEntryPointStaysNullAndTheRequestFails) {
    const vxtest::LibraryCounts before = vxtest::libraryCounts();
    // Initialisation answers 0 although no module can be found. The lack shows only later: no
    // entry points, then a null storage with a failure status from the request.
    EXPECT_EQ(0, zel::YomInitialize());
    EXPECT_EQ(0u, zel::test::yomState().entryPoints);
    EXPECT_TRUE(zel::test::yomState().newInitialized);
    ZELCONFIGREQUEST request{sizeof(ZELCONFIGREQUEST), 0, nullptr, 0, {}, nullptr, {}};
    std::int32_t status = 0;
    EXPECT_EQ(nullptr, zel::YomGetConfigurationEx(&request, &status));
    EXPECT_EQ(static_cast<std::int32_t>(0x80004005u), status);
    // Freeing null must be harmless even while the entry point behind it is null.
    zel::YomFree(nullptr);
    EXPECT_EQ(0, zel::YomUninitialize());
    // Nothing was loaded, and nothing stays open.
    EXPECT_EQ(before.loads, vxtest::libraryCounts().loads);
    EXPECT_EQ(before.open, vxtest::libraryCounts().open);
}
