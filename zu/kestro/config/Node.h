// The elements of the configuration tree.
//
// A Node carries what every element has in common: its name and place, its lifetime, its own
// access-control list, the configuration type that owns it, its object id and its body
// (NodeBody.h), which says what the node is. The node keeps its identity when its body is
// exchanged, so handles on it and observers of its path stay valid.
//
// Lifetime: a node lives exactly as long as something needs it: a handle, a pin of a running
// operation, a child, or a body that keeps it (the root, the computer, processes, configured
// folders). A node that stops being needed leaves its parent and is deleted at once, and parents
// that were needed only for it follow. Every operation that can make nodes unneeded pins the node
// it works on, so a node goes, if at all, only when the operation is over.
//
// Children are keyed by name without regard to ASCII case (Tank1 and TANK1 are one child).
//
// Threads: the message thread only; the counts are plain integers. Deliveries to path observers
// run synchronously inside the operation that raises them and may re-enter the tree.
#pragma once

#include "zu/kestro/config/NameOrder.h"
#include "zu/kestro/config/ObserverNodeRef.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>
#include <map>
#include <memory>

namespace zu {
namespace security {
class ACL;
} // namespace security

namespace kestro {

class BrowseItem;

namespace config {

class NodeBody;
class NodeHandle;
class ObjectIndex;
class Subsystem;

class Node {
public:
    using ChildMap = std::map<zu::vor::WideString, Node*, NameLess>;

    // A placeholder (NullBody, configuration type 0, no id) entered under parent when one is
    // given. A child of the same name that parent had is displaced (see addChild).
    Node(const zu::vor::WideString& name, Subsystem* subsystem, Node* parent);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Only the empty name is refused.
    static bool isValidName(const zu::vor::WideString& name) noexcept { return !name.empty(); }

    Node* getParent() const noexcept { return parent; }
    const zu::vor::WideString& getName() const noexcept { return name; }
    NodeBody* getBody() const noexcept { return body; }
    Subsystem* getSubsystem() const noexcept { return subsystem; }
    std::uint32_t getConfigType() const noexcept { return configType; }
    // A change of owner alone: the body stays, nothing is told.
    void setConfigType(std::uint32_t type) noexcept { configType = type; }
    std::uint32_t getObjectId() const noexcept { return objectId; }
    const ChildMap& getChildren() const noexcept { return children; }
    std::uint32_t getHandleCount() const noexcept { return handleCount; }
    std::uint32_t getPinCount() const noexcept { return pinCount; }

    // The node's own list, else the shared default list.
    const security::ACL& getACL() const;
    bool hasOwnACL() const noexcept { return acl != nullptr; }

    // True when node is a proper ancestor of this one.
    bool isBelow(const Node* node) const noexcept;
    // Not counted.
    Node* findChild(const zu::vor::WideString& name) const;
    // True when no child has the name, or the child of that name is a placeholder or remote
    // node that nothing holds (it would be displaced). A configured child's name is never
    // available: taking it would turn that object into a placeholder.
    bool isNameAvailable(const zu::vor::WideString& name) const;
    bool canRename(const zu::vor::WideString& newName) const;
    // False for this node and any node below it.
    bool canMoveTo(const Node* newParent) const;
    // The nearest proper ancestor for which the predicate holds, or a null handle.
    NodeHandle findAncestor(bool (*predicate)(const Node*)) const;
    // True when the body is neither a placeholder nor a remote node: the node stands for the
    // root, the computer or a configured object.
    bool exists() const;

    // The run-time class of the node's body (derived classes count).
    static bool IsRoot(const Node* node);
    static bool IsComputer(const Node* node);
    static bool IsProcess(const Node* node);
    static bool IsFolder(const Node* node);
    static bool IsNullBody(const Node* node);
    static bool IsMonad(const Node* node);

