// For tests only, never called by product code.
//
// A loader that loads nothing, into whose maps a test enters the plug-ins it needs (the
// configuration subsystem's tests): it calls no entry function, links without the carried
// plug-ins, and releases nothing it was given. Entering keeps the first plug-in of an id, as
// loading does.
#pragma once

#include "zu/kestro/main/PlugInLoader.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace main {

struct PlugInLoaderTestAccess {
    static std::unique_ptr<PlugInLoader> makeEmpty();
    static void enterServer(PlugInLoader& loader, std::uint32_t id, plugin::IRealTimeServerPlugIn* plugIn);
    static void enterClient(PlugInLoader& loader, std::uint32_t id, plugin::IRealTimeClientPlugIn* plugIn);
    static void enterDataLogger(PlugInLoader& loader, std::uint32_t id, plugin::IDataLoggerPlugIn* plugIn);
    static void enterConfiguration(PlugInLoader& loader, std::uint32_t id,
                                   plugin::IConfigurationPlugIn* plugIn);

    // What the end of the module does: every plug-in module's record ever created is destroyed,
    // last created first, which unloads the module. Only for the loader's own tests, which link
    // the loading.
    static void runUnloader();
    // One step of it: the last created record that is left; false when none is left.
    static bool unloadLastCreated();
};

} // namespace main
} // namespace kestro
} // namespace zu
