// The stand-ins of the carried plug-ins' entries, as the loadable module links them.
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"

#include <gtest/gtest.h>

namespace {

// Null is the answer that makes the loader skip an entry, so the three entries are asked directly
// first and the loader is tried after them.
TEST(CarriedPlugInStubs, EachAnswersNullSoTheLoaderEntersNothing) {
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTServer_GetPlugInInterface(nullptr));
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTClient_GetPlugInInterface(nullptr));
    EXPECT_EQ(nullptr, zu_kestro_plugin_zel_GetPlugInInterface(nullptr));

    zu::kestro::main::PlugInLoader loader(nullptr);
    // Constructing the loader is enough: a plug-in it had accepted would stand in one of these
    // lists.
    EXPECT_TRUE(loader.getServerPlugIns().empty());
    EXPECT_TRUE(loader.getClientPlugIns().empty());
    EXPECT_TRUE(loader.getDataLoggerPlugIns().empty());
    EXPECT_TRUE(loader.getConfigurationPlugIns().empty());
}

} // namespace