    bool isNeeded() const;
    // The path of the node for a kind of zu::vor::WendoURL: 1 from the nearest Root at or above
    // it, 2 from the nearest Computer, 3 from the nearest Process, 4 from anchor (this node when
    // null). The anchor contributes no element; without one, the walk goes past the top.
    zu::vor::WendoURL getURL(std::uint32_t kind, const Node* anchor = nullptr) const;
    // The observer node of the node's path, without making one; null for a node that is not in
    // the tree below a root (a displaced node kept apart raises no events).
    ObserverNodeRef getObserverNode() const;
    // The body's entry, named after the node; the body's status.
    std::uint32_t getBrowseItem(BrowseItem& item) const;
    // The body's own entries whose names no child has, then the children that have an entry,
    // in name order. Placeholders are never listed. A monad's own list is the whole list of its
    // node: the item nodes below it are not added.
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const;

    void addRef() noexcept { ++handleCount; }
    void release();
    void pin() noexcept { ++pinCount; }
    void unpin();

    // Enters child under its name. A child of that name that was here is first turned into a
    // placeholder quietly; when it is still needed after that (nodes below it are held), it is
    // taken out of this node and kept apart, raising nothing.
    void addChild(Node* child);
    // Takes the child of that name out and returns it; the name must be in the map.
    Node* removeChild(const zu::vor::WideString& name);
    // Gives the node a new body (adopted) and owner. A body that is not a placeholder raises
    // notifyCreated on the node's path and makes the observed paths below it into nodes where
    // the body has a body for them.
    void setBody(NodeBody* newBody, std::uint32_t configType);
    // Turns the node and its subtree back into placeholders, deepest nodes first. notifyRemoving
    // on every observed path of the subtree; notifyRemoved too unless quiet.
    void eviscerate(bool quiet, bool saveState);
    // The name checks are the caller's (canMoveTo, canRename).
    void moveTo(Node* newParent);
    void rename(const zu::vor::WideString& newName);
    // Allowed when the caller owns the node, either side is type 100, or the caller is the
    // engine (0xFFFFFFFF); else ConfigTypeException. A list equal to the one in force changes
    // nothing and raises nothing; one equal to the default drops the node's own list.
    void setACL(const security::ACL& list, std::uint32_t callerType);
    void notifyDisconnected();

private:
    friend class ObjectIndex;

    void makeObservedChildren(NodeObserverNode& observer, std::uint32_t type);

    Node* parent;      // not counted; null for the root and for a node taken out of its parent
    ChildMap children; // not counted
    std::uint32_t handleCount;
    std::uint32_t pinCount;
    zu::vor::WideString name;
    std::unique_ptr<security::ACL> acl; // null: the default list applies
    NodeBody* body;                     // owned, never null
    Subsystem* subsystem;               // not counted; null for a tree without one
    std::uint32_t configType;
    std::uint32_t objectId; // 0: none
};

// A counted reference to a node. Dropping the last handle on an unneeded node deletes it.
class NodeHandle {
public:
    NodeHandle() noexcept : node(nullptr) {}
    // Counts the node (none for null).
    NodeHandle(Node* node) noexcept : node(node) {
        if (node != nullptr) {
            node->addRef();
        }
    }
    NodeHandle(const NodeHandle& other) noexcept : NodeHandle(other.node) {}
    NodeHandle& operator=(const NodeHandle& other) { return *this = other.node; }
    // The new node is counted before the old one is released, so a node that only the old one
    // kept alive cannot take the new one with it.
    NodeHandle& operator=(Node* other);
    ~NodeHandle() { reset(); }

    void reset();
    Node* get() const noexcept { return node; }
    Node* operator->() const noexcept { return node; }
    Node& operator*() const noexcept { return *node; }
    explicit operator bool() const noexcept { return node != nullptr; }
    // False for null.
    bool exists() const { return node != nullptr && node->exists(); }

private:
    Node* node;
};

// Walks the children of one node in name order, safe against deletions: it holds the node and
// the current child, and finds the next child by name after the current one.
class NodeChildIterator {
public:
    explicit NodeChildIterator(const NodeHandle& node);
    NodeChildIterator(const NodeChildIterator& other) = default;
    NodeChildIterator& operator=(const NodeChildIterator& other) = default;
    // Drops the child, then the node.
    ~NodeChildIterator() { child.reset(); }

    Node* current() const noexcept { return child.get(); }
    bool atEnd() const noexcept { return !child; }
    void advance();

private:
    NodeHandle node;
    zu::vor::WideString key; // the current child's name when it was reached
    NodeHandle child;
};

} // namespace config
} // namespace kestro
} // namespace zu
