// What the plug-in modules of the loader's test share. Each module is built with
// ZU_TEST_PLUGIN_WORD, the word of its file "zu_kestro_plugin_<word>.out", and tells the test
// through the function the test exports when its entry is called and when its plug-in is
// released.
#pragma once

#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/StringBase.h"

#define ZU_TEST_PLUGIN_TEXT2(word) #word
#define ZU_TEST_PLUGIN_TEXT(word) ZU_TEST_PLUGIN_TEXT2(word)
#define ZU_TEST_PLUGIN_ENTRY2(word) zu_kestro_plugin_##word##_GetPlugInInterface
#define ZU_TEST_PLUGIN_ENTRY(word) ZU_TEST_PLUGIN_ENTRY2(word)

// The module's word, and its entry by the name rule.
#define ZU_TEST_PLUGIN_NAME ZU_TEST_PLUGIN_TEXT(ZU_TEST_PLUGIN_WORD)
#define ZU_TEST_PLUGIN_GET_INTERFACE ZU_TEST_PLUGIN_ENTRY(ZU_TEST_PLUGIN_WORD)

// Exported by the test: event is "entry" or "release".
extern "C" void zuPlugInTestLog(const char* word, const char* event);

// Everything here is the module's own: all test modules are loaded with global visibility, and a
// shared inline definition would bind one module's calls to another module's code.
namespace {

// The common part of the test plug-ins: named after the module, one kind, released by deletion.
template <typename Base>
class TestPlugIn : public Base {
public:
    explicit TestPlugIn(zu::kestro::plugin::PlugInType type, const char16_t* name = nullptr)
        : m_type(type), m_name(name) {}
    virtual ~TestPlugIn() = default;

    zu::vor::WideString getName() override {
        return m_name != nullptr ? zu::vor::WideString(m_name) : zu::vor::WideString(ZU_TEST_PLUGIN_NAME);
    }
    zu::kestro::plugin::PlugInType getType() override { return m_type; }
    void release() override {
        zuPlugInTestLog(ZU_TEST_PLUGIN_NAME, "release");
        delete this;
    }

private:
    zu::kestro::plugin::PlugInType m_type;
    const char16_t* m_name;
};

} // namespace
