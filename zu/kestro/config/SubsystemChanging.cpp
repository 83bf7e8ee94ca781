/*
 * Changes what the configuration tree already holds: nodes are renamed, moved, removed or given
 * new settings, and monads gain or lose connections. The public forms turn a path, a process name
 * or an object id into a node handle, and mostly pass it to one shared function, so that both
 * forms check and throw alike. The shared functions test the handle, the caller's configuration
 * type and the kind of body before they touch the node. Renaming, modifying and adding a
 * connection then record the caller's type on the node; moving and removing do not. A monad or
 * process that cannot take new settings in place gets a new body in the same node.
 */
#include "zu/kestro/config/SubsystemChanging.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/vor/Exception.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/osdep/OSException.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/SubsystemChanging";

// The data-logger settings of the process operations that take none.
const VarData k_EmptyVarData;

// The line comes from the caller, so the exception points at the check that failed and not at this
// helper. Since it never returns, code after such a check may dereference the handle or body just
// tested.
[[noreturn]] void ThrowMissing(const char* detail, std::uint32_t line) {
    throw zu::vor::exception::NonexistentException2(detail, k_SourceFile, line);
}

[[noreturn]] void ThrowInvalid(const char* detail, std::uint32_t line) {
    throw zu::vor::exception::InvalidArgument2(detail, k_SourceFile, line);
}

// The process of that name below the computer, or a null handle.
NodeHandle FindProcessNode(Subsystem& subsystem, const zu::vor::WideString& name) {
    return NodeHandle(subsystem.getComputerNode()->findChild(name));
}

// Resolves without a context, so a path relative to a process or node gives a null handle. An
// absolute path to nothing configured can give a placeholder instead, which is why most callers
// test exists() and not just for null.
NodeHandle Resolve(Subsystem& subsystem, const zu::vor::WendoURL& path) {
    return subsystem.getNode(path, NodeHandle());
}

// Null when the node has no body or one of another kind; callers must test it before use.
Monad* MonadBody(const Node& node) {
    return dynamic_cast<Monad*>(node.getBody());
}

} // namespace

// callerType is the type asking for the change, the node's own type the one it is measured
// against; the two are not interchangeable. file and line are the caller's, so the exception names
// the refused operation.
void CheckConflictRule(std::uint32_t callerType, const Node& node, const char* file, std::uint32_t line) {
    if (!ConfigTypeInfo::canModify(callerType, node.getConfigType())) {
        throw ConfigTypeException(file, line);
    }
}

// The name is checked before the node, so a malformed name is reported even when the node is
// missing too.
void RenameNode(const NodeHandle& node, const zu::vor::WideString& newName, std::uint32_t configType) {
    if (!Node::isValidName(newName)) {
        ThrowInvalid("newName is not a valid name for a node.", __LINE__);
    }
    if (!node.exists()) {
        ThrowMissing("Node", __LINE__);
    }
    CheckConflictRule(configType, *node, k_SourceFile, __LINE__);
    // Case is ignored: renaming "Pump" to "PUMP" ends here without an error, and the node keeps
    // both its old spelling and its old configuration type.
    if (newName.equalsNoCase(node->getName())) {
        return;
    }
    if (!node->canRename(newName)) {
        ThrowInvalid("newName is not valid for node at path", __LINE__);
    }
    // The type follows the rename, so a rename that throws leaves the recorded type as it was.
    node->rename(newName);
    node->setConfigType(configType);
}

// The node must exist, while the new parent need only be a non-null handle; whether it can take
// the node is left to the type comparison and canMoveTo.
void MoveNode(const NodeHandle& node, const NodeHandle& newParent, std::uint32_t configType) {
    if (!node.exists()) {
        ThrowMissing("Node", __LINE__);
    }
    if (!newParent) {
        throw zu::vor::exception::NotFound2("newParent", k_SourceFile, __LINE__);
    }
    const Node* parent = node->getParent();
    // Moving a node to the parent it already has succeeds without effect. This comes before the
    // type check, so it holds even for a caller whose type matches neither node.
    if (parent != nullptr && parent->getObjectId() == newParent->getObjectId()) {
        return;
    }
    // Equality, not the conflict rule: a move changes what two owners hold.
    if (node->getConfigType() != configType || newParent->getConfigType() != configType) {
        // With caller type 2, a node of type 2 and a new parent of type 3, the move is refused
        // here, whatever canModify would say. Past this point the types are equal, so none has to
        // be recorded after the move.
        throw ConfigTypeException(k_SourceFile, __LINE__);
    }
    if (!node->canMoveTo(newParent.get())) {
        ThrowInvalid("newParent is not a valid parent for the node at path", __LINE__);
    }
    node->moveTo(newParent.get());
}

