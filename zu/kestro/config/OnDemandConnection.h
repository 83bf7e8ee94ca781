// An on-demand connection: one data item of its user (a tag's input, say) joined to the node at a
// path, the slave, wired only while the user wants it and the slave can be connected. The
// configuration subsystem makes one per newConnection and hands it out as IConnection; the user
// ends it with release().
//
// The connection follows the slave path with a path observer (a relative path resolved against
// the slave context: the node of the context path, or its parent when that is a monad), and
// follows the context itself with a second observer while the context is not yet what it will
// be (a placeholder or remote node) or may move (a folder or a monad). When asked to, it makes a
// missing slave below a process into a temporary "Tag" monad inside temporary folders, all owned
// by the dynamic configuration type.
//
// A request output gives way when another party makes a true connection into the slave and
// comes back when that connection is removed. Each connect operation records its wish whatever
// it answers; the wiring comes and goes with the slave and with other parties' connections, the
// wishes only with the matching disconnect.
//
// Threads: the message thread only. Node events arrive synchronously from the tree; what the
// wiring, path resolution or monad creation throws passes to whoever called or raised the event.
#pragma once

#include "zu/kestro/IConnection.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {

class IDataItem;

namespace config {

class Subsystem;

class OnDemandConnection : public IConnection, public NodeObserverRx {
public:
    // Follows the context path while its node may still change what the slave path means.
    class ContextObserver : public NodeObserverRx {
    public:
        // The plain registration on contextPath (absolute; else InvalidArgument2 "Bad path").
        ContextObserver(Subsystem& subsystem, const zu::vor::WendoURL& contextPath,
                        OnDemandConnection& owner);
        ~ContextObserver() override;

        ContextObserver(const ContextObserver&) = delete;
        ContextObserver& operator=(const ContextObserver&) = delete;

        // The registration follows the context node to its new path.
        void notifyRenaming(const zu::vor::WendoURL& newPath) override;
        // The owner re-evaluates the context at the registration's path.
        void notifyRenamed(const zu::vor::WendoURL& oldPath) override;
        void notifyMoving(const zu::vor::WendoURL& newPath) override;
        void notifyMoved(const zu::vor::WendoURL& oldPath) override;
        void notifyRemoving() override;
        void notifyCreated() override;

        const NodeObserver& getObserver() const noexcept { return observer; }

    private:
        NodeObserver observer;
        OnDemandConnection* owner; // not owned
    };

    // Nothing is wired here. contextPath must be absolute (kind 1 or 2): another kind throws
    // InvalidArgument2 "Bad path" before anything is resolved or registered.
    OnDemandConnection(Subsystem& subsystem, IDataItem* item, StreamDataType type, sig::StreamFlags flags,
                       const zu::vor::WendoURL& slavePath, const zu::vor::WendoURL& contextPath,
                       bool createsTag, std::uint32_t clientPlugInId);

    OnDemandConnection(const OnDemandConnection&) = delete;
    OnDemandConnection& operator=(const OnDemandConnection&) = delete;

    // ---- IConnection
    bool connectInput() override;
    void disconnectInput() override;
    bool connectOutput() override;
    bool connectRequestOutput() override;
    void disconnectOutput() override;
    std::uint32_t getSlaveStreamProperties() override;
    // Never makes a slave (placeholders made on the way go again).
    bool doesSlaveExist() override;
    std::uint32_t getSlaveOutputStreamTypes() override;
    void release() override;
    // Turned on with a wish set: a missing slave is made at once.
    void createTag(bool creates) override;
    // Unwires the input, then the output (a full output that was wanted announced as removed),
    // then ends the context registration, then the slave's. Throws nothing: a failure is
    // reported.
    ~OnDemandConnection() override;

    // ---- The slave path's events.
    void notifyRenaming(const zu::vor::WendoURL& newPath) override;
    void notifyRenamed(const zu::vor::WendoURL& oldPath) override;
    void notifyMoving(const zu::vor::WendoURL& newPath) override;
    void notifyMoved(const zu::vor::WendoURL& oldPath) override;
    void notifyRemoving() override;
    void notifyRemoved() override;
    void notifyCreated() override;
    void notifyTrueConnectionRemoved(const NodeObserverRx* connector) override;
    void notifyTrueConnectionCreating(const NodeObserverRx* connector) override;

    // The node a relative slave path is resolved against: the node of contextPath, or its
    // parent when that node is a monad; null for a path that is not absolute.
    static NodeHandle initializeSlaveContext(Subsystem& subsystem, const zu::vor::WendoURL& contextPath);

    const NodeHandle& getSlaveContext() const noexcept { return slaveContext; }
    const NodeObserver& getObserver() const noexcept { return observer; }
    const zu::vor::WendoURL& getSlavePath() const noexcept { return slavePath; }
    const sig::ConnectionInfo& getConnectionInfo() const noexcept { return connectionInfo; }
    // Null when the connection does not follow its context.
    const ContextObserver* getContextObserver() const noexcept { return contextObserver.get(); }
    bool isOutputWanted() const noexcept { return outputWanted; }
    bool isRequestOutputWanted() const noexcept { return requestOutputWanted; }
    bool isInputWanted() const noexcept { return inputWanted; }

private:
    // The slave's record, or null; node receives the slave node (made of placeholders where
    // nothing is there), which must be held while the record is used.
    sig::ConnectionInfo* slaveDescriptor(NodeHandle& node);
    // A missing slave below a process becomes a temporary tag in temporary folders, when
    // creation is on; anything else is left alone.
    void createSlave(const NodeHandle& node);

    // The attempts behind the connect operations; they change no wish.
    bool tryOutput();
    bool tryRequestOutput();
    bool tryInput();
    void releaseOutput(bool notify);
    void releaseInput();

    // The reactions the events share.
    void reconnectWanted();
    void reactToMove();
    void reevaluateContext(const zu::vor::WendoURL& contextPath);

    bool anyWish() const noexcept { return outputWanted || requestOutputWanted || inputWanted; }

    NodeHandle slaveContext;
    NodeObserver observer;
    zu::vor::WendoURL slavePath;
    sig::ConnectionInfo connectionInfo;
    std::unique_ptr<ContextObserver> contextObserver;
    bool outputWanted;
    bool requestOutputWanted;
    bool inputWanted;
    bool createsTag;
    std::uint32_t clientPlugInId;
};

} // namespace config
} // namespace kestro
} // namespace zu
