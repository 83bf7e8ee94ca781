// The configuration tree as a service: it owns the root and computer nodes, the root of the
// observer tree and the object-id index, and resolves paths to tree nodes and observer nodes.
//
// Built: the engine's configuration types registered, the observer root, the root node "root"
// with a Root body and the computer node (named after the host) with a Computer body, both
// owned by the engine's type. Destroyed: every process but "System" is removed with both
// notifications and its monads saving their final state, then "System" and the whole tree
// quietly.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/ObserverNodeRef.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

// The name of the system process.
extern const zu::vor::WChar k_ProjectProcessName[];

namespace message {
class IQueueFactory;
} // namespace message

namespace timer {
class TimerQ;
} // namespace timer

namespace plugin {
class IPlugInRx;
} // namespace plugin

namespace config {

class Monad;
class ObjectIndex;
class SubsystemImpl;

class Subsystem {
public:
    // host may be null (no engine services then); portOverlord is the serial-port module's
    // object, or null. A failing step undoes the steps before it.
    Subsystem(plugin::IPlugInRx* host, zu::vor::Interface* portOverlord);
    virtual ~Subsystem();

    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    // The host's values, taken at construction (null and 0 without host).
    message::IQueueFactory* getQueueFactory() const noexcept;
    std::uint32_t getQueueID() const noexcept;
    timer::TimerQ* getTimerQueue() const noexcept;
    zu::vor::Interface* getAlarmSystemInterface() const noexcept;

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
