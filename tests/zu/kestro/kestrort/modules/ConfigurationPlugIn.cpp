// zu_kestro_plugin_holding.out: a configuration plug-in (id 7300) whose initial load and release
// are the test's: the test decides there whether the load holds, throws or builds a process.
#include "zu/kestro/main/modules/TestPlugInModule.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"

// Exported by the test; both run on the message thread.
extern "C" void zuKestrortTestLoadInitialConfig(zu::kestro::plugin::IPlugInRx* host);
extern "C" void zuKestrortTestReleased();

namespace {

using namespace zu::kestro;

constexpr std::uint32_t k_ID = 7300;

class PlugIn : public TestPlugIn<plugin::IConfigurationPlugIn>, public IGetInterface {
public:
    explicit PlugIn(plugin::IPlugInRx* host) : TestPlugIn(plugin::k_ConfigurationPlugIn), m_host(host) {}
    void release() override {
        zuKestrortTestReleased();
        TestPlugIn::release();
    }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        return id == 110 ? static_cast<plugin::IPlugIn2*>(this) : nullptr;
    }
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
        types.push_back(plugin::k_ConfigurationPlugIn);
    }
    std::uint32_t getID() override { return k_ID; }
    const config::ConfigTypeInfo& getConfigInfo() override { return m_info; }
    void loadInitialConfig() override { zuKestrortTestLoadInitialConfig(m_host); }
    void saveState(std::uint32_t, const VarData&) override {}
    void commit() override {}
    void preformOperation(std::uint32_t, const VarData&) override {}

private:
    plugin::IPlugInRx* m_host;
    const config::ConfigTypeInfo m_info{k_ID, 3, 730};
};

} // namespace

extern "C" plugin::IPlugIn* ZU_TEST_PLUGIN_GET_INTERFACE(plugin::IPlugInRx* host) {
    zuPlugInTestLog(ZU_TEST_PLUGIN_NAME, "entry");
    return static_cast<plugin::IConfigurationPlugIn*>(new PlugIn(host));
}
