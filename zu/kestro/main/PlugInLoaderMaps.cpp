// The side of the loader that does not load: releasing, and the test loader that loads
// nothing. Kept apart from the loading (PlugInLoader.cpp), so that a loader made for tests links
// without the carried plug-ins' entry functions.
#include "zu/kestro/main/PlugInLibrary.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/IPlugIn.h"

namespace zu {
namespace kestro {
namespace main {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/main/PlugInLoader";
constexpr std::uint32_t k_ReleaseLine = 210;

// Gives up a carried plug-in once.
void ReleaseCarried(plugin::IPlugIn*& plugIn) noexcept {
    plugin::IPlugIn* held = plugIn;
    plugIn = nullptr;
    if (held != nullptr) {
        ReportingFailures(k_SourceFile, k_ReleaseLine, [held] { held->release(); });
    }
}

} // namespace

PlugInLoader::~PlugInLoader() {
    releaseAll();
}

void PlugInLoader::releaseAll() noexcept {
    for (std::uint32_t i = m_libraries.size(); i-- > 0;) {
        PlugInLibrary* library = m_libraries[i];
        ReportingFailures(k_SourceFile, k_ReleaseLine, [library] { library->releasePlugIn(); });
    }
    ReleaseCarried(m_carriedServer);
    ReleaseCarried(m_carriedClient);
    ReleaseCarried(m_carriedStorage);
}

std::unique_ptr<PlugInLoader> PlugInLoaderTestAccess::makeEmpty() {
    return std::unique_ptr<PlugInLoader>(new PlugInLoader(PlugInLoader::LoadNothing()));
}

void PlugInLoaderTestAccess::enterServer(PlugInLoader& loader, std::uint32_t id,
                                         plugin::IRealTimeServerPlugIn* plugIn) {
    loader.m_serverPlugIns.emplace(id, plugIn);
}

void PlugInLoaderTestAccess::enterClient(PlugInLoader& loader, std::uint32_t id,
                                         plugin::IRealTimeClientPlugIn* plugIn) {
    loader.m_clientPlugIns.emplace(id, plugIn);
}

void PlugInLoaderTestAccess::enterDataLogger(PlugInLoader& loader, std::uint32_t id,
                                             plugin::IDataLoggerPlugIn* plugIn) {
    loader.m_dataLoggerPlugIns.emplace(id, plugIn);
}

void PlugInLoaderTestAccess::enterConfiguration(PlugInLoader& loader, std::uint32_t id,
                                                plugin::IConfigurationPlugIn* plugIn) {
    loader.m_configurationPlugIns.emplace(id, plugIn);
}

} // namespace main
} // namespace kestro
} // namespace zu
