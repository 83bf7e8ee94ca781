/*
 * Keeps the configuration tree consistent while nodes exchange bodies, move, change names and
 * vanish. Counts drive lifetime: when release or unpin leaves a node for which isNeeded is false,
 * the node leaves its parent, and the pin inside removeChild then lets an emptied parent go the
 * same way. Structural changes run under a pin, because observers called in the middle may
 * re-enter the tree; several of them look children, parents or observer nodes up again after such
 * a call. Observers are found by path: getURL builds it and getObserverNode asks the subsystem for
 * it.
 */
#include "zu/kestro/config/Node.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeException.h"
#include "zu/kestro/config/DefaultACL.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/TreeCount.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/security/ACL.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Node";
constexpr std::uint32_t k_UnknownType = 100;
constexpr std::uint32_t k_EngineType = 0xFFFFFFFFu;

// Holds a pin for the length of an operation; the unpin may delete the node.
class PinGuard {
public:
    explicit PinGuard(Node* node) noexcept : node(node) { node->pin(); }
    // Locals die in reverse order, so a guard declared first in a function outlives the handles
    // and iterators declared after it. Nothing may touch the node once the guard is gone.
    ~PinGuard() { node->unpin(); }
    PinGuard(const PinGuard&) = delete;
    PinGuard& operator=(const PinGuard&) = delete;

private:
    Node* node;
};

// Builds the path a node would have under parent, so that observers can be told the new path
// before the node is there.
zu::vor::WendoURL ChildPath(const Node& parent, zu::vor::WChar separator, const zu::vor::WideString& name) {
    zu::vor::WendoURL path = parent.getURL(zu::vor::WendoURL::k_MachineURL);
    path.appendElement(zu::vor::WendoURL::Element(separator, name));
    return path;
}

} // namespace

// Both counts start at zero, so the creator must take a handle or a pin before anything that could
// release the node.
Node::Node(const zu::vor::WideString& name, Subsystem* subsystem, Node* parent)
    : parent(nullptr), handleCount(0), pinCount(0), name(name), body(new NullBody()), subsystem(subsystem),
      configType(0), objectId(0) {
    CountTreeNodeMade();
    if (parent != nullptr) {
        try {
            // addChild sets the member parent, which stays null until then. The destructor does
            // not run when this throws, so the body and the tree count are undone by hand.
            parent->addChild(this);
        } catch (...) {
            delete body;
            CountTreeNodeGone();
            throw;
        }
    }
}

Node::~Node() {
    if (objectId != 0 && subsystem != nullptr) {
        subsystem->unregisterNode(objectId);
    }
    // An exception must not leave the destructor, so a failing body is only reported. After
    // eviscerateBody the node never uses that body again.
    main::ReportingFailures(k_SourceFile, __LINE__, [this] { body->eviscerateBody(false); });
    CountTreeNodeGone();
}

const security::ACL& Node::getACL() const {
    return acl ? *acl : GetDefaultACL();
}

