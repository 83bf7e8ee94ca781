// The side of the loader that does not load: releasing, and the test loader that loads
// nothing. Kept apart from the loading (PlugInLoader.cpp), so that a loader made for tests links
// without the carried plug-ins' entry functions.
#include "zu/kestro/main/PlugInLibrary.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/ExceptionReport.h"

#include <exception>

namespace zu {
namespace kestro {
namespace main {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/main/PlugInLoader";
constexpr std::uint32_t k_ReleaseLine = 210;

// One release at the end: its failure is reported and the others still happen.
void ReleaseReporting(plugin::IPlugIn*& plugIn) noexcept {
    plugin::IPlugIn* held = plugIn;
    plugIn = nullptr;
    if (held == nullptr) {
        return;
    }
    try {
        held->release();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_ReleaseLine);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_ReleaseLine);
    }
}

} // namespace

PlugInLoader::~PlugInLoader() {
    releaseAll();
}

void PlugInLoader::releaseAll() noexcept {
    for (std::uint32_t i = m_libraries.size(); i-- > 0;) {
        try {
            m_libraries[i]->releasePlugIn();
        } catch (const std::exception& e) {
            zu::vor::ReportUnexpectedException(&e, k_SourceFile, k_ReleaseLine);
        } catch (...) {
            zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, k_ReleaseLine);
        }
    }
    ReleaseReporting(m_carriedServer);
    ReleaseReporting(m_carriedClient);
    ReleaseReporting(m_carriedStorage);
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
