// The body of a monad node: it makes the monad through the class loader and owns it for its
// whole life, is the monad's host (IMonadRx: the engine's queues, timers, security, connection
// service and interface registry, and the monad's own path), presents the monad to the tree (its
// browse entry and list, the items below it, its connection record), hands the monad's state to
// the configuration plug-in of the node's type and lets the configuration edit the monad in place.
//
// A class may answer no monad (null from newMonad or newClassMonad): such a body answers as a
// monad that overrides nothing (success with nothing added, no data item, no state, no live
// edit) and releases nothing.
//
// What the body owns goes, when it goes, in this order: its configured connections, its
// connection record (disconnected from every peer, its data item released, then deleted), and
// last the monad. The items below the monad have gone before, since a subtree goes children
// first.
//
// Threads: the message thread only, as every IMonadRx operation.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/monad/IMonadRx.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zu {
namespace kestro {

class IDataItem;

namespace monad {
class IMonad;
} // namespace monad

namespace config {

class Connection;
class MonadLoader;
class Process;

// IMonadRx and IGetInterface both have getInterface of a 32-bit id, with different answers: each
// is implemented in a base of its own, since one override would serve both.
class MonadHostFace : public monad::IMonadRx {
public:
    // No further host interface is defined: null for every id.
    zu::vor::Interface* getInterface(InterfaceID id) final;
};

class MonadInterfaceFace : public IGetInterface {
public:
    zu::vor::Interface* getInterface(std::uint32_t id) final { return getRegisteredInterface(id); }

protected:
    ~MonadInterfaceFace() = default;
    virtual zu::vor::Interface* getRegisteredInterface(std::uint32_t id) = 0;
};

class Monad : public NodeBody, public MonadHostFace, public MonadInterfaceFace {
public:
    using WideString = zu::vor::WideString;
    using WendoURL = zu::vor::WendoURL;

    // The monad of className made by loader's newMonad (newClassMonad when classMonad is set)
    // with this body as host, the attributes (null ones as an empty dictionary) and the saved
    // state. An unknown class name throws the loader's NotFound2, as does anything the class
    // throws: no body results. A temporary body (an on-demand connection's own monad) keeps its
    // node only while its connection record exists.
    Monad(Node* node, MonadLoader& loader, const WideString& className, const VarData& attributes,
          const VarData& state, bool classMonad, bool temporary);
    ~Monad() override;

    // ---- NodeBody
    // With saveState and a node type that saves monad state: the monad's state, when it gives
    // one, to the type's configuration plug-in. A failure of the standard exception family is
    // reported (an Error event "<path>: Failed to save State: <what>"); the body goes in every
    // case.
    void eviscerateBody(bool saveState) override;
    // Not temporary, or holding a connection record.
    bool isNeeded() const override;
    // A record no longer connected goes, with its data item.
    void notifyDisconnected() override;
    zu::vor::WChar getParentSep() const override;
    // An Item, whatever the separator.
    NodeBody* newChild(Node* child, zu::vor::WChar separator) const override;
    // The monad's list for itself: the node's whole browse list.
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const override;
    // The monad's changed state, when it gives one and the node's type saves monad state, to the
    // configuration; what that throws passes on.
    void saveChangedState() override;
    // The monad's entry for itself with the separator '\'; item is not reset first.
    std::uint32_t getBrowseItem(BrowseItem& item) const override;
    using NodeBody::getConnectionInfo;
    // Made on first demand from the monad's entry: with the data item of the entry when its
    // access takes or gives values, else without one. An entry status other than done is
    // returned and nothing is stored.
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record) override;

    // The live edit: false without asking the monad for another class (ASCII case ignored);
    // else the monad's attemptLiveEdit of the attributes (null ones as an empty dictionary).
    // False tells the caller to make a new body.
    virtual bool modify(const WideString& className, const VarData& attributes);

    // ---- IMonadRx
    message::IQueueFactory* getQueueFactory() const override;
    std::uint32_t getQueueID() const override;
    // InvalidOperation2 "Timer queue" in a tree without engine.
    timer::TimerQ& getTimerQueue() const override;
    IPortFactory* getPortFactoryInterface() const override;
    // The logger connection of the process above the node, for its data-logger id.
    ILoggerConnect* getILoggerConnect() override;
    plugin::ISecurity* getISecurity() override;
    zu::vor::Interface* getAlarmSystemInterface() override;
    IProjectInfo* getIProjectInfo() override;
    // The nearest process above the node, or null.
    IProcessInfo* getIProcessInfo() override;
    IConnect* getIConnect() override;
    // The node's absolute path at the time of the call.
    WendoURL getURL() override;
    zu::vor::AbsTime now() override;
    void notifyItemChange(const WendoURL& url) override;

    // ---- The configured connections of the monad, in id order. The sink path resolves against
    // the monad's node, the source path against its parent.

    // A new connection under a fresh id from the subsystem's counter (shared with nodes), which
    // connects when it can; the id. Nothing is kept when making it fails.
    std::uint32_t addConnection(const WendoURL& sourcePath, const WendoURL& sinkPath);
    // Deletes the connection (it disconnects first) and the subsystem forgets its id. NotFound,
    // changing nothing, for an id the monad does not hold.
    void removeConnection(std::uint32_t id);
    // The same for the connection of lowest id joining these two paths.
    void removeConnection(const WendoURL& sourcePath, const WendoURL& sinkPath);
    const std::map<std::uint32_t, std::unique_ptr<Connection>>& getConnections() const noexcept {
        return connections;
    }

    // ---- For the configured connections and the item bodies below the monad.
    NodeHandle getNode() const;
    NodeHandle getParentNode() const;
    // The monad's entry for the item at the path relative to the monad; item is reset first and
    // its url set to the path after.
    std::uint32_t getItemFor(const WendoURL& relativePath, BrowseItem& item) const;
    // The monad's entries below the path; list is emptied first.
    std::uint32_t browseFolderFor(const WendoURL& relativePath, zu::vor::Vector<BrowseItem>& list) const;
    // The monad's data item of the entry, or null; the caller owns it.
    IDataItem* getDataItemFor(const BrowseItem& item) const;

    const WideString& getClassName() const noexcept { return className; }
    bool isTemporary() const noexcept { return temporary; }
    // Null when the class gave none.
    monad::IMonad* getMonad() const noexcept { return monad; }

private:
    // The engine's interface registry.
    zu::vor::Interface* getRegisteredInterface(std::uint32_t id) override;
    // The body of the nearest process above the node, or null.
    Process* processAbove() const;
    // There is a monad and the node's type saves monad state.
    bool savesState() const;
    // To the configuration plug-in of the node's type, under the node's id.
    void saveState(const VarData& state);

    // Deletes the connection of that entry, then the subsystem forgets its id.
    void dropConnection(std::map<std::uint32_t, std::unique_ptr<Connection>>::iterator entry) noexcept;

    std::map<std::uint32_t, std::unique_ptr<Connection>> connections;
    Node* node; // the owner, not counted
    monad::IMonad* monad;
    WideString className;
    std::unique_ptr<sig::ConnectionInfo> connectionInfo;
    bool temporary;
};

} // namespace config
} // namespace kestro
} // namespace zu
