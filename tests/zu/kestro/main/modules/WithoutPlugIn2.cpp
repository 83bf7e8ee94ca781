// Plug-ins without IPlugIn2, whose id comes from their name: a server named "wendortserver"
// (ZU_TEST_PLUGIN_LOWER_SERVER) without IGetInterface, or a client named after the module with
// an IGetInterface that answers nothing.
#include "TestPlugInModule.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"

namespace {

using namespace zu::kestro;

#ifdef ZU_TEST_PLUGIN_LOWER_SERVER
class PlugIn : public TestPlugIn<plugin::IRealTimeServerPlugIn> {
public:
    PlugIn() : TestPlugIn(plugin::k_RealTimeServerPlugIn, u"wendortserver") {}
    void registerProcess(const zu::vor::WideString&) override {}
    void unregisterProcess(const zu::vor::WideString&) override {}
};
#else
class PlugIn : public TestPlugIn<plugin::IRealTimeClientPlugIn>, public IGetInterface {
public:
    PlugIn() : TestPlugIn(plugin::k_RealTimeClientPlugIn) {}
    IDataItem* getDataItem(const zu::vor::WendoURL&, StreamDataType&, std::uint32_t&) override {
        return nullptr;
    }
    zu::vor::Interface* getInterface(std::uint32_t) override { return nullptr; }
};
#endif

} // namespace

extern "C" plugin::IPlugIn* ZU_TEST_PLUGIN_GET_INTERFACE(plugin::IPlugInRx*) {
    zuPlugInTestLog(ZU_TEST_PLUGIN_NAME, "entry");
    return new PlugIn;
}
