// Every change of the configuration tree, by path or by object id, and the update brackets of a
// configuration type: what configuration plug-ins call to load and follow their configuration.
//
// Paths are absolute (kinds 1 and 2); a path that names nothing configured names a
// placeholder. The last argument of every change is the caller's configuration type, which the
// conflict rule weighs against the owner of the node. Failures throw members of the exception
// family and change nothing.
//
// Declaration order is the order of the virtual table slots, which plug-ins built apart rely
// on.
//
// Threads: the message thread only.
#pragma once

#include "zu/vor/Interface.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

class VarData;

namespace zu {
namespace security {
class ACL;
} // namespace security

namespace vor {
class RelTime;
class WendoURL;
} // namespace vor

namespace kestro {
namespace config {

struct DatabaseParams;
struct MonadClassRecord;

class IConfiguration : public zu::vor::Interface {
public:
    using WideString = zu::vor::WideString;
    using WendoURL = zu::vor::WendoURL;

    ~IConfiguration() override = default;

    // One record per monad class, in the class registry's order.
    virtual const zu::vor::Vector<MonadClassRecord>& getClassInfo() const = 0;
    // Only move the type's updating flag; endUpdates also commits state of the type saved since
    // its last commit.
    virtual void beginUpdates(std::uint32_t configType) = 0;
    virtual void endUpdates(std::uint32_t configType) = 0;

    // Answers the process's object id. dataLoggerId 0 stands for the default data logger;
    // saveMinutes 0 saves no state periodically.
    virtual std::uint32_t newProcess(const WideString& name, bool logging,
                                     const DatabaseParams& loggingDatabase, bool eventLogging,
                                     const DatabaseParams& alarmDatabase,
                                     const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                     std::uint32_t saveMinutes, std::uint32_t configType) = 0;
    virtual void modifyProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                               bool eventLogging, const DatabaseParams& alarmDatabase,
                               const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                               std::uint32_t saveMinutes, std::uint32_t configType) = 0;
    virtual void modifyProcess(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                               bool eventLogging, const DatabaseParams& alarmDatabase,
                               const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                               std::uint32_t saveMinutes, std::uint32_t configType) = 0;
    // Answers the monad's object id. classMonad makes it through the class's class-monad
    // factory.
    virtual std::uint32_t newMonad(const WendoURL& parent, const WideString& name,
                                   const WideString& className, const VarData& attributes,
                                   const VarData& state, std::uint32_t configType, bool classMonad) = 0;
    virtual std::uint32_t newMonad(std::uint32_t parentId, const WideString& name,
                                   const WideString& className, const VarData& attributes,
                                   const VarData& state, std::uint32_t configType, bool classMonad) = 0;
    virtual void modifyMonad(const WendoURL& path, const WideString& className, const VarData& attributes,
                             const VarData& state, std::uint32_t configType) = 0;
    virtual void modifyMonad(std::uint32_t id, const WideString& className, const VarData& attributes,
                             const VarData& state, std::uint32_t configType) = 0;
    // Answers the folder's object id.
    virtual std::uint32_t newFolder(const WendoURL& parent, const WideString& name,
                                    std::uint32_t configType) = 0;
    virtual std::uint32_t newFolder(std::uint32_t parentId, const WideString& name,
                                    std::uint32_t configType) = 0;
    // sinkItem is relative to the sink monad, source to the monad's parent. Answers the
    // connection's object id.
    virtual std::uint32_t addConnection(const WendoURL& source, const WendoURL& sinkMonad,
                                        const WendoURL& sinkItem, std::uint32_t configType) = 0;
    virtual std::uint32_t addConnection(const WendoURL& source, std::uint32_t sinkMonadId,
                                        const WendoURL& sinkItem, std::uint32_t configType) = 0;
    virtual void removeConnection(const WendoURL& source, const WendoURL& sinkMonad, const WendoURL& sinkItem,
                                  std::uint32_t configType) = 0;
    virtual void removeNode(const WendoURL& path, bool saveState, std::uint32_t configType) = 0;
    virtual void removeNode(std::uint32_t id, bool saveState, std::uint32_t configType) = 0;
    // A node or a configured connection.
    virtual void removeObject(std::uint32_t id, std::uint32_t configType) = 0;
    // The node, then its new parent.
    virtual void moveNode(const WendoURL& path, const WendoURL& newParent, std::uint32_t configType) = 0;
    virtual void moveNode(std::uint32_t id, std::uint32_t newParentId, std::uint32_t configType) = 0;
    virtual void renameNode(const WendoURL& path, const WideString& newName, std::uint32_t configType) = 0;
    virtual void renameNode(std::uint32_t id, const WideString& newName, std::uint32_t configType) = 0;
    virtual void setACL(const WendoURL& path, const zu::security::ACL& acl, std::uint32_t configType) = 0;
    virtual void setACL(std::uint32_t id, const zu::security::ACL& acl, std::uint32_t configType) = 0;
    // The node's own list, else the default list.
    virtual const zu::security::ACL& getACL(const WendoURL& path) = 0;
    virtual const zu::security::ACL& getACL(std::uint32_t id) = 0;
    // The process "System" with one class monad per class that asks for one; classConfigurations
    // maps a class name to its class monad's attributes (others get their defaults).
    virtual void loadSystemProcess(const VarData& classConfigurations, const zu::security::ACL& acl,
                                   std::uint32_t configType) = 0;
};

// The process operations with the data-logger settings of the process.
class IConfiguration2 : public IConfiguration {
public:
    virtual std::uint32_t newProcess2(const WideString& name, bool logging,
                                      const DatabaseParams& loggingDatabase, bool eventLogging,
                                      const DatabaseParams& alarmDatabase,
                                      const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                      std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                      std::uint32_t configType) = 0;
    virtual void modifyProcess2(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                                bool eventLogging, const DatabaseParams& alarmDatabase,
                                const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                std::uint32_t configType) = 0;
    virtual void modifyProcess2(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                                bool eventLogging, const DatabaseParams& alarmDatabase,
                                const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                                std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                                std::uint32_t configType) = 0;
};

} // namespace config
} // namespace kestro
} // namespace zu
