// The changes of configured nodes, each on a node already found: what the subsystem's operations
// by id, by path and by process name run once they hold the node, and what the creating
// operations call when they take over an object another configuration type made.
//
// Every check runs before the tree is changed, in a fixed order, and a failed one changes
// nothing. The caller's configuration type is weighed against the node's owner by the conflict
// rule (ConfigTypeInfo::canModify); a refusal is a ConfigTypeException. What a body, a monad
// class or an observer throws during the change itself passes on, the steps already done left
// done.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/Node.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

class VarData;

namespace zu {
namespace vor {
class RelTime;
} // namespace vor

namespace kestro {
namespace config {

struct DatabaseParams;
class MonadLoader;

// ConfigTypeException, with the caller's file and line, unless a caller of callerType may
// change the node.
void CheckConflictRule(std::uint32_t callerType, const Node& node, const char* file, std::uint32_t line);

// InvalidArgument2 for an empty name (before anything else); NonexistentException2 "Node" for a
// null handle or a node that does not exist; the conflict rule; a change of ASCII case only does
// nothing; InvalidArgument2 when a sibling held or pinned has the name. The node then takes the
// caller's type.
void RenameNode(const NodeHandle& node, const zu::vor::WideString& newName, std::uint32_t configType);
// NonexistentException2 "Node", then NotFound2 "newParent" for a null parent; nothing when the
// node's parent has the new parent's object id; ConfigTypeException unless both nodes are owned
// by the caller's type; InvalidArgument2 when the new parent is the node, lies below it or has a
// held child of its name. The owner type stays.
void MoveNode(const NodeHandle& node, const NodeHandle& newParent, std::uint32_t configType);
// NonexistentException2 "Node"; the conflict rule; then the node and its subtree become
// placeholders, monads saving their final state first when saveState is set.
void RemoveNode(const NodeHandle& node, bool saveState, std::uint32_t configType);
// NonexistentException2 "Class" for a class the loader does not know, then "Monad" for a missing
// node; the conflict rule; InvalidArgument2 when the body is no monad. The monad takes the
// attributes live when it can; else it saves its state, goes, and a new monad of the class is
// built from attributes and state. The node takes the caller's type.
void ModifyMonad(const NodeHandle& node, MonadLoader& loader, const zu::vor::WideString& className,
                 const VarData& attributes, const VarData& state, std::uint32_t configType);
// NonexistentException2 "Process"; the conflict rule; InvalidArgument2 when the body is no
// process. The process takes the settings; one of another data logger is rebuilt instead, the
// nodes below it turning into placeholders after their monads saved their state. The node takes
// the caller's type.
void ModifyProcess(const NodeHandle& node, bool logging, const DatabaseParams& loggingDatabase,
                   bool eventLogging, const DatabaseParams& alarmDatabase,
                   const zu::vor::RelTime& dataLoggerTime, std::uint32_t dataLoggerId,
                   std::uint32_t saveMinutes, const VarData& dataLoggerSettings, std::uint32_t configType);
// NonexistentException2 "Monad" for a null handle (a placeholder passes); the conflict rule;
// InvalidArgument2 when the body is no monad. The sink node takes the caller's type, and the
// monad makes the connection: its object id.
std::uint32_t AddConnection(const zu::vor::WendoURL& source, const NodeHandle& sinkMonad,
                            const zu::vor::WendoURL& sinkItem, std::uint32_t configType);

} // namespace config
} // namespace kestro
} // namespace zu
