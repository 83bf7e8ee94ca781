// Path observers: follow a path of the configuration tree, also one whose nodes do not exist
// yet, and be told when its node is created, removed, moved or renamed, when the access list of
// it or an ancestor changes, and when a configured connection to it is made or removed.
//
// Three layers:
// - NodeObserverRx, the receiver an observer implements;
// - the registrations: one NodeObserverImpl per observation, reached through counted
//   NodeObserver handles or, for plug-ins, the counted interface INodeObserver;
// - the observer tree: one NodeObserverNode per path element some registration needs, beside
//   the configuration tree, keyed by element names without regard to ASCII case. It holds
//   exactly the observed paths and their ancestors: a node nothing counts is pruned at once.
//
// Receivers may make or end registrations, their own or others', during a delivery: a
// registration ended before its turn is not called, and one made during a delivery is never
// called by it.
//
// Threads: the message thread only; every count is a plain counter.
#pragma once

#include "zu/kestro/config/NameOrder.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/ObserverNodeRef.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <map>
#include <set>

namespace zu {
namespace kestro {
namespace config {

class NodeObserverImpl;
class Subsystem;

// Every operation does nothing unless overridden. A receiver must end its registrations before
// it is destroyed.
class NodeObserverRx {
public:
    virtual ~NodeObserverRx() = default;
    virtual void notifyRenaming(const zu::vor::WendoURL& newPath);
    virtual void notifyRenamed(const zu::vor::WendoURL& oldPath);
    virtual void notifyMoving(const zu::vor::WendoURL& newPath);
    virtual void notifyMoved(const zu::vor::WendoURL& oldPath);
    virtual void notifyRemoving();
    virtual void notifyRemoved();
    virtual void notifyCreated();
    virtual void notifyTrueConnectionCreating(const NodeObserverRx* connector);
    virtual void notifyTrueConnectionRemoved(const NodeObserverRx* connector);
    virtual void notifyACLChanged();
};

class NodeObserverNode : public zu::vor::RefCountedThreadUnsafePolicy {
public:
    using ChildMap = std::map<zu::vor::WideString, NodeObserverNode*, NameLess>;

    // The root.
    NodeObserverNode(const zu::vor::WideString& name, Subsystem* subsystem);
    // A child, entered in parent's map under its name. InvalidArgument2 "Node name" for an
    // empty name.
    NodeObserverNode(NodeObserverNode& parent, const zu::vor::WideString& name, zu::vor::WChar separator,
                     Subsystem* subsystem);
    // Leaves the parent's map; the parent reference goes with the node.
    ~NodeObserverNode() override;

    void addRef() noexcept { incrementReferenceCount(); }
    // The release that brings the count to 0 prunes the node.
    void release() noexcept;

    NodeObserverNode* getParent() const noexcept { return parent.get(); }
    const ChildMap& getChildren() const noexcept { return children; }
    const zu::vor::WideString& getName() const noexcept { return name; }
    zu::vor::WChar getSeparator() const noexcept { return separator; }
    Subsystem* getSubsystem() const noexcept { return subsystem; }
    std::uint32_t getObserverCount() const noexcept { return static_cast<std::uint32_t>(observers.size()); }

    // Null when there is none.
    ObserverNodeRef findChild(const zu::vor::WideString& name) const;
    void addObserver(NodeObserverImpl* observer);
    void removeObserver(NodeObserverImpl* observer) noexcept;

    // Kind 1, one element behind a backslash per node below the root.
    zu::vor::WendoURL getPath() const;
    // The tree node at this path, making the missing nodes with the bodies their parents give.
    NodeHandle getNode() const;

    // To the registrations of this node and of every node below it; each child's path is its
    // parent's with the child's name behind a backslash.
    void notifyRenaming(const zu::vor::WendoURL& newPath);
    void notifyRenamed(const zu::vor::WendoURL& oldPath);
    void notifyMoving(const zu::vor::WendoURL& newPath);
    void notifyMoved(const zu::vor::WendoURL& oldPath);
    void notifyACLChanged();
    // To the registrations of this node only.
    void notifyRemoving();
    void notifyRemoved();
    void notifyCreated();
    void notifyTrueConnectionCreating(const NodeObserverRx* connector);
    void notifyTrueConnectionRemoved(const NodeObserverRx* connector);

private:
    using PathEvent = void (NodeObserverRx::*)(const zu::vor::WendoURL&);

    template <typename Event, typename... Args>
    void notifyObservers(Event event, const Args&... args);
    void notifyChildren(PathEvent event, const zu::vor::WendoURL& path);