bool Node::isBelow(const Node* node) const noexcept {
    for (const Node* n = parent; n != nullptr; n = n->parent) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

Node* Node::findChild(const zu::vor::WideString& childName) const {
    ChildMap::const_iterator it = children.find(childName);
    return it == children.end() ? nullptr : it->second;
}

bool Node::isNameAvailable(const zu::vor::WideString& childName) const {
    const Node* child = findChild(childName);
    return child == nullptr || (child->handleCount == 0 && child->pinCount == 0 && !child->exists());
}

bool Node::canRename(const zu::vor::WideString& newName) const {
    return parent == nullptr || parent->isNameAvailable(newName);
}

bool Node::canMoveTo(const Node* newParent) const {
    // A move to itself or below itself would close a ring of parents, and the upward walks, which
    // end at a null parent, would not end.
    if (newParent == this || newParent->isBelow(this)) {
        return false;
    }
    return newParent->isNameAvailable(name);
}

NodeHandle Node::findAncestor(bool (*predicate)(const Node*)) const {
    for (Node* n = parent; n != nullptr; n = n->parent) {
        if (predicate(n)) {
            return NodeHandle(n);
        }
    }
    return NodeHandle();
}

bool Node::exists() const {
    return dynamic_cast<const NullBody*>(body) == nullptr && dynamic_cast<const RemoteNode*>(body) == nullptr;
}

bool Node::IsRoot(const Node* node) {
    return dynamic_cast<const Root*>(node->body) != nullptr;
}

bool Node::IsComputer(const Node* node) {
    return dynamic_cast<const Computer*>(node->body) != nullptr;
}

bool Node::IsProcess(const Node* node) {
    return dynamic_cast<const Process*>(node->body) != nullptr;
}

bool Node::IsFolder(const Node* node) {
    return dynamic_cast<const Folder*>(node->body) != nullptr;
}

bool Node::IsNullBody(const Node* node) {
    return dynamic_cast<const NullBody*>(node->body) != nullptr;
}

bool Node::IsMonad(const Node* node) {
    return dynamic_cast<const Monad*>(node->body) != nullptr;
}

bool Node::isNeeded() const {
    return handleCount != 0 || pinCount != 0 || !children.empty() || body->isNeeded();
}

// For Root / C / System / Tank1, where C is the computer and System a process, Tank1 gives C,
// System, Tank1 for the machine URL and only Tank1 for the rooted path. Asked of System itself,
// the rooted path has no elements.
zu::vor::WendoURL Node::getURL(std::uint32_t kind, const Node* anchor) const {
    bool (*sought)(const Node*) = nullptr;
    switch (kind) {
    case zu::vor::WendoURL::k_MachineURL:
        sought = &IsRoot;
        break;
    case zu::vor::WendoURL::k_LocalMachineURL:
        sought = &IsComputer;
        break;
    case zu::vor::WendoURL::k_RootedPath:
        sought = &IsProcess;
        break;
    default:
        if (anchor == nullptr) {
            anchor = this;
        }
        break;
    }
    if (sought != nullptr) {
        // The three fixed kinds ignore the caller's anchor. If no body of the sought class is
        // found, the anchor stays null and the path begins with the topmost node.
        anchor = nullptr;
        for (const Node* n = this; n != nullptr; n = n->parent) {
            if (sought(n)) {
                anchor = n;
                break;
            }
        }
    }
    zu::vor::Vector<const Node*> upwards;
    for (const Node* n = this; n != nullptr && n != anchor; n = n->parent) {
        upwards.push_back(n);
    }
    zu::vor::WendoURL url;
    url.setKind(kind);
    // The names were gathered from the node upwards and are emitted from the top down. The first
    // element gets separator 0; each later one gets the separator its own body names.
    for (std::uint32_t i = upwards.size(); i > 0; --i) {
        const Node* n = upwards[i - 1];
        url.appendElement(
            zu::vor::WendoURL::Element(url.getElementCount() == 0 ? 0 : n->body->getParentSep(), n->name));
    }
    return url;
}

ObserverNodeRef Node::getObserverNode() const {
    if (subsystem == nullptr) {
        return ObserverNodeRef();
    }
    const Node* top = this;
    while (top->parent != nullptr) {
        top = top->parent;
    }
    // A detached node would still yield a path, one starting at its topmost node, and that could
    // match a path somebody observes elsewhere. Such nodes therefore get no observer.
    if (!IsRoot(top)) {
        return ObserverNodeRef();
    }
    return subsystem->findObserverNode(getURL(zu::vor::WendoURL::k_MachineURL));
}

std::uint32_t Node::getBrowseItem(BrowseItem& item) const {
    std::uint32_t status = body->getBrowseItem(item);
    item.name = name;
    return status;
}

std::uint32_t Node::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    zu::vor::Vector<BrowseItem> own;
    std::uint32_t status = body->getChildItems(own);
    // On any other status the caller's list is left as it was.
    if (status != NodeBody::k_StatusDone) {
        return status;
    }
    if (IsMonad(this)) {
        list.swap(own);
        return NodeBody::k_StatusDone;
    }
    list.clear();
    list.reserve(own.size() + static_cast<std::uint32_t>(children.size()));
    for (const BrowseItem& entry : own) {
        // A child hides the body's entry of the same name, whatever the case: own entries A and b
        // with a listed child B give A, then B.
        if (findChild(entry.name) == nullptr) {
            list.push_back(entry);
        }
    }
    for (const ChildMap::value_type& child : children) {
        BrowseItem entry;
        if (child.second->body->getBrowseItem(entry) == NodeBody::k_StatusDone) {
            entry.name = child.second->name;
            list.push_back(entry);
        }
    }
    return NodeBody::k_StatusDone;
}

