// The entries of the plug-ins the module carries, for an engine that has no host interface.
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"

#include <gtest/gtest.h>

namespace {

TEST(CarriedPlugIns, EachEntryAnswersNullForNoHostSoTheLoaderEntersNothing) {
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTServer_GetPlugInInterface(nullptr));
    EXPECT_EQ(nullptr, zu_kestro_plugin_WendoRTClient_GetPlugInInterface(nullptr));
    EXPECT_EQ(nullptr, zu_kestro_plugin_zel_GetPlugInInterface(nullptr));

    zu::kestro::main::PlugInLoader loader(nullptr);
    EXPECT_TRUE(loader.getServerPlugIns().empty());
    EXPECT_TRUE(loader.getClientPlugIns().empty());
    EXPECT_TRUE(loader.getDataLoggerPlugIns().empty());
    EXPECT_TRUE(loader.getConfigurationPlugIns().empty());
}

} // namespace