    ObserverNodeRef parent; // null for the root
    ChildMap children;      // not counted: a child counts its parent
    zu::vor::WideString name;
    zu::vor::WChar separator; // as in the path that made the node; 0 for the first element and the root
    std::set<NodeObserverImpl*> observers; // not counted
    Subsystem* subsystem;                  // not counted
};

// Counts one more reference to node (none for null).
ObserverNodeRef CountObserverNode(NodeObserverNode* node) noexcept;

// One registration: a receiver on an observer node.
class NodeObserverImpl : public zu::vor::RefCountedThreadUnsafePolicy {
public:
    NodeObserverImpl(NodeObserverNode& node, NodeObserverRx& receiver);
    // Any kind of path; kinds 3 and 4 resolve against context.
    NodeObserverImpl(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver,
                     const NodeHandle& context);
    // Absolute paths (kinds 1 and 2) only: else InvalidArgument2 "Bad path".
    NodeObserverImpl(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver);
    ~NodeObserverImpl() override;

    void addRef() noexcept { incrementReferenceCount(); }
    void release() noexcept;

    NodeObserverNode* getNode() const noexcept { return node.get(); }
    NodeObserverRx* getReceiver() const noexcept { return receiver; }
    // Unique among all registrations ever made, so a delivery can tell a registration made
    // during it from one it saw, also when the new one sits at an ended one's address.
    std::uint64_t getSerial() const noexcept { return serial; }

private:
    void enter();

    ObserverNodeRef node;
    NodeObserverRx* receiver; // not owned
    std::uint64_t serial;
};

// A counted handle on a registration; the registration ends when its last handle goes.
class NodeObserver {
public:
    NodeObserver() noexcept = default;
    // Adopts nothing: counts impl.
    explicit NodeObserver(NodeObserverImpl* impl) noexcept;

    bool isRegistered() const noexcept { return static_cast<bool>(impl); }
    void reset() { impl.reset(); }

    // The tree node at the observed path, making missing nodes.
    NodeHandle getNode() const;
    zu::vor::WendoURL getPath() const;
    NodeObserverNode* getObserverNode() const noexcept;
    bool isObserving(const NodeObserverNode* node) const noexcept;
    Subsystem* getSubsystem() const noexcept;
    // Replace the registration by one of the same receiver on another absolute path or observer
    // node. The new one exists before the old one ends, so shared ancestors stay. On failure
    // the handle keeps its old registration. InvalidOperation2 without a registration.
    void newNode(const zu::vor::WendoURL& path);
    void newNode(NodeObserverNode& node);

private:
    using ImplRef = zu::vor::SmartPtr<NodeObserverImpl, zu::vor::AddRefCopyPolicy<NodeObserverImpl>,
                                      zu::vor::RefCountedReleasePolicy<NodeObserverImpl>,
                                      zu::vor::PointerSPStoragePolicy<NodeObserverImpl>>;

    void replace(NodeObserverImpl* fresh);
    const NodeObserverImpl& registered() const;

    ImplRef impl;
};

// The form handed to plug-ins.
class INodeObserver : public zu::vor::RefCountedInterface<INodeObserver> {
public:
    virtual zu::vor::WendoURL getPath() const = 0;
    virtual void newNode(const zu::vor::WendoURL& path) = 0;
    virtual ~INodeObserver() = default;
};

class NodeObserverWrapper
    : public zu::vor::RefCountedImplementation<INodeObserver, zu::vor::RefCountedThreadUnsafePolicy> {
public:
    explicit NodeObserverWrapper(const NodeObserver& observer) : observer(observer) {}
    zu::vor::WendoURL getPath() const override { return observer.getPath(); }
    void newNode(const zu::vor::WendoURL& path) override { observer.newNode(path); }

private:
    NodeObserver observer;
};

// A registration on an absolute path (kind 1 or 2); InvalidArgument2 "Bad path" for another.
NodeObserver NewNodeObserver(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver);
// Any kind: 3 from the process at or above context, 4 from context. "Bad path" for kind 3 or 4
// without a context, and for kind 3 without a process.
NodeObserver NewNodeObserver(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver,
                             const NodeHandle& context);
// As the first form, counted once for the caller, who releases it.
INodeObserver* NewNodeObserver2(Subsystem& subsystem, const zu::vor::WendoURL& path,
                                NodeObserverRx& receiver);

} // namespace config
} // namespace kestro
} // namespace zu
