// The test loader of the configuration subsystem's tests. This executable defines none of the
// carried plug-ins' entries: it links only because the test loader does not need them.
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"

#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"

#include <gtest/gtest.h>

namespace {

using zu::kestro::main::PlugInLoaderTestAccess;
namespace plugin = zu::kestro::plugin;

int g_releases = 0;

// Release counts without deleting, because the test keeps its servers on the stack.
class Server : public plugin::IRealTimeServerPlugIn {
public:
    zu::vor::WideString getName() override { return zu::vor::WideString(); }
    plugin::PlugInType getType() override { return plugin::k_RealTimeServerPlugIn; }
    void release() override { ++g_releases; }
    void registerProcess(const zu::vor::WideString&) override {}
    void unregisterProcess(const zu::vor::WideString&) override {}
};

TEST(PlugInLoaderTestAccess, EntersGivenPlugInsAndReleasesNone) {
    // Declared outside the inner scope so that both outlive the loader, whose destruction is part
    // of what is tested.
    Server first, second;
    {
        auto loader = PlugInLoaderTestAccess::makeEmpty();
        EXPECT_TRUE(loader->getServerPlugIns().empty());
        EXPECT_TRUE(loader->getClientPlugIns().empty());
        EXPECT_TRUE(loader->getDataLoggerPlugIns().empty());
        EXPECT_TRUE(loader->getConfigurationPlugIns().empty());

        PlugInLoaderTestAccess::enterServer(*loader, 20000, &first);
        PlugInLoaderTestAccess::enterServer(*loader, 20000, &second); // the first of an id stays
        PlugInLoaderTestAccess::enterServer(*loader, 7, &second);
        // Null is enough for these three kinds, since the test looks up their ids and does not use
        // the plug-ins.
        PlugInLoaderTestAccess::enterClient(*loader, 10000, nullptr);
        PlugInLoaderTestAccess::enterDataLogger(*loader, 40000, nullptr);
        PlugInLoaderTestAccess::enterConfiguration(*loader, 400, nullptr);

        const auto& servers = loader->getServerPlugIns();
        // Three entries leave two: the second one for 20000 is dropped, and 7 is new.
        ASSERT_EQ(2u, servers.size());
        // The map sorts by id, so 7 comes before 20000 although it was entered later.
        EXPECT_EQ(&second, servers.begin()->second); // id order
        EXPECT_EQ(&first, servers.at(20000));
        EXPECT_EQ(1u, loader->getClientPlugIns().count(10000));
        EXPECT_EQ(1u, loader->getDataLoggerPlugIns().count(40000));
        EXPECT_EQ(1u, loader->getConfigurationPlugIns().count(400));
    }
    // Checked after the loader is gone, so a release made by its destructor would be counted as
    // well. Plug-ins entered through the test access stay the caller's to dispose of.
    EXPECT_EQ(0, g_releases);
}

} // namespace
