/*
 * Wires one data item to the connection record of the slave node and keeps that wiring in step
 * with events from the tree. A connect operation runs its try method and then records a wish;
 * later events replay the recorded wishes through reconnectWanted, while a disconnect clears the
 * wish before it unwires. A try method may first make the missing tag, which raises an event of
 * its own, so peers are looked at again afterwards. After a move or a context change the observer
 * node in use is compared with the one the slave path resolves to now, and the registration
 * switches only when they differ.
 */
#include "zu/kestro/config/OnDemandConnection.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/vor/Exception.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/OnDemandConnection";
constexpr std::uint32_t k_DynamicType = 200;
constexpr const zu::vor::WChar k_TagClass[] = u"Tag";
// The tag attributes a made slave carries, keyed by their ids.
constexpr double k_VersionId = 10;
constexpr double k_SingleWriterId = 115;
constexpr std::int32_t k_MadeTagVersion = 2;

using zu::vor::WendoURL;

bool IsAbsolute(const WendoURL& path) noexcept {
    return path.getKind() == WendoURL::k_MachineURL || path.getKind() == WendoURL::k_LocalMachineURL;
}

bool IsRelative(const WendoURL& path) noexcept {
    return path.getKind() == WendoURL::k_RootedPath || path.getKind() == WendoURL::k_RelativePath;
}

// The context path, refused before anything is resolved when it is not absolute: a relative one
// would have nothing to be resolved against.
const WendoURL& CheckedContextPath(const WendoURL& contextPath) {
    if (!IsAbsolute(contextPath)) {
        throw zu::vor::exception::InvalidArgument2("Bad path", k_SourceFile, __LINE__);
    }
    return contextPath;
}

// A peer set may be absent as well as empty; both mean not wired.
bool HasPeers(const std::unique_ptr<sig::ConnectionInfo::PeerSet>& peers) noexcept {
    return peers && !peers->empty();
}

// Tells the observers of the registration's path; the observer node is counted meanwhile, so a
// receiver ending its registration cannot take the node from under the delivery.
template <typename Event>
void TellSlavePath(const NodeObserver& observer, Event event, const NodeObserverRx* connector) {
    ObserverNodeRef at = CountObserverNode(observer.getObserverNode());
    if (at) {
        ((*at).*event)(connector);
    }
}

VarData MadeTagAttributes() {
    VarData attributes = VarData::makeDictionary();
    VarData version;
    version.setInt32(k_MadeTagVersion);
    attributes[VarData(k_VersionId)] = version;
    attributes[VarData(k_SingleWriterId)] = VarData(true);
    return attributes;
}

} // namespace

OnDemandConnection::ContextObserver::ContextObserver(Subsystem& subsystem, const WendoURL& contextPath,
                                                     OnDemandConnection& owner)
    : observer(NewNodeObserver(subsystem, contextPath, *this)), owner(&owner) {}

OnDemandConnection::ContextObserver::~ContextObserver() {
    observer.reset();
}

void OnDemandConnection::ContextObserver::notifyRenaming(const WendoURL& newPath) {
    observer.newNode(newPath);
}

// The old path is not needed: notifyRenaming has already taken the registration along, so its own
// path is the new one.
void OnDemandConnection::ContextObserver::notifyRenamed(const WendoURL&) {
    owner->reevaluateContext(observer.getPath());
}

void OnDemandConnection::ContextObserver::notifyMoving(const WendoURL& newPath) {
    observer.newNode(newPath);
}

void OnDemandConnection::ContextObserver::notifyMoved(const WendoURL&) {
    owner->reevaluateContext(observer.getPath());
}

void OnDemandConnection::ContextObserver::notifyRemoving() {}

void OnDemandConnection::ContextObserver::notifyCreated() {
    owner->reevaluateContext(observer.getPath());
}

