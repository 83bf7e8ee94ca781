#include "zu/kestro/config/Connection.h"

#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/Wiring.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Connection";

// The record the node's body offers, or null: a placeholder, folder or process offers none.
sig::ConnectionInfo* RecordOf(const NodeHandle& node) {
    sig::ConnectionInfo* record = nullptr;
    if (!node || node->getBody()->getConnectionInfo(record) != NodeBody::k_StatusDone) {
        return nullptr;
    }
    return record;
}

// Both ends offer a record and the wiring does not join them yet. A pair that is joined already
// belongs to another connection: taking it over would leave this one connected to nothing once
// that one goes, so this one waits for it to go.
bool CanJoin(const sig::ConnectionInfo* source, const sig::ConnectionInfo* sink) {
    return source != nullptr && sink != nullptr &&
           (!sink->sources || sink->sources->count(const_cast<sig::ConnectionInfo*>(source)) == 0);
}

} // namespace

Connection::Item::Item(Subsystem& subsystem, const zu::vor::WendoURL& path, const NodeHandle& context)
    : path(path), observer(NewNodeObserver(subsystem, path, *this, context)), context(context),
      owner(nullptr) {}

Connection::Item::~Item() {
    context.reset();
    observer.reset();
}

void Connection::Item::notifyRenaming(const zu::vor::WendoURL& newPath) {
    if (owner != nullptr) {
        observer.newNode(newPath);
    }
}

void Connection::Item::notifyMoving(const zu::vor::WendoURL& newPath) {
    if (owner != nullptr) {
        observer.newNode(newPath);
    }
}

void Connection::Item::notifyRenamed(const zu::vor::WendoURL&) {
    settle();
}

void Connection::Item::notifyMoved(const zu::vor::WendoURL&) {
    settle();
}

void Connection::Item::settle() {
    checkPath();
    if (owner != nullptr && this == &owner->sinkItem) {
        owner->followOwner();
    }
}

void Connection::Item::checkPath() {
    if (owner == nullptr) {
        return;
    }
    ObserverNodeRef configured = observer.getSubsystem()->getObserverNode(path, context);
    if (observer.isObserving(configured.get())) {
        owner->connect();
        return;
    }
    notifyRemoving();
    observer.newNode(*configured);
}

void Connection::Item::notifyRemoving() {
    if (owner != nullptr) {
        owner->disconnect();
    }
}

void Connection::Item::notifyCreated() {
    if (owner != nullptr) {
        owner->connect();
    }
}

void Connection::Item::notifyTrueConnectionRemoved(const NodeObserverRx* connector) {
    if (owner != nullptr && this == &owner->sinkItem && connector != this) {
        owner->connect();
    }
}

Connection::Connection(Subsystem& subsystem, const zu::vor::WendoURL& sourcePath,
                       const zu::vor::WendoURL& sinkPath, Monad& owner)
    : Connection(subsystem, sourcePath, sinkPath, owner.getNode(), owner.getParentNode()) {}

Connection::Connection(Subsystem& subsystem, const zu::vor::WendoURL& sourcePath,
                       const zu::vor::WendoURL& sinkPath, const NodeHandle& sinkContext,
                       const NodeHandle& sourceContext)
    : sinkItem(subsystem, sinkPath, sinkContext), sourceItem(subsystem, sourcePath, sourceContext),
      connected(false) {
    sinkItem.owner = this;
    sourceItem.owner = this;
    connect();
}

Connection::~Connection() {
    main::ReportingFailures(k_SourceFile, __LINE__, [this] { disconnect(); });
    // While one item goes, the other must not hand an event to this connection.
    sourceItem.owner = nullptr;
    sinkItem.owner = nullptr;
}

void Connection::followOwner() {
    Node* parent = sinkItem.context ? sinkItem.context->getParent() : nullptr;
    if (parent == nullptr || parent == sourceItem.context.get()) {
        return;
    }
    sourceItem.context = parent;
    sourceItem.checkPath();
    // What the source path names beside the monad may exist already: no creation will tell.
    connect();
}

void Connection::connect() {
    if (connected) {
        return;
    }
    NodeHandle sourceNode = sourceItem.observer.getNode();
    NodeHandle sinkNode = sinkItem.observer.getNode();
    // Making a missing end node can tell its path "created", and that event connects at once.
    // The sink is asked only when the source offers a record.
    sig::ConnectionInfo* source = connected ? nullptr : RecordOf(sourceNode);
    if (source == nullptr || !CanJoin(source, RecordOf(sinkNode))) {
        return;
    }
    ObserverNodeRef sinkPath = CountObserverNode(sinkItem.observer.getObserverNode());
    sinkPath->notifyTrueConnectionCreating(&sinkItem);
    // The observers may have let go of the sink (which frees a record nothing else connects) or
    // changed a body, and may have connected this connection already: ask again.
    source = RecordOf(sourceNode);
    sig::ConnectionInfo* sink = RecordOf(sinkNode);
    if (connected || !CanJoin(source, sink)) {
        return;
    }
    connected = sig::connect(*source, *sink, false);
}

void Connection::disconnect() {
    if (!connected) {
        return;
    }
    NodeHandle sourceNode = sourceItem.observer.getNode();
    NodeHandle sinkNode = sinkItem.observer.getNode();
    sig::ConnectionInfo* source = RecordOf(sourceNode);
    sig::ConnectionInfo* sink = RecordOf(sinkNode);
    if (source != nullptr && sink != nullptr) {
        sig::disconnect(*source, *sink);
        ObserverNodeRef sinkPath = CountObserverNode(sinkItem.observer.getObserverNode());
        sinkPath->notifyTrueConnectionRemoved(&sinkItem);
    }
    if (sourceNode) {
        sourceNode->notifyDisconnected();
    }
    if (sinkNode) {
        sinkNode->notifyDisconnected();
    }
    connected = false;
}

} // namespace config
} // namespace kestro
} // namespace zu
