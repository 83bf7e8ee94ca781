// Every plug-in of the engine: first the three the module carries (protocol server, protocol
// client, configuration storage), then one per plug-in module of the system directory. Each is
// sorted into one map per kind, keyed by plug-in id, which the configuration subsystem walks in
// id order. A plug-in that serves several kinds stands in several maps; the first plug-in of an
// id keeps it in a map.
//
// A plug-in module that fails to load costs only itself: it is reported as a system event of
// type Error and loading goes on.
//
// The maps hold plain pointers: the loader holds one reference per carried plug-in and one per
// module (in its PlugInLibrary). Destroying the loader releases every plug-in once, the modules'
// last loaded first, then the carried ones; the modules themselves stay loaded until the engine's
// module is unloaded, last loaded first.
//
// Threads: built, read and destroyed on the message thread while the engine is built or taken
// down; no lock.
#pragma once

#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>
#include <map>

namespace zu {
namespace kestro {

namespace plugin {
class IPlugIn;
class IPlugInRx3;
class IRealTimeServerPlugIn;
class IRealTimeClientPlugIn;
class IDataLoggerPlugIn;
class IConfigurationPlugIn;
} // namespace plugin

namespace main {

class PlugInLibrary;
struct PlugInLoaderTestAccess;

class PlugInLoader {
public:
    using ServerPlugIns = std::map<std::uint32_t, plugin::IRealTimeServerPlugIn*>;
    using DataLoggerPlugIns = std::map<std::uint32_t, plugin::IDataLoggerPlugIn*>;
    using ConfigurationPlugIns = std::map<std::uint32_t, plugin::IConfigurationPlugIn*>;
    using ClientPlugIns = std::map<std::uint32_t, plugin::IRealTimeClientPlugIn*>;

    // Loads every plug-in (load). What fails otherwise than a plug-in module with a standard
    // exception leaves the constructor, after the plug-ins obtained so far are released.
    explicit PlugInLoader(plugin::IPlugInRx3* host);
    PlugInLoader(const PlugInLoader&) = delete;
    PlugInLoader& operator=(const PlugInLoader&) = delete;
    // Releases every plug-in. Never throws: a failing release is reported and the rest go on.
    ~PlugInLoader();

    // Called by the constructor only.
    void load(plugin::IPlugInRx3* host);

    // Unchanged after loading; valid while the loader exists.
    const ServerPlugIns& getServerPlugIns() const noexcept { return m_serverPlugIns; }
    const DataLoggerPlugIns& getDataLoggerPlugIns() const noexcept { return m_dataLoggerPlugIns; }
    const ConfigurationPlugIns& getConfigurationPlugIns() const noexcept { return m_configurationPlugIns; }
    const ClientPlugIns& getClientPlugIns() const noexcept { return m_clientPlugIns; }

private:
    friend struct PlugInLoaderTestAccess;
    struct LoadNothing {};

    explicit PlugInLoader(LoadNothing) noexcept {}

    void loadModule(const zu::vor::WideString& path, plugin::IPlugInRx3* host);
    void enterModulePlugIn(const zu::vor::WideString& path, const PlugInLibrary& library,
                           plugin::IPlugInRx3* host);
    void releaseAll() noexcept;

    ServerPlugIns m_serverPlugIns;
    DataLoggerPlugIns m_dataLoggerPlugIns;
    ConfigurationPlugIns m_configurationPlugIns;
    ClientPlugIns m_clientPlugIns;
    // In loading order; owned by the module-wide unloader.
    zu::vor::Vector<PlugInLibrary*> m_libraries;
    // What the carried entries answered, whether or not it was entered: each is released once,
    // and never through a map entry of its id that a plug-in module may hold instead.
    plugin::IPlugIn* m_carriedServer = nullptr;
    plugin::IPlugIn* m_carriedClient = nullptr;
    plugin::IPlugIn* m_carriedStorage = nullptr;
};

} // namespace main
} // namespace kestro
} // namespace zu