// The initializers depend on the declaration order: slaveContext comes before observer, so the
// context path is checked and resolved before the slave path is registered against it. With the
// order swapped, the registration would use a handle not yet constructed.
OnDemandConnection::OnDemandConnection(Subsystem& subsystem, IDataItem* item, StreamDataType type,
                                       sig::StreamFlags flags, const WendoURL& slavePath,
                                       const WendoURL& contextPath, bool createsTag,
                                       std::uint32_t clientPlugInId)
    : slaveContext(initializeSlaveContext(subsystem, CheckedContextPath(contextPath))),
      observer(NewNodeObserver(subsystem, slavePath, *this, slaveContext)), slavePath(slavePath),
      connectionInfo(item, type, flags), outputWanted(false), requestOutputWanted(false), inputWanted(false),
      createsTag(createsTag), clientPlugInId(clientPlugInId) {
    // An absolute slave path means the same node whatever happens to the context, so it needs no
    // second observer.
    if (!IsRelative(slavePath)) {
        return;
    }
    // A context that is only a path yet, or that can move, is followed; a process or the
    // computer stays what it is.
    NodeHandle context = subsystem.getNode(contextPath, NodeHandle());
    if (context && (!context->exists() || Node::IsFolder(context.get()) || Node::IsMonad(context.get()))) {
        contextObserver.reset(new ContextObserver(subsystem, contextPath, *this));
    }
}

OnDemandConnection::~OnDemandConnection() {
    // Events that arrive while the connection goes must not wire it again.
    const bool announce = outputWanted;
    outputWanted = false;
    requestOutputWanted = false;
    inputWanted = false;
    // Each release has its own guard, so a failure while unwiring the input still lets the output
    // be unwired.
    main::ReportingFailures(k_SourceFile, __LINE__, [this] { releaseInput(); });
    main::ReportingFailures(k_SourceFile, __LINE__, [this, announce] { releaseOutput(announce); });
    if (connectionInfo.isConnected()) {
        // A release above failed half-way: no peer may keep this record once it is freed.
        main::ReportingFailures(k_SourceFile, __LINE__, [this] { connectionInfo.disconnectAll(); });
    }
    // Ends the context registration while observer is still alive, because a context event leads
    // into reevaluateContext, which uses observer.
    contextObserver.reset();
}

NodeHandle OnDemandConnection::initializeSlaveContext(Subsystem& subsystem, const WendoURL& contextPath) {
    // reevaluateContext passes its path straight in, without CheckedContextPath, so the kind is
    // tested here too.
    if (!IsAbsolute(contextPath)) {
        return NodeHandle();
    }
    NodeHandle context = subsystem.getNode(contextPath, NodeHandle());
    if (context && Node::IsMonad(context.get())) {
        // The names a monad's connections use are its siblings'.
        WendoURL parent(contextPath);
        // For a context path that ends in F/A, where A is a monad, this leaves F, so a relative
        // slave path B means the sibling F/B and not something below A.
        parent.removeLast();
        context = subsystem.getNode(parent, NodeHandle());
    }
    return context;
}

sig::ConnectionInfo* OnDemandConnection::slaveDescriptor(NodeHandle& node) {
    node = observer.getNode();
    if (!node) {
        return nullptr;
    }
    sig::ConnectionInfo* record = nullptr;
    // A client plug-in id of 0 selects the lookup without an id. Any status other than done gives
    // null, even if the body has written to record.
    const std::uint32_t status = clientPlugInId == 0
                                     ? node->getBody()->getConnectionInfo(record)
                                     : node->getBody()->getConnectionInfo(record, clientPlugInId);
    return status == NodeBody::k_StatusDone ? record : nullptr;
}

void OnDemandConnection::createSlave(const NodeHandle& node) {
    if (!createsTag || !node || !Node::IsNullBody(node.get()) || !node->findAncestor(&Node::IsProcess)) {
        return;
    }
    // Climbs from the parent and stops at the first ancestor that has a body. With only process P
    // configured, a slave at P/a/b/t turns b and then a into folders before t gets its monad.
    for (NodeHandle up(node->getParent()); up && Node::IsNullBody(up.get()); up = up->getParent()) {
        up->setBody(new Folder(true), k_DynamicType);
    }
    MonadLoader* loader = observer.getSubsystem()->getMonadLoader();
    if (loader == nullptr) {
        throw zu::vor::exception::InvalidOperation2("Monad loader", k_SourceFile, __LINE__);
    }
    // Setting the body tells the slave path "created", which wires the wishes already recorded.
    node->setBody(new Monad(node.get(), *loader, k_TagClass, MadeTagAttributes(), VarData(), false, true),
                  k_DynamicType);
}

