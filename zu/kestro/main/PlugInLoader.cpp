#include "zu/kestro/main/PlugInLoader.h"

#include "zu/kestro/EngineSettings.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/main/PlugInLibrary.h"
#include "zu/kestro/main/PlugInLoaderTest.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/GetPlugInID.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IDataLoggerPlugIn.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/EventLogger.h"
#include "zu/vor/osdep/FindFiles.h"
#include "zu/vor/osdep/Path.h"

#include <exception>
#include <memory>

namespace zu {
namespace kestro {
namespace main {

namespace {

using zu::vor::WideString;
using zu::vor::osdep::EventLogger;

// Every plug-in module record ever created, in creation order. The records are destroyed, last
// created first, when this module's static objects are: only then are the plug-in modules
// unloaded, after the engine and every plug-in are long gone.
class Unloader {
public:
    Unloader() = default;
    Unloader(const Unloader&) = delete;
    Unloader& operator=(const Unloader&) = delete;
    ~Unloader() { unloadAll(); }

    void add(PlugInLibrary* library) { m_libraries.push_back(library); }

    void unloadAll() noexcept {
        while (unloadLast()) {
        }
    }

    // Destroys the last created record, which unloads its module; false when there is none.
    bool unloadLast() noexcept {
        if (m_libraries.empty()) {
            return false;
        }
        PlugInLibrary* last = m_libraries[m_libraries.size() - 1];
        m_libraries.pop_back();
        delete last; // never throws: the record reports its own failures
        return true;
    }

private:
    zu::vor::Vector<PlugInLibrary*> m_libraries;
};

Unloader g_unloader;

const zu::vor::WChar* const k_PlugInPattern = u"zu_kestro_plugin*.out";

// The text after the path when a plug-in does not offer the interface of a kind it claims.
const zu::vor::WChar* MissingInterfaceWarning(plugin::PlugInType kind) {
    switch (kind) {
    case plugin::k_RealTimeServerPlugIn:
        return u": Unable to get IRealTimeServerPlugIn interface, the plug-In will not recive "
               u"IRealTimeServerPlugIn callbacks";
    case plugin::k_RealTimeClientPlugIn:
        return u": Unable to get IRealTimeClientPlugIn interface, the plug-In will not recive "
               u"IRealTimeClientPlugIn callbacks";
    case plugin::k_DataLoggerPlugIn:
        return u": Unable to get IDataLoggerPlugIn interface, the plug-In will not recive "
               u"IDataLoggerPlugIn callbacks";
    case plugin::k_ConfigurationPlugIn:
        return u": Unable to get IConfigurationPlugIn interface, the plug-In will not recive "
               u"IConfigurationPlugIn callbacks";
    }
    return u"";
}

void ReportError(plugin::IPlugInRx3* host, const WideString& text) {
    if (host != nullptr) {
        host->reportSystemEvent(EventLogger::Error, text);
    }
}

// Enters the plug-in into the map of a kind when it offers the kind's interface; false when it
// does not. An id already in the map keeps its plug-in.
template <typename Kind, typename Map>
bool EnterIfOfKind(plugin::IPlugIn* plugIn, std::uint32_t id, Map& map) {
    auto* ofKind = dynamic_cast<Kind*>(plugIn);
    if (ofKind == nullptr) {
        return false;
    }
    map.emplace(id, ofKind);
    return true;
}

// The same for a configuration plug-in, whose type is registered first, also when the id is
// taken in the map: without its record the type could save no monad state and would count as
// priority 0 in conflicts. The registry keeps the first record of a type.
bool EnterConfigurationIfOfKind(plugin::IPlugIn* plugIn, std::uint32_t id,
                                PlugInLoader::ConfigurationPlugIns& map) {
    auto* configuration = dynamic_cast<plugin::IConfigurationPlugIn*>(plugIn);
    if (configuration == nullptr) {
        return false;
    }
    config::ConfigTypeInfo::registerType(configuration->getConfigInfo());
    map.emplace(id, configuration);
    return true;
}

} // namespace

PlugInLoader::PlugInLoader(plugin::IPlugInRx3* host) {
    try {
        load(host);
    } catch (...) {
        // Plug-ins already obtained may have started work that refers to the host, which goes
        // when the engine's construction fails.
        releaseAll();
        throw;
    }
}

void PlugInLoader::load(plugin::IPlugInRx3* host) {
    plugin::IPlugInRx* rx = host;

    // A carried entry reports its own failures: a null or a plug-in of another kind is left out
    // silently.
    m_carriedServer = zu_kestro_plugin_WendoRTServer_GetPlugInInterface(rx);
    EnterIfOfKind<plugin::IRealTimeServerPlugIn>(
        m_carriedServer, plugin::GetPlugInID(WideString(u"WendoRTServer")), m_serverPlugIns);

    m_carriedClient = zu_kestro_plugin_WendoRTClient_GetPlugInInterface(rx);
    EnterIfOfKind<plugin::IRealTimeClientPlugIn>(
        m_carriedClient, plugin::GetPlugInID(WideString(u"WendoRTClient")), m_clientPlugIns);

    m_carriedStorage = zu_kestro_plugin_zel_GetPlugInInterface(rx);
    EnterConfigurationIfOfKind(m_carriedStorage, plugin::GetPlugInID(WideString(u"ZEL")),
                               m_configurationPlugIns);

    const zu::vor::Vector<WideString> paths = zu::vor::osdep::FindFiles().find(
        zu::vor::osdep::JoinPath(GetSystemDirectory(), WideString(k_PlugInPattern)));
    for (const WideString& path : paths) {
        loadModule(path, host);
    }
}

void PlugInLoader::loadModule(const WideString& path, plugin::IPlugInRx3* host) {
    std::unique_ptr<PlugInLibrary> library;
    try {
        library.reset(new PlugInLibrary(path, host));
    } catch (const std::exception& e) {
        WideString text(path);
        text += u": Failure to load plugin: ";
        text.append(WideString(e.what()));
        ReportError(host, text);
        return;
    }
    // The unloader owns the record from here; the loader's list only refers to it.
    g_unloader.add(library.get());
    PlugInLibrary& added = *library.release();
    m_libraries.push_back(&added);
    enterModulePlugIn(path, added, host);
}

void PlugInLoader::enterModulePlugIn(const WideString& path, const PlugInLibrary& library,
                                     plugin::IPlugInRx3* host) {
    plugin::IPlugIn* plugIn = library.plugIn();
    const std::uint32_t id = library.id();
    for (const plugin::PlugInType kind : library.types()) {
        bool offered = true;
        switch (kind) {
        case plugin::k_RealTimeServerPlugIn:
            offered = EnterIfOfKind<plugin::IRealTimeServerPlugIn>(plugIn, id, m_serverPlugIns);
            break;
        case plugin::k_RealTimeClientPlugIn:
            offered = EnterIfOfKind<plugin::IRealTimeClientPlugIn>(plugIn, id, m_clientPlugIns);
            break;
        case plugin::k_DataLoggerPlugIn:
            offered = EnterIfOfKind<plugin::IDataLoggerPlugIn>(plugIn, id, m_dataLoggerPlugIns);
            break;
        case plugin::k_ConfigurationPlugIn:
            offered = EnterConfigurationIfOfKind(plugIn, id, m_configurationPlugIns);
            break;
        default:
            // No kind the engine serves: kept and released, in no map.
            break;
        }
        if (!offered) {
            WideString text(path);
            text += MissingInterfaceWarning(kind);
            ReportError(host, text);
        }
    }
}

void PlugInLoaderTestAccess::runUnloader() {
    g_unloader.unloadAll();
}

bool PlugInLoaderTestAccess::unloadLastCreated() {
    return g_unloader.unloadLast();
}

} // namespace main
} // namespace kestro
} // namespace zu
