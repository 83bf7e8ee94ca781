// What a tree node is: the kind-specific body behind a Node. The node owns its body and
// exchanges it when the node changes kind; the body answers the node's questions through ten
// virtual operations, whose order is fixed (bodies from later subsystems override them).
//
// Status results: k_StatusDone (the out argument holds the answer) or k_StatusNothing (no entry,
// no record). Callers compare with k_StatusDone.
//
// The small bodies: Root and Computer (every path resolved below them is a remote node), Folder
// (configured or temporary), NullBody (the placeholder of a path in use) and RemoteNode (a
// variable outside this engine).
#pragma once

#include "zu/vor/Vector.h"
#include "zu/vor/WChar.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {

class BrowseItem;

namespace sig {
class ConnectionInfo;
} // namespace sig

namespace config {

class Node;

class NodeBody {
public:
    static constexpr std::uint32_t k_StatusNothing = 1;
    static constexpr std::uint32_t k_StatusDone = 2;

    NodeBody() = default;
    NodeBody(const NodeBody&) = delete;
    NodeBody& operator=(const NodeBody&) = delete;

    // The body's last act when its node stops being what it was; deletes the body. Only a
    // monad's body makes use of the flag.
    virtual void eviscerateBody(bool saveState);
    // Whether the body alone keeps its node alive.
    virtual bool isNeeded() const;
    // Told after a connection was taken off the node.
    virtual void notifyDisconnected();
    // The separator before the node's name in a path: '\' by default.
    virtual zu::vor::WChar getParentSep() const;
    // The body of a node that path resolution has just made below this body's node, with the
    // separator that stood before its name; a placeholder by default. The caller owns it.
    virtual NodeBody* newChild(Node* child, zu::vor::WChar separator) const;
    // Entries the body itself lists below its node: none by default.
    virtual std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const;
    // Hands the node's changed state to its configuration; nothing by default.
    virtual void saveChangedState();
    // The default entry, expandable, a branch, with this body's separator.
    virtual std::uint32_t getBrowseItem(BrowseItem& item) const;
    // The node's connection record: none by default (the argument is left as it was).
    virtual std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record);
    virtual std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record, std::uint32_t clientPlugInId);
    virtual ~NodeBody() = default;
};

class Root : public NodeBody {
public:
    NodeBody* newChild(Node* child, zu::vor::WChar separator) const override;
};

class Computer : public NodeBody {
public:
    NodeBody* newChild(Node* child, zu::vor::WChar separator) const override;
};

class Folder : public NodeBody {
public:
    // A configured folder keeps its node alive; a temporary one (made for an on-demand
    // connection's monad) goes as soon as nothing below it needs it.
    explicit Folder(bool temporary) noexcept : temporary(temporary) {}

    bool isNeeded() const override { return !temporary; }
    std::uint32_t getBrowseItem(BrowseItem& item) const override;

    bool isTemporary() const noexcept { return temporary; }

private:
    bool temporary;
};

// The body of a node that is only a path: never needed, never listed, no record.
class NullBody : public NodeBody {
public:
    bool isNeeded() const override { return false; }
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const override;
    std::uint32_t getBrowseItem(BrowseItem& item) const override;
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record) override;
};

// A variable that this engine does not hold itself, reached through a real-time client
// plug-in. Its connection record is made on the first successful request and kept until the
// body goes, which first disconnects it from every peer and releases the plug-in's data item.
// Only a connected record keeps the node alive.
class RemoteNode : public NodeBody {
public:
    // separator 0 stands for '\'.
    RemoteNode(Node* node, zu::vor::WChar separator) noexcept;
    ~RemoteNode() override;

    bool isNeeded() const override;
    zu::vor::WChar getParentSep() const override;
    NodeBody* newChild(Node* child, zu::vor::WChar separator) const override;
    // From the client plug-in the engine carries.
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record) override;
    // From the client plug-in of that id (0: the default one). A path below this computer whose
    // process is the fake process name asks for the path behind that element. Without plug-in or
    // data item: null, k_StatusNothing, nothing kept, so the next request asks again. What the
    // plug-in or the path operations throw passes on, nothing kept.
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record, std::uint32_t clientPlugInId) override;

    Node* getNode() const noexcept { return node; }

private:
    Node* node; // the owner, not counted
    std::unique_ptr<sig::ConnectionInfo> connectionInfo;
    zu::vor::WChar separator;
};

} // namespace config
} // namespace kestro
} // namespace zu