void Node::release() {
    --handleCount;
    if (isNeeded()) {
        return;
    }
    // The pin keeps the node, and the name passed by reference from it, alive while it leaves its
    // parent. The unpin below finds no parent any more and deletes the node.
    pin();
    if (parent != nullptr) {
        parent->removeChild(name);
    }
    unpin();
}

void Node::unpin() {
    --pinCount;
    if (isNeeded()) {
        return;
    }
    // Counted again while the node leaves its parent, so that a nested release or unpin cannot
    // delete it a second time.
    ++pinCount;
    if (parent != nullptr) {
        parent->removeChild(name);
    }
    --pinCount;
    delete this;
}

void Node::addChild(Node* child) {
    PinGuard pinned(this);
    ChildMap::iterator it = children.find(child->name);
    if (it != children.end() && it->second != child) {
        NodeHandle displaced(it->second);
        // This calls observers, which may change the children, so the map is searched again before
        // anything is erased. The handle keeps the displaced node valid until then.
        displaced->eviscerate(true, false);
        // Still needed: nodes below it are held. It keeps no claim on the name.
        it = children.find(child->name);
        if (it != children.end() && it->second == displaced.get()) {
            children.erase(it);
            displaced->parent = nullptr;
        }
    }
    // The key keeps the new child's own spelling.
    children.erase(child->name);
    // emplace leaves an existing entry alone, so the erase above is also what lets a child already
    // entered here be entered again.
    children.emplace(child->name, child);
    child->parent = this;
}

// The child is not deleted, so the caller must hold or pin it. This node may be deleted on return
// if the child was all that kept it; a caller that needs it afterwards must hold it too.
Node* Node::removeChild(const zu::vor::WideString& childName) {
    PinGuard pinned(this);
    ChildMap::iterator it = children.find(childName);
    Node* child = it->second;
    children.erase(it);
    child->parent = nullptr;
    return child;
}

void Node::setBody(NodeBody* newBody, std::uint32_t type) {
    PinGuard pinned(this);
    NodeBody* old = body;
    // The new body and owner are in place before the old body ends, so code called from its
    // teardown already sees them.
    body = newBody;
    configType = type;
    old->eviscerateBody(false);
    if (IsNullBody(this)) {
        return;
    }
    ObserverNodeRef observer = getObserverNode();
    if (observer) {
        observer->notifyCreated();
        makeObservedChildren(*observer, type);
    }
}

void Node::makeObservedChildren(NodeObserverNode& observer, std::uint32_t type) {
    PinGuard pinned(this);
    NodeObserverNode::ChildMap::const_iterator it = observer.getChildren().begin();
    while (it != observer.getChildren().end()) {
        // The counted child stays in the map while it is served, so the walk goes on after it
        // whatever the receivers register or end.
        ObserverNodeRef observed = CountObserverNode(it->second);
        Node* existing = findChild(observed->getName());
        // A child that is already there keeps its body; only the observed names below it are
        // followed.
        if (existing != nullptr) {
            NodeHandle held(existing);
            held->makeObservedChildren(*observed, type);
        } else {
            NodeHandle fresh(new Node(observed->getName(), subsystem, this));
            NodeBody* made = body->newChild(fresh.get(), observed->getSeparator());
            // The body knows nothing by this name. The fresh node stays a placeholder, and
            // dropping its handle removes it unless something else needs it.
            if (dynamic_cast<NullBody*>(made) != nullptr) {
                made->eviscerateBody(false);
            } else {
                fresh->setBody(made, type);
                fresh->makeObservedChildren(*observed, type);
            }
        }
        it = observer.getChildren().upper_bound(observed->getName());
    }
}

void Node::eviscerate(bool quiet, bool saveState) {
    PinGuard pinned(this);
    for (NodeChildIterator it{NodeHandle(this)}; !it.atEnd(); it.advance()) {
        it.current()->eviscerate(quiet, saveState);
    }
    ObserverNodeRef observer = getObserverNode();
    if (observer) {
        observer->notifyRemoving();
    }
    NodeBody* old = body;
    // The node never lacks a body, even while the old one is torn down. The configuration type is
    // not reset here.
    body = new NullBody();
    old->eviscerateBody(saveState);
    if (!quiet) {
        // Looked up anew, since the receivers and the old body's teardown may have changed who
        // observes this path.
        observer = getObserverNode();
        if (observer) {
            observer->notifyRemoved();
        }
    }
}

