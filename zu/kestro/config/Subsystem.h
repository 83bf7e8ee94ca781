// The configuration tree as a service: it owns the root and computer nodes, the root of the
// observer tree and the object-id index, resolves paths to tree nodes and observer nodes, and
// offers the interfaces through which plug-ins and monads read and change the tree, follow the
// security service's users and have monad state saved and committed.
//
// Built: the engine's configuration types registered, the observer root, the root node "root"
// with a Root body and the computer node (named after the host) with a Computer body, both
// owned by the engine's type. Started by loadConfiguration once the plug-ins are loaded.
//
// Ended in two steps, so that what plug-ins hold (handles, observers, connections) can go while
// the index and the observer root still exist: shutdown() removes every process but "System"
// with both notifications and its monads saving their final state, then "System" and the whole
// tree quietly, drops the users and commits every dirty type; afterwards the plug-in loader is
// forgotten. The destructor shuts down when that was not done, then frees the rest. Neither
// throws: a failing step is reported and the others run.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/IConnect.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/IItemBrowser.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/ObserverNodeRef.h"
#include "zu/kestro/plugin/IProcess.h"
#include "zu/kestro/plugin/ISecurity.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/EventLogger.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

// The name of the system process.
extern const zu::vor::WChar k_ProjectProcessName[];

class ILoggerConnect;
class IPortFactory;
class IPortOverlord;

namespace main {
class PlugInLoader;
} // namespace main

namespace message {
class IQueueFactory;
} // namespace message

namespace timer {
class TimerQ;
} // namespace timer

namespace monad {
class IAttributeBrowser;
} // namespace monad

namespace plugin {
class IPlugInRx;
class IRealTimeClientPlugIn;
} // namespace plugin

