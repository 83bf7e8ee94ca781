// Plug-ins with IPlugIn2, each built with ZU_TEST_PLUGIN_ID and its kinds in
// ZU_TEST_PLUGIN_KINDS (a list of numbers):
// - ZU_TEST_PLUGIN_DUAL: a server and a configuration plug-in, with its type record
//   {id, 3, ZU_TEST_PLUGIN_PRIORITY};
// - ZU_TEST_PLUGIN_BAD_KINDS: getTypes throws;
// - otherwise IPlugIn2 alone, whatever kinds it claims.
#include "TestPlugInModule.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"

#include <stdexcept>

namespace {

using namespace zu::kestro;

template <typename Base>
class PlugIn2Base : public TestPlugIn<Base>, public IGetInterface {
public:
    // getType answers this one kind in each build; the list getTypes gives is set apart from it by
    // ZU_TEST_PLUGIN_KINDS.
    PlugIn2Base() : TestPlugIn<Base>(plugin::k_DataLoggerPlugIn) {}
    void getTypes(zu::vor::Vector<plugin::PlugInType>& types) override {
#ifdef ZU_TEST_PLUGIN_BAD_KINDS
        (void)types;
        throw std::runtime_error("no kinds to give");
#else
        // The macro expands inside the braces, so a list of 1, 2 runs the loop twice and appends
        // two kinds in that order, after whatever types already holds. An empty list would not
        // compile.
        for (std::uint32_t kind : {ZU_TEST_PLUGIN_KINDS}) {
            types.push_back(static_cast<plugin::PlugInType>(kind));
        }
#endif
    }
    std::uint32_t getID() override {
        return ZU_TEST_PLUGIN_ID;
    }
};

#ifdef ZU_TEST_PLUGIN_DUAL
class PlugIn : public PlugIn2Base<plugin::IConfigurationPlugIn>, public plugin::IRealTimeServerPlugIn {
public:
    // This override and the next two serve both bases, so a call through the server interface also
    // reaches the shared implementation.
    zu::vor::WideString getName() override { return PlugIn2Base::getName(); }
    plugin::PlugInType getType() override { return PlugIn2Base::getType(); }
    // The shared release deletes through a virtual destructor, so the whole object goes, whichever
    // base the caller held.
    void release() override { PlugIn2Base::release(); }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        // The cast picks the IPlugIn2 side before the pointer becomes an Interface.
        return id == 110 ? static_cast<plugin::IPlugIn2*>(this) : nullptr;
    }
    void registerProcess(const zu::vor::WideString&) override {}
    void unregisterProcess(const zu::vor::WideString&) override {}
    const config::ConfigTypeInfo& getConfigInfo() override { return m_info; }
    void loadInitialConfig() override {}
    void saveState(std::uint32_t, const VarData&) override {}
    void commit() override {}
    void preformOperation(std::uint32_t, const VarData&) override {}

private:
    // getConfigInfo hands out a reference to this member, so it is valid until release.
    const config::ConfigTypeInfo m_info{ZU_TEST_PLUGIN_ID, 3, ZU_TEST_PLUGIN_PRIORITY};
};

plugin::IPlugIn* NewPlugIn() {
    // Going by way of the server base settles which IPlugIn the caller gets: the server's, not the
    // one on the configuration side.
    return static_cast<plugin::IRealTimeServerPlugIn*>(new PlugIn);
}
#else
class PlugIn : public PlugIn2Base<plugin::IPlugIn2> {
public:
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        return id == 110 ? static_cast<plugin::IPlugIn2*>(this) : nullptr;
    }
};

plugin::IPlugIn* NewPlugIn() {
    return new PlugIn;
}
#endif

} // namespace

// The entry is logged before the object is built; the caller ends its life with release.
extern "C" plugin::IPlugIn* ZU_TEST_PLUGIN_GET_INTERFACE(plugin::IPlugInRx*) {
    zuPlugInTestLog(ZU_TEST_PLUGIN_NAME, "entry");
    return NewPlugIn();
}
