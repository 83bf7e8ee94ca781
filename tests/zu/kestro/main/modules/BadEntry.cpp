// Modules whose entry gives no plug-in: ZU_TEST_PLUGIN_NO_ENTRY exports only a name outside the
// rule, ZU_TEST_PLUGIN_THROWING an entry that throws a standard exception, otherwise an entry
// that answers null.
#include "TestPlugInModule.h"

#include <stdexcept>

#ifdef ZU_TEST_PLUGIN_NO_ENTRY
extern "C" int zu_kestro_plugin_noentry_Version() {
    return 1;
}
#else
extern "C" zu::kestro::plugin::IPlugIn* ZU_TEST_PLUGIN_GET_INTERFACE(zu::kestro::plugin::IPlugInRx*) {
    zuPlugInTestLog(ZU_TEST_PLUGIN_NAME, "entry");
#ifdef ZU_TEST_PLUGIN_THROWING
    throw std::runtime_error("the plug-in refused to start");
#else
    return nullptr;
#endif
}
#endif