namespace config {

class Monad;
class MonadLoader;
class ObjectIndex;
class SubsystemImpl;

class Subsystem : public IConnect2,
                  public IItemBrowser,
                  public plugin::IProcess,
                  public plugin::ISecurity2,
                  public IConfiguration2,
                  public IGetInterface {
public:
    using WideString = zu::vor::WideString;
    using WendoURL = zu::vor::WendoURL;
    using CredentialsPtr = zu::security::CredentialsPtr;

    // host may be null (no engine services then); portOverlord is the serial-port module's
    // object, or null. A failing step undoes the steps before it.
    Subsystem(plugin::IPlugInRx* host, IPortOverlord* portOverlord);

    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    // The virtual operations, in the order of the object's own table.
    IConnection* newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                               const WendoURL& slavePath, const WendoURL& contextPath,
                               bool createsTag) override;
    zu::security::ACL getEffectiveACL(const WendoURL& path) override;
    IConnection* newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                               const WendoURL& slavePath, const WendoURL& contextPath,
                               std::uint32_t clientPlugInId, bool createsTag) override;
    ~Subsystem() override;
    std::uint32_t browseFolder(const WendoURL& url, zu::vor::Vector<BrowseItem>& items) override;
    std::uint32_t getItem(const WendoURL& url, BrowseItem& item) override;
    virtual BrowseItem getRootItem();
    const DatabaseParams& getLoggingDatabase(const WideString& name) const override;
    const DatabaseParams& getAlarmDatabase(const WideString& name) const override;
    void subscribe(plugin::ISecurityRx* receiver) override;
    CredentialsPtr getClientUser() override;
    CredentialsPtr getAlarmUser() override;
    void unsubscribe(plugin::ISecurityRx* receiver) override;
    void setClientUser(const CredentialsPtr& user) override;
    void setAlarmUser(const CredentialsPtr& user) override;
    const plugin::AuthLibraryHandle& getAuthLibrary() const override;
    std::uint32_t newProcess2(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                              bool eventLogging, const DatabaseParams& alarmDatabase,
                              const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                              std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                              std::uint32_t configType) override;
    void modifyProcess2(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                        bool eventLogging, const DatabaseParams& alarmDatabase,
                        const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                        std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                        std::uint32_t configType) override;
    void modifyProcess2(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                        bool eventLogging, const DatabaseParams& alarmDatabase,
                        const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                        std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                        std::uint32_t configType) override;
    const zu::vor::Vector<MonadClassRecord>& getClassInfo() const override;
    void beginUpdates(std::uint32_t configType) override;
    void endUpdates(std::uint32_t configType) override;
    std::uint32_t newProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                             bool eventLogging, const DatabaseParams& alarmDatabase,
                             const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                             std::uint32_t saveMinutes, std::uint32_t configType) override;
    void modifyProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                       bool eventLogging, const DatabaseParams& alarmDatabase,
                       const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                       std::uint32_t saveMinutes, std::uint32_t configType) override;
    void modifyProcess(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                       bool eventLogging, const DatabaseParams& alarmDatabase,
                       const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                       std::uint32_t saveMinutes, std::uint32_t configType) override;
    std::uint32_t newMonad(const WendoURL& parent, const WideString& name, const WideString& className,
                           const VarData& attributes, const VarData& state, std::uint32_t configType,
                           bool classMonad) override;
    std::uint32_t newMonad(std::uint32_t parentId, const WideString& name, const WideString& className,
                           const VarData& attributes, const VarData& state, std::uint32_t configType,
                           bool classMonad) override;
    void modifyMonad(const WendoURL& path, const WideString& className, const VarData& attributes,
                     const VarData& state, std::uint32_t configType) override;
    void modifyMonad(std::uint32_t id, const WideString& className, const VarData& attributes,
                     const VarData& state, std::uint32_t configType) override;
    std::uint32_t newFolder(const WendoURL& parent, const WideString& name,
                            std::uint32_t configType) override;
    std::uint32_t newFolder(std::uint32_t parentId, const WideString& name,
                            std::uint32_t configType) override;
    std::uint32_t addConnection(const WendoURL& source, const WendoURL& sinkMonad, const WendoURL& sinkItem,
                                std::uint32_t configType) override;
    std::uint32_t addConnection(const WendoURL& source, std::uint32_t sinkMonadId, const WendoURL& sinkItem,
                                std::uint32_t configType) override;
    void removeConnection(const WendoURL& source, const WendoURL& sinkMonad, const WendoURL& sinkItem,
                          std::uint32_t configType) override;
    void removeNode(const WendoURL& path, bool saveState, std::uint32_t configType) override;
    void removeNode(std::uint32_t id, bool saveState, std::uint32_t configType) override;
    void removeObject(std::uint32_t id, std::uint32_t configType) override;
    void moveNode(const WendoURL& path, const WendoURL& newParent, std::uint32_t configType) override;
    void moveNode(std::uint32_t id, std::uint32_t newParentId, std::uint32_t configType) override;
    void renameNode(const WendoURL& path, const WideString& newName, std::uint32_t configType) override;
    void renameNode(std::uint32_t id, const WideString& newName, std::uint32_t configType) override;
    void setACL(const WendoURL& path, const zu::security::ACL& acl, std::uint32_t configType) override;
    void setACL(std::uint32_t id, const zu::security::ACL& acl, std::uint32_t configType) override;
    const zu::security::ACL& getACL(const WendoURL& path) override;
    const zu::security::ACL& getACL(std::uint32_t id) override;
    void loadSystemProcess(const VarData& classConfigurations, const zu::security::ACL& acl,
                           std::uint32_t configType) override;
    // 600 and 601 answer IConnect2, 500 and 510 ISecurity2, 1000 and 1010 IConfiguration2;
    // every other id null.
    zu::vor::Interface* getInterface(std::uint32_t id) override;
    virtual std::uint32_t doNewProcess(const WideString& name, bool logging,
                                       const DatabaseParams& loggingDatabase, bool eventLogging,
                                       const DatabaseParams& alarmDatabase,
                                       const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                       std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                       std::uint32_t configType);

    // The default attribute set that browser describes at path (empty: the whole set): a value
    // attribute's default, a dictionary of its members' sets (members without one left out),
    // nothing for an optional dictionary without default or an unknown kind. path is extended
    // for each member and restored.
    static VarData buildDefaultAttributes(monad::IAttributeBrowser& browser,
                                          zu::vor::Vector<WideString>& path);

    // Start: every configuration plug-in of loader loads its configuration, in ascending id;
    // then the process "System" is made unless the computer has a child of that name. What a
    // plug-in or the system process throws passes on.
    void loadConfiguration(main::PlugInLoader* loader);
    // Teardown up to the commits (see above), once; the plug-in loader is forgotten. Never
    // throws.
    void shutdown() noexcept;

    // The host's values, taken at construction (null and 0 without host).
    message::IQueueFactory* getQueueFactory() const noexcept;
    std::uint32_t getQueueID() const noexcept;
    timer::TimerQ* getTimerQueue() const noexcept;
    zu::vor::Interface* getAlarmSystemInterface() const noexcept;
    // The overlord's port factory; null without overlord.
    IPortFactory* getPortFactoryInterface() const;
    // The host's further interface of that id; null without host or when the host has none.
    zu::vor::Interface* getHostInterface(std::uint32_t id) const;
    // To the host's event log; nothing without host.
    void reportSystemEvent(zu::vor::osdep::EventLogger::EventType type, const WideString& text) const;
    // The real-time client plug-in of that id (0: the default one), or null; null without loader.
    plugin::IRealTimeClientPlugIn* getClientPlugIn(std::uint32_t id) const;
    MonadLoader* getMonadLoader() const noexcept;
    // Null before loadConfiguration and after shutdown().
    main::PlugInLoader* getPlugInLoader() const noexcept;

    // The announcements of processes to the plug-ins. Each does nothing (answers false or null)
    // without plug-in loader; what a plug-in throws passes on, those already called stay called.
    // Every server plug-in registers the name, in ascending id; the data logger of that id, when
    // loaded, adds the process (with the settings when it offers its second interface).
    void bindProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                     bool eventLogging, const DatabaseParams& alarmDatabase,
                     const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                     const VarData& dataLoggerSettings);
    // The data logger of the process's recorded id changes it; another id: the recorded one
    // removes it and the given one adds it. The servers are not told. NonexistentException2
    // "Process" when no process has the name.
    void updateProcessBinding(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                              bool eventLogging, const DatabaseParams& alarmDatabase,
                              const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                              const VarData& dataLoggerSettings);
    // Every server plug-in unregisters the name, in ascending id; the data logger removes it.
    void unbindProcess(const WideString& name, std::uint32_t dataLoggerId);
    // After the process's node was renamed: the old name is withdrawn, the new one announced
    // with the process's settings. NonexistentException2 "Process" when newName names none.
    void rebindProcess(const WideString& oldName, const WideString& newName);
    // Whether the data logger logs the process's values, its events: false without such a data
    // logger; InvalidOperation2 when it lacks its second interface.
    bool getLogging(std::uint32_t dataLoggerId, const WideString& name) const;
    bool getEventLogging(std::uint32_t dataLoggerId, const WideString& name) const;
    // The data logger's connection for monads; null without that data logger.
    ILoggerConnect* getILoggerConnect(std::uint32_t dataLoggerId) const;

    // A monad's state to the configuration plug-in of its type, whose id is the type; the type
    // becomes dirty when it commits. Nothing without loader; NotFound2 without such a plug-in.
    void saveState(std::uint32_t objectId, const VarData& state, std::uint32_t configType);
    // Commits the type when saved state awaits it.
    void commitIfDirty(std::uint32_t configType);
    // The plug-in of the type commits. A failure of the exception family, a missing plug-in
    // among them, is reported (an Error event) and not thrown; nothing without loader.
    void commit(std::uint32_t configType);

    Node* getRootNode() const noexcept;
    NodeHandle& getComputerNode() noexcept;
    ObserverNodeRef getObserverRoot() const;
    // The existing observer node of a kind-1 path, or null; makes nothing.
    ObserverNodeRef findObserverNode(const zu::vor::WendoURL& absolutePath) const;
    // The observer node of the path, made with its missing ancestors: kind 1 from the root, 2
    // from the computer, 3 from the process at or above context, 4 from context.
    // InvalidArgument2 "Bad path" for kind 3 or 4 without context, kind 3 without a process,
    // and any other kind.
    ObserverNodeRef getObserverNode(const zu::vor::WendoURL& path, const NodeHandle& context);
    // The tree node of the path, made of placeholders (or the bodies their parents give) where
    // nothing is configured; a null handle for kind 3 or 4 without context.
    NodeHandle getNode(const zu::vor::WendoURL& path, const NodeHandle& context);

    ObjectIndex& getObjectIndex() noexcept;
    // Called by a node's destructor.
    void unregisterNode(std::uint32_t objectId) noexcept;
    // Called by monad bodies for their configured connections.
    std::uint32_t registerConnection(Monad* owner);
    void unregisterConnection(std::uint32_t id) noexcept;

private:
    std::unique_ptr<SubsystemImpl> impl;
};

} // namespace config
} // namespace kestro
} // namespace zu