void RemoveNode(const NodeHandle& node, bool saveState, std::uint32_t configType) {
    if (!node.exists()) {
        ThrowMissing("Node", __LINE__);
    }
    CheckConflictRule(configType, *node, k_SourceFile, __LINE__);
    // The first argument is false because the node is to go; the modify functions pass true, as
    // they put a new body into the same node afterwards.
    node->eviscerate(false, saveState);
}

// The class is looked up first, so an unknown class name is refused before the node is examined or
// its old body given up.
void ModifyMonad(const NodeHandle& node, MonadLoader& loader, const zu::vor::WideString& className,
                 const VarData& attributes, const VarData& state, std::uint32_t configType) {
    if (loader.findClass(className) == nullptr) {
        ThrowMissing("Class", __LINE__);
    }
    if (!node.exists()) {
        ThrowMissing("Monad", __LINE__);
    }
    CheckConflictRule(configType, *node, k_SourceFile, __LINE__);
    Monad* body = MonadBody(*node);
    if (body == nullptr) {
        ThrowInvalid("Path is not a monad", __LINE__);
    }
    // True means the existing body took the class and attributes itself. The state argument is
    // then not used: it reaches only a newly built body.
    if (body->modify(className, attributes)) {
        node->setConfigType(configType);
        return;
    }
    // The old body is taken down, with its state saved, before the new one is set. The body
    // pointer must not be used after this. setBody also records the type, so no separate
    // setConfigType is needed.
    node->eviscerate(true, true);
    node->setBody(new Monad(node.get(), loader, className, attributes, state, false, false), configType);
}

void ModifyProcess(const NodeHandle& node, bool logging, const DatabaseParams& loggingDatabase,
                   bool eventLogging, const DatabaseParams& alarmDatabase,
                   const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                   std::uint32_t saveMinutes, const VarData& dataLoggerSettings, std::uint32_t configType) {
    if (!node.exists()) {
        ThrowMissing("Process", __LINE__);
    }
    CheckConflictRule(configType, *node, k_SourceFile, __LINE__);
    // The node can be of any kind, since an object id may name a folder or a monad as well; the
    // cast is what refuses those.
    Process* body = dynamic_cast<Process*>(node->getBody());
    if (body == nullptr) {
        ThrowInvalid("Not a valid process", __LINE__);
    }
    if (body->modify(logging, loggingDatabase, eventLogging, alarmDatabase, dataLoggerTime, dataLoggerId,
                     saveMinutes, dataLoggerSettings)) {
        node->setConfigType(configType);
        return;
    }
    node->eviscerate(true, true);
    // The constructor takes its arguments in another order than modify: saveMinutes comes second,
    // and both flags follow dataLoggerId. Numbers and flags convert silently, so a swapped pair
    // would still compile.
    node->setBody(new Process(node.get(), saveMinutes, loggingDatabase, alarmDatabase, dataLoggerTime,
                              dataLoggerId, logging, eventLogging, dataLoggerSettings),
                  configType);
}

// Only a null handle counts as missing here; any other node must pass the conflict rule and then
// prove to have a monad body. The source path is not resolved but handed to the body as given.
std::uint32_t AddConnection(const zu::vor::WendoURL& source, const NodeHandle& sinkMonad,
                            const zu::vor::WendoURL& sinkItem, std::uint32_t configType) {
    if (!sinkMonad) {
        ThrowMissing("Monad", __LINE__);
    }
    CheckConflictRule(configType, *sinkMonad, k_SourceFile, __LINE__);
    Monad* body = MonadBody(*sinkMonad);
    if (body == nullptr) {
        ThrowInvalid("sinkMonad must be a monad", __LINE__);
    }
    // The type is set first, so the node already carries the caller's type while its body adds the
    // connection.
    sinkMonad->setConfigType(configType);
    return body->addConnection(source, sinkItem);
}

// ---- The subsystem's forms: each finds its node, then runs the shared change.

void Subsystem::renameNode(const WendoURL& path, const WideString& newName, std::uint32_t configType) {
    RenameNode(Resolve(*this, path), newName, configType);
}

void Subsystem::renameNode(std::uint32_t id, const WideString& newName, std::uint32_t configType) {
    RenameNode(getObjectIndex().findNode(id), newName, configType);
}

void Subsystem::moveNode(const WendoURL& path, const WendoURL& newParent, std::uint32_t configType) {
    // Held in a local so that the node is resolved before the new parent; as two arguments of one
    // call the order would be unspecified.
    NodeHandle node = Resolve(*this, path);
    MoveNode(node, Resolve(*this, newParent), configType);
}

void Subsystem::moveNode(std::uint32_t id, std::uint32_t newParentId, std::uint32_t configType) {
    NodeHandle node = getObjectIndex().findNode(id);
    MoveNode(node, getObjectIndex().findNode(newParentId), configType);
}

void Subsystem::removeNode(const WendoURL& path, bool saveState, std::uint32_t configType) {
    RemoveNode(Resolve(*this, path), saveState, configType);
}