// Answers true only when this very call made the wire. An output that is already wired, or that
// gets wired by an event on the way, answers false.
bool OnDemandConnection::tryOutput() {
    if (HasPeers(connectionInfo.sinks)) {
        return false;
    }
    NodeHandle node = observer.getNode();
    createSlave(node);
    NodeHandle slave;
    // createSlave may have raised the created event, and a wish recorded earlier may have wired
    // the sinks in reaction to it. Connecting again would add a second sink.
    if (HasPeers(connectionInfo.sinks) || slaveDescriptor(slave) == nullptr) {
        return false;
    }
    // Announced before connecting, so that request outputs of other connections on this node let
    // go of the slave first. Passing this as the connector lets notifyTrueConnectionCreating skip
    // our own request output.
    TellSlavePath(observer, &NodeObserverNode::notifyTrueConnectionCreating, this);
    // The observers may have let go of the slave's record (a yielding request output frees one
    // nothing else connects) or wired this connection: ask again.
    sig::ConnectionInfo* sink = HasPeers(connectionInfo.sinks) ? nullptr : slaveDescriptor(slave);
    return sink != nullptr && sig::connect(connectionInfo, *sink, false);
}

// Shares connectionInfo.sinks with the full output, so whichever is wired first keeps the other
// from being wired. Nothing is announced here: a request output does not make others give way.
bool OnDemandConnection::tryRequestOutput() {
    if (HasPeers(connectionInfo.sinks)) {
        return false;
    }
    NodeHandle node = observer.getNode();
    createSlave(node);
    NodeHandle slave;
    sig::ConnectionInfo* sink = HasPeers(connectionInfo.sinks) ? nullptr : slaveDescriptor(slave);
    return sink != nullptr && sig::connect(connectionInfo, *sink, true);
}

bool OnDemandConnection::tryInput() {
    if (HasPeers(connectionInfo.sources)) {
        return false;
    }
    NodeHandle node = observer.getNode();
    createSlave(node);
    NodeHandle slave;
    sig::ConnectionInfo* source = HasPeers(connectionInfo.sources) ? nullptr : slaveDescriptor(slave);
    // The direction is reversed for an input: the slave's record is the source and ours the sink.
    // A source record without an owner is not connected.
    return source != nullptr && source->owner != nullptr && sig::connect(*source, connectionInfo, false);
}

void OnDemandConnection::releaseOutput(bool notify) {
    if (!HasPeers(connectionInfo.sinks)) {
        return;
    }
    // Taken before the disconnect and held to the end, because the node is still needed for
    // notifyDisconnected once the wire is gone.
    NodeHandle node = observer.getNode();
    // The try methods refuse to connect while a sink is present, so the first peer is the one they
    // wired.
    sig::disconnect(connectionInfo, **connectionInfo.sinks->begin());
    // Told only after the wire is gone, since other connections answer by trying their own outputs
    // at once.
    if (notify) {
        TellSlavePath(observer, &NodeObserverNode::notifyTrueConnectionRemoved, this);
    }
    if (node) {
        node->notifyDisconnected();
    }
}

void OnDemandConnection::releaseInput() {
    if (!HasPeers(connectionInfo.sources)) {
        return;
    }
    NodeHandle node = observer.getNode();
    // The source comes first, as in the connect call of tryInput. Unlike an output, an input is
    // never announced as a true connection.
    sig::disconnect(**connectionInfo.sources->begin(), connectionInfo);
    if (node) {
        node->notifyDisconnected();
    }
}

bool OnDemandConnection::connectInput() {
    const bool connected = tryInput();
    inputWanted = true;
    return connected;
}

void OnDemandConnection::disconnectInput() {
    // Cleared before unwiring, so that an event raised by the release finds no wish and does not
    // wire the input again.
    inputWanted = false;
    releaseInput();
}

bool OnDemandConnection::connectOutput() {
    // The wish is recorded after the attempt. A created event raised inside tryOutput therefore
    // does not yet see it, and the answer comes from the explicit connect instead of being false
    // because the event was quicker.
    const bool connected = tryOutput();
    outputWanted = true;
    return connected;
}

bool OnDemandConnection::connectRequestOutput() {
    const bool connected = tryRequestOutput();
    requestOutputWanted = true;
    return connected;
}

// Ends both output wishes, since they share the same sinks. The removal is announced only if the
// full output was wanted: with just a request output, outputWanted is false and the other
// connections hear nothing.
void OnDemandConnection::disconnectOutput() {
    const bool fullOutputWanted = outputWanted;
    outputWanted = false;
    requestOutputWanted = false;
    releaseOutput(fullOutputWanted);
}

