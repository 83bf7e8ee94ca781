// A configured connection: the sink at one path is to be fed from the source at another. It
// belongs to a monad body, which makes one per connection of the configuration. Neither end
// needs to exist: both paths are observed, the ends are joined through the wiring whenever both
// offer a connection record, and taken apart again when an end goes or no longer lies at its
// configured path after a move or a rename.
//
// The sink path is resolved against the owning monad's node (it names the monad or one of its
// items), the source path against the monad's parent (a sibling, or anything reached from the
// monad's folder), also after the monad moved. Absolute paths resolve from the root or the
// computer.
//
// The end nodes are held only for the length of a transition, so a connection keeps no
// placeholder alive and never holds on to a node that has left its path.
//
// Threads: the message thread only. Node events arrive synchronously from the tree; what the
// wiring or path resolution throws passes to whoever raised the event.
#pragma once

#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/vor/WendoURL.h"

namespace zu {
namespace kestro {
namespace config {

class Monad;
class Subsystem;

class Connection {
public:
    // One end: its configured path, its registration there and the node the path is resolved
    // against. Events are handed to the owner; an item without owner ignores them.
    class Item : public NodeObserverRx {
    public:
        // Registers on path resolved against context.
        Item(Subsystem& subsystem, const zu::vor::WendoURL& path, const NodeHandle& context);
        // The context goes first, then the registration.
        ~Item() override;

        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        // Moving and renaming: the registration follows the node to its new path.
        void notifyRenaming(const zu::vor::WendoURL& newPath) override;
        void notifyMoving(const zu::vor::WendoURL& newPath) override;
        // Moved and renamed: when the configured path still names the node the registration
        // followed, connect; otherwise disconnect and wait at the configured path again. The
        // sink item then has the source follow the monad to its new parent.
        void notifyRenamed(const zu::vor::WendoURL& oldPath) override;
        void notifyMoved(const zu::vor::WendoURL& oldPath) override;
        void notifyRemoving() override;
        void notifyCreated() override;
        // The sink item tries again when another connection has left its sink.
        void notifyTrueConnectionRemoved(const NodeObserverRx* connector) override;

        const zu::vor::WendoURL& getPath() const noexcept { return path; }
        const NodeObserver& getObserver() const noexcept { return observer; }
        const NodeHandle& getContext() const noexcept { return context; }

    private:
        friend class Connection;

        void checkPath();
        // checkPath, then, for the sink, the source follows the monad.
        void settle();

        zu::vor::WendoURL path;
        NodeObserver observer;
        NodeHandle context;
        Connection* owner; // not owned
    };

    // The sink resolved against owner's node, the source against its parent.
    Connection(Subsystem& subsystem, const zu::vor::WendoURL& sourcePath, const zu::vor::WendoURL& sinkPath,
               Monad& owner);
    // Disconnects before either registration ends. Throws nothing: a failure is reported.
    virtual ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Joins the two ends when both offer a record and the wiring accepts; nothing when
    // connected. A pair the wiring joins already (for another connection) is left to that one:
    // this one waits until it goes.
    void connect();
    // Takes the wiring down and tells both end nodes a connection left them; nothing when not
    // connected.
    void disconnect();

    bool isConnected() const noexcept { return connected; }
    const Item& getSinkItem() const noexcept { return sinkItem; }
    const Item& getSourceItem() const noexcept { return sourceItem; }
    const zu::vor::WendoURL& getSourcePath() const noexcept { return sourceItem.path; }
    const zu::vor::WendoURL& getSinkPath() const noexcept { return sinkItem.path; }

private:
    // The sink's context is the owning monad's node. When that node has another parent than the
    // source's context, the source path is resolved against the new parent and the connection
    // joins what it names there.
    void followOwner();

    // Both registrations are made before the first connect.
    Connection(Subsystem& subsystem, const zu::vor::WendoURL& sourcePath, const zu::vor::WendoURL& sinkPath,
               const NodeHandle& sinkContext, const NodeHandle& sourceContext);

    Item sinkItem;
    Item sourceItem;
    bool connected;
};

} // namespace config
} // namespace kestro
} // namespace zu