void Subsystem::removeNode(std::uint32_t id, bool saveState, std::uint32_t configType) {
    RemoveNode(getObjectIndex().findNode(id), saveState, configType);
}

// Takes the id of a node or of a connection. The node index is asked first, and a node found there
// is removed without saving its state.
void Subsystem::removeObject(std::uint32_t id, std::uint32_t configType) {
    NodeHandle node = getObjectIndex().findNode(id);
    if (node) {
        RemoveNode(node, false, configType);
        return;
    }
    Monad* owner = getObjectIndex().findConnectionOwner(id);
    if (owner == nullptr) {
        throw zu::vor::exception::NonexistentException(k_SourceFile, __LINE__);
    }
    // A connection has no type of its own to check, so the node of the monad that owns it decides
    // whether the caller may remove it.
    NodeHandle ownerNode = owner->getNode();
    CheckConflictRule(configType, *ownerNode, k_SourceFile, __LINE__);
    owner->removeConnection(id);
}

void Subsystem::modifyMonad(const WendoURL& path, const WideString& className, const VarData& attributes,
                            const VarData& state, std::uint32_t configType) {
    ModifyMonad(Resolve(*this, path), *getMonadLoader(), className, attributes, state, configType);
}

void Subsystem::modifyMonad(std::uint32_t id, const WideString& className, const VarData& attributes,
                            const VarData& state, std::uint32_t configType) {
    ModifyMonad(getObjectIndex().findNode(id), *getMonadLoader(), className, attributes, state, configType);
}

void Subsystem::modifyProcess(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                              bool eventLogging, const DatabaseParams& alarmDatabase,
                              const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                              std::uint32_t saveMinutes, std::uint32_t configType) {
    // Equivalent to modifyProcess2 with an empty VarData: the empty settings are passed on like
    // any others, not as a request to keep the present ones.
    ModifyProcess(FindProcessNode(*this, name), logging, loggingDatabase, eventLogging, alarmDatabase,
                  dataLoggerTime, dataLoggerId, saveMinutes, k_EmptyVarData, configType);
}

void Subsystem::modifyProcess(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                              bool eventLogging, const DatabaseParams& alarmDatabase,
                              const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                              std::uint32_t saveMinutes, std::uint32_t configType) {
    ModifyProcess(getObjectIndex().findNode(id), logging, loggingDatabase, eventLogging, alarmDatabase,
                  dataLoggerTime, dataLoggerId, saveMinutes, k_EmptyVarData, configType);
}

void Subsystem::modifyProcess2(const WideString& name, bool logging, const DatabaseParams& loggingDatabase,
                               bool eventLogging, const DatabaseParams& alarmDatabase,
                               const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                               std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                               std::uint32_t configType) {
    ModifyProcess(FindProcessNode(*this, name), logging, loggingDatabase, eventLogging, alarmDatabase,
                  dataLoggerTime, dataLoggerId, saveMinutes, dataLoggerSettings, configType);
}

void Subsystem::modifyProcess2(std::uint32_t id, bool logging, const DatabaseParams& loggingDatabase,
                               bool eventLogging, const DatabaseParams& alarmDatabase,
                               const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                               std::uint32_t saveMinutes, const VarData& dataLoggerSettings,
                               std::uint32_t configType) {
    ModifyProcess(getObjectIndex().findNode(id), logging, loggingDatabase, eventLogging, alarmDatabase,
                  dataLoggerTime, dataLoggerId, saveMinutes, dataLoggerSettings, configType);
}

std::uint32_t Subsystem::addConnection(const WendoURL& source, const WendoURL& sinkMonad,
                                       const WendoURL& sinkItem, std::uint32_t configType) {
    return AddConnection(source, Resolve(*this, sinkMonad), sinkItem, configType);
}

std::uint32_t Subsystem::addConnection(const WendoURL& source, std::uint32_t sinkMonadId,
                                       const WendoURL& sinkItem, std::uint32_t configType) {
    return AddConnection(source, getObjectIndex().findNode(sinkMonadId), sinkItem, configType);
}

// Names the connection by its source and sink item instead of its id. A sink path that gives a
// null handle is reported as a missing connection, not a missing monad.
void Subsystem::removeConnection(const WendoURL& source, const WendoURL& sinkMonad, const WendoURL& sinkItem,
                                 std::uint32_t configType) {
    NodeHandle sink = Resolve(*this, sinkMonad);
    if (!sink) {
        ThrowMissing("Connection", __LINE__);
    }
    CheckConflictRule(configType, *sink, k_SourceFile, __LINE__);
    Monad* body = MonadBody(*sink);
    if (body == nullptr) {
        ThrowInvalid("sinkMonad must be a monad", __LINE__);
    }
    // Unlike adding a connection, removing one leaves the sink's recorded type alone.
    body->removeConnection(source, sinkItem);
}

} // namespace config
} // namespace kestro
} // namespace zu
