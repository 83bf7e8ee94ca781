// Turns store objects into nodes of the engine's configuration tree: at start the system process
// of the active project and every deployed process with its folders, monads and connections;
// afterwards each batch of the store's changes, between beginUpdates and endUpdates. Every edit
// carries configuration type 400, the storage plug-in's.
//
// An index between store GUIDs and the ids of the engine objects made from them is how a later
// change or removal finds its engine object, and how saving finds a monad's store object.
//
// A failure while loading or applying one object is reported as an Error event (the object's
// engine path, ": ", a fixed text and the exception's text) and the rest goes on; an object that
// went away meanwhile (NotFound, NonexistentException) is passed over silently.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/zel/Observer.h"
#include "zu/vor/Guid.h"
#include "zu/vor/StringBase.h"

#include <cstdint>
#include <map>

namespace zu {
namespace kestro {
namespace config {
class IConfiguration;
class IConfiguration2;
namespace zel {
class Configuration;
class Connection;
class Folder;
class Kestro;
class Monad;
class Node;
class Process;
class Project;
} // namespace zel
} // namespace config

namespace plugin {
class IPlugInRx2;
class ISecurity2;

namespace zel {

// The configuration type of every edit made here.
constexpr std::uint32_t k_ZELConfigType = 400;

// Given once per batch (and once for the initial load) for objects whose kind cannot be read.
extern const char* const k_ZELFailureMsg;

class StorageObserver : public config::zel::ObserverRx {
public:
    // Takes the configuration interface from the host and makes the observer on the host's main
    // queue; it does not observe yet. InvalidArgument2 without host, configuration interface or
    // queue factory.
    StorageObserver(IPlugInRx2* host, ISecurity2* security, config::zel::Configuration& configuration);
    StorageObserver(const StorageObserver&) = delete;
    StorageObserver& operator=(const StorageObserver&) = delete;
    ~StorageObserver() override;

    // Starts the observation (its failure is thrown and nothing is loaded), then loads the
    // system process from the first active project and every deployed process.
    void loadInitialConfig(const config::zel::Kestro& kestro);
    // The null Guid for an id not made here.
    vor::Guid findGuid(std::uint32_t id) const;
    // Kept for the plug-in; nothing here uses it.
    ISecurity2* getSecurity() const noexcept { return m_security; }

    void notifyObjectAdded(const config::zel::Object& object) override;
    void notifyObjectRemoved(const vor::Guid& id) override;
    void notifyObjectModified(const config::zel::Object& object,
                              const config::zel::AttributeSet& attributes) override;
    void notifyBeginObservation() override;
    void notifyEndObservation() override;

    static constexpr std::uint32_t k_PathLine = 49;
    static constexpr std::uint32_t k_InitialLine = 201;
    static constexpr std::uint32_t k_ProjectLine = 270;
    static constexpr std::uint32_t k_ProcessLine = 326;
    static constexpr std::uint32_t k_FolderLine = 355;
    static constexpr std::uint32_t k_MonadLine = 447;
    static constexpr std::uint32_t k_ConnectionLine = 471;
    static constexpr std::uint32_t k_UnknownKindLine = 500;
    static constexpr std::uint32_t k_ModifyProcessLine = 656;
    static constexpr std::uint32_t k_ModifyConnectionLine = 682;
    static constexpr std::uint32_t k_ModifyMonadLine = 705;
    static constexpr std::uint32_t k_ModifyFolderLine = 721;
    static constexpr std::uint32_t k_ModifyUnknownKindLine = 744;

private:
    void loadProject(const config::zel::Project& project);
    void loadNode(const config::zel::Object& object);
    void loadProcess(const config::zel::Process& process);
    void loadFolder(const config::zel::Folder& folder);
    void loadMonad(const config::zel::Monad& monad);
    void loadConnection(const config::zel::Connection& connection);
    void loadChildren(const config::zel::Node& node);
    void modifyProcess(const config::zel::Process& process, std::uint32_t id);
    bool applyNodeChanges(const config::zel::Node& node, std::uint32_t id,
                          const config::zel::AttributeSet& attributes);
    void forgetSubtree(const config::zel::Node& node);
    void reportStoreFailure();

    // The engine object made from the store object, 0 when none.
    std::uint32_t findId(const vor::Guid& guid) const;
    // The parent's engine object, 0 when the node has no parent or the parent none.
    std::uint32_t findParentId(const config::zel::Node& node) const;
    void enter(const vor::Guid& guid, std::uint32_t id);
    void forget(const vor::Guid& guid);

    // The object's engine path as text; empty when it cannot be made or has no elements.
    vor::WideString pathText(const config::zel::Object& object) const;
    // "<path>: <text>", or the text alone when the path is empty.
    vor::WideString prefixed(const config::zel::Object& object, const char16_t* text) const;
    void reportError(const vor::WideString& text);
    // Runs one load or change step under the exception rule; a failure is reported at the line
    // and gives "<path>: <text><what>".
    template <typename F>
    void step(const config::zel::Object& object, std::uint32_t line, const char* text, F&& work);

    IPlugInRx2* m_host;
    ISecurity2* m_security;
    config::IConfiguration* m_configuration;
    config::IConfiguration2* m_configuration2;
    config::zel::ObserverHandle m_observer;
    std::map<vor::Guid, std::uint32_t> m_byGuid;
    std::map<std::uint32_t, vor::Guid> m_byId;
    bool m_reported;
};

} // namespace zel
} // namespace plugin
} // namespace kestro
} // namespace zu
