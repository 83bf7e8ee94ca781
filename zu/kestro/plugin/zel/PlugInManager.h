// The storage plug-in: the configuration plug-in of type 400, through which the tree is loaded
// from the storage service, monads' saved state goes back and edits of that type are committed.
//
// While it is made it opens the storage connection, finds (or creates) the engine object in the
// store and registers the engine's monad classes there, replacing the Class objects of the last
// start as a whole. The observer it owns loads the tree and applies later changes.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace config {
class IConfiguration;
namespace zel {
class Configuration;
class Kestro;
} // namespace zel
} // namespace config

namespace plugin {
class IPlugInRx2;
class ISecurity2;

namespace zel {

class StorageObserver;

class PlugInManager : public IConfigurationPlugIn, public IGetInterface {
public:
    // The time-out, in milliseconds, of the shared lock around every commit.
    static constexpr std::int32_t k_LockTimeout = 10000;
    static constexpr std::uint32_t k_ReleaseLine = 141;
    static constexpr std::uint32_t k_SaveStateLine = 166;

    // Opens the store, gets the engine object and registers the classes; any failure is thrown
    // and nothing is left open.
    PlugInManager(IPlugInRx2* host, ISecurity2* security);
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;
    ~PlugInManager() override;

    void getTypes(zu::vor::Vector<PlugInType>& types) override;
    std::uint32_t getID() override;
    const config::ConfigTypeInfo& getConfigInfo() override;
    void loadInitialConfig() override;
    // Writes the state of the monad made from the store object; commits nothing.
    void saveState(std::uint32_t objectId, const VarData& state) override;
    // Under the shared lock, which is given back also when the commit fails.
    void commit() override;
    void preformOperation(std::uint32_t operation, const VarData& arguments) override;
    zu::vor::Interface* getInterface(std::uint32_t id) override;
    zu::vor::WideString getName() override;
    PlugInType getType() override;
    // Commits (a failure is reported, not thrown) and deletes the plug-in.
    void release() override;

    StorageObserver& getObserver() noexcept { return *m_observer; }

private:
    void registerClasses(config::IConfiguration& configuration);

    config::ConfigTypeInfo m_configInfo;
    std::unique_ptr<config::zel::Configuration> m_configuration;
    std::unique_ptr<config::zel::Kestro> m_kestro;
    std::unique_ptr<StorageObserver> m_observer;
};

} // namespace zel
} // namespace plugin
} // namespace kestro
} // namespace zu