// A missing slave answers 0, the same as a slave without flags; doesSlaveExist tells the two
// apart.
std::uint32_t OnDemandConnection::getSlaveStreamProperties() {
    NodeHandle slave;
    const sig::ConnectionInfo* record = slaveDescriptor(slave);
    return record != nullptr ? record->streamInfo.flags : 0;
}

bool OnDemandConnection::doesSlaveExist() {
    NodeHandle slave;
    return slaveDescriptor(slave) != nullptr;
}

std::uint32_t OnDemandConnection::getSlaveOutputStreamTypes() {
    NodeHandle slave;
    const sig::ConnectionInfo* record = slaveDescriptor(slave);
    return record != nullptr ? record->streamInfo.outputType : k_StreamNone;
}

// The object must come from new, and no member may be used after this call.
void OnDemandConnection::release() {
    delete this;
}

// Without a wish nothing is made yet; the next connect operation does it. Turning creation off
// leaves a tag that was already made in place.
void OnDemandConnection::createTag(bool creates) {
    createsTag = creates;
    if (createsTag && anyWish()) {
        createSlave(observer.getNode());
    }
}

// The full output is tried first, so when both output wishes are set it takes the sinks and the
// request output stays out. The results are ignored: a wish that cannot be met now waits for the
// next event.
void OnDemandConnection::reconnectWanted() {
    if (outputWanted) {
        tryOutput();
    }
    if (requestOutputWanted) {
        tryRequestOutput();
    }
    if (inputWanted) {
        tryInput();
    }
}

void OnDemandConnection::notifyRenaming(const WendoURL& newPath) {
    observer.newNode(newPath);
}

void OnDemandConnection::notifyRenamed(const WendoURL&) {
    reactToMove();
}

void OnDemandConnection::notifyMoving(const WendoURL& newPath) {
    observer.newNode(newPath);
}

void OnDemandConnection::notifyMoved(const WendoURL&) {
    reactToMove();
}

void OnDemandConnection::reactToMove() {
    // The registration followed the node; the slave is whatever the slave path names now.
    ObserverNodeRef configured = observer.getSubsystem()->getObserverNode(slavePath, slaveContext);
    if (observer.isObserving(configured.get())) {
        reconnectWanted();
        return;
    }
    // Unwires before the registration is switched, because the release methods take the node to
    // notify from observer, which must still name the old one.
    notifyRemoving();
    observer.newNode(*configured);
}

// Drops the wires but keeps the wishes, so a slave that is created again is wired again. The
// removal is not announced to the path's observers.
void OnDemandConnection::notifyRemoving() {
    releaseInput();
    releaseOutput(false);
}

void OnDemandConnection::notifyRemoved() {
    // With creation on, a removed slave is replaced at once as long as some wish is still open.
    if (createsTag && anyWish()) {
        createSlave(observer.getNode());
    }
}

void OnDemandConnection::notifyCreated() {
    reconnectWanted();
}

void OnDemandConnection::notifyTrueConnectionRemoved(const NodeObserverRx* connector) {
    // The removal of this connection's own output is no reason to wire it again.
    if (connector == this) {
        return;
    }
    if (outputWanted) {
        tryOutput();
    }
    if (requestOutputWanted) {
        tryRequestOutput();
    }
}

void OnDemandConnection::notifyTrueConnectionCreating(const NodeObserverRx* connector) {
    // The request output gives way; its wish stays, so it comes back when that connection goes.
    if (requestOutputWanted && connector != this) {
        releaseOutput(false);
    }
}

void OnDemandConnection::reevaluateContext(const WendoURL& contextPath) {
    Subsystem& subsystem = *observer.getSubsystem();
    // Replaced before the lookup below, which resolves the slave path against it.
    slaveContext = initializeSlaveContext(subsystem, contextPath);
    ObserverNodeRef configured = subsystem.getObserverNode(slavePath, slaveContext);
    // The slave path still leads to the same observer node, so the existing wiring stays
    // untouched.
    if (observer.isObserving(configured.get())) {
        return;
    }
    notifyRemoving();
    observer.newNode(configured->getPath());
    // Called by hand because the node at the new place may have existed all along, in which case
    // no created event would follow to wire the wishes.
    notifyCreated();
}

} // namespace config
} // namespace kestro
} // namespace zu