void Node::moveTo(Node* newParent) {
    PinGuard pinned(this);
    // The new parent may be an otherwise unneeded placeholder, and receivers run before the node
    // is entered there.
    PinGuard pinnedParent(newParent);
    zu::vor::WendoURL oldPath = getURL(zu::vor::WendoURL::k_MachineURL);
    if (parent != nullptr) {
        ObserverNodeRef observer = getObserverNode();
        if (observer) {
            observer->notifyMoving(ChildPath(*newParent, body->getParentSep(), name));
        }
        // Tested again because a receiver of notifyMoving may have taken the node out already.
        if (parent != nullptr) {
            parent->removeChild(name);
        }
    }
    newParent->addChild(this);
    ObserverNodeRef observer = getObserverNode();
    if (observer) {
        observer->notifyMoved(oldPath);
    }
}

void Node::rename(const zu::vor::WideString& newName) {
    if (parent == nullptr) {
        name = newName;
        return;
    }
    PinGuard pinned(this);
    zu::vor::WendoURL oldPath = getURL(zu::vor::WendoURL::k_MachineURL);
    ObserverNodeRef observer = getObserverNode();
    if (observer) {
        observer->notifyRenaming(ChildPath(*parent, body->getParentSep(), newName));
    }
    // Without this handle, a parent kept only by this child would be deleted by removeChild and
    // could not take the child back.
    NodeHandle heldParent(parent);
    if (heldParent) {
        heldParent->removeChild(name);
    }
    // The name changes only while the node is out of the map: removeChild searches by the old name
    // and addChild enters the new one.
    name = newName;
    if (heldParent) {
        heldParent->addChild(this);
    }
    observer = getObserverNode();
    if (observer) {
        observer->notifyRenamed(oldPath);
    }
}

void Node::setACL(const security::ACL& list, std::uint32_t callerType) {
    // With owner 3, a caller of type 5 is refused, while 3, 100 and the engine pass; with owner
    // 100 every caller passes.
    if (callerType != configType && callerType != k_UnknownType && configType != k_UnknownType &&
        callerType != k_EngineType) {
        throw ConfigTypeException(k_SourceFile, __LINE__);
    }
    const security::ACL& defaultList = GetDefaultACL();
    bool changed = false;
    if (acl) {
        // A list equal to the default is not stored, so a node set back to it follows the shared
        // list again.
        if (list == defaultList) {
            acl.reset();
            changed = true;
        } else if (!(list == *acl)) {
            acl.reset(new security::ACL(list));
            changed = true;
        }
    } else if (!(list == defaultList)) {
        acl.reset(new security::ACL(list));
        changed = true;
    }
    if (changed) {
        ObserverNodeRef observer = getObserverNode();
        if (observer) {
            observer->notifyACLChanged();
        }
    }
}

void Node::notifyDisconnected() {
    PinGuard pinned(this);
    body->notifyDisconnected();
}

NodeHandle& NodeHandle::operator=(Node* other) {
    if (other != node) {
        if (other != nullptr) {
            other->addRef();
        }
        Node* old = node;
        // The handle already holds its new value when the old node is released, so code run by
        // that release never sees the old pointer here.
        node = other;
        if (old != nullptr) {
            old->release();
        }
    }
    return *this;
}

void NodeHandle::reset() {
    Node* old = node;
    // Cleared before the release, so a reset re-entered from it finds nothing left to release.
    node = nullptr;
    if (old != nullptr) {
        old->release();
    }
}

NodeChildIterator::NodeChildIterator(const NodeHandle& walked) : node(walked) {
    if (node && !node->getChildren().empty()) {
        Node::ChildMap::const_iterator first = node->getChildren().begin();
        key = first->first;
        child = first->second;
    }
}

void NodeChildIterator::advance() {
    if (!child) {
        return;
    }
    // The search uses the copied name, so it works even if the current child has left the map. At
    // A among A, B and C, removing B leads on to C; a child added later in the order is still
    // visited, one added before A is not.
    Node::ChildMap::const_iterator next = node->getChildren().upper_bound(key);
    if (next == node->getChildren().end()) {
        child.reset();
        return;
    }
    key = next->first;
    child = next->second;
}

} // namespace config
} // namespace kestro
} // namespace zu
