/*
 * Delivers tree events to receivers registered by path, whether or not the tree has a node there.
 * A registration counts its observer node and enters itself in that node's set, and the node
 * counts its parent, so one registration holds the whole chain above it. The child maps and
 * observer sets point back without counting, which is why destructors must take their own entries
 * out. A delivery holds the node, serves its set and, for path and access list events, goes on
 * down the child map. Receivers may change sets and maps while they are called, so the loops look
 * things up again after a call instead of trusting old iterators.
 */
#include "zu/kestro/config/NodeObserver.h"

#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/config/TreeCount.h"
#include "zu/vor/Exception.h"

#include <utility>
#include <vector>

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/NodeObserver";
constexpr zu::vor::WChar k_Backslash = u'\\';

// The first serial is 1. A number taken by a constructor that then throws is not used again; gaps
// do no harm because serials are only compared for equality. The plain static counter relies on
// all calls coming from one thread.
std::uint64_t NextSerial() noexcept {
    static std::uint64_t serial = 0;
    return ++serial;
}

bool IsAbsolute(const zu::vor::WendoURL& path) noexcept {
    return path.getKind() == zu::vor::WendoURL::k_MachineURL ||
           path.getKind() == zu::vor::WendoURL::k_LocalMachineURL;
}

// The node and its ancestors, counted, the root first.
std::vector<ObserverNodeRef> FromRoot(const NodeObserverNode* node) {
    // Collected from the node upwards and then reversed: for B below A this gathers B, A, root and
    // returns root, A, B. Element 0 is therefore the root, and callers that build paths start at
    // index 1.
    std::vector<ObserverNodeRef> chain;
    for (const NodeObserverNode* n = node; n != nullptr; n = n->getParent()) {
        chain.push_back(CountObserverNode(const_cast<NodeObserverNode*>(n)));
    }
    return std::vector<ObserverNodeRef>(chain.rbegin(), chain.rend());
}

} // namespace

void NodeObserverRx::notifyRenaming(const zu::vor::WendoURL&) {}
void NodeObserverRx::notifyRenamed(const zu::vor::WendoURL&) {}
void NodeObserverRx::notifyMoving(const zu::vor::WendoURL&) {}
void NodeObserverRx::notifyMoved(const zu::vor::WendoURL&) {}
void NodeObserverRx::notifyRemoving() {}
void NodeObserverRx::notifyRemoved() {}
void NodeObserverRx::notifyCreated() {}
void NodeObserverRx::notifyTrueConnectionCreating(const NodeObserverRx*) {}
void NodeObserverRx::notifyTrueConnectionRemoved(const NodeObserverRx*) {}
void NodeObserverRx::notifyACLChanged() {}

ObserverNodeRef CountObserverNode(NodeObserverNode* node) noexcept {
    if (node != nullptr) {
        node->addRef();
    }
    return ObserverNodeRef(node);
}

NodeObserverNode::NodeObserverNode(const zu::vor::WideString& name, Subsystem* subsystem)
    : name(name), separator(0), subsystem(subsystem) {
    CountObserverNodeMade();
}

NodeObserverNode::NodeObserverNode(NodeObserverNode& parentNode, const zu::vor::WideString& name,
                                   zu::vor::WChar separator, Subsystem* subsystem)
    : name(name), separator(separator), subsystem(subsystem) {
    // Checked before the parent's map is touched, so a refused name leaves the parent unchanged.
    if (name.empty()) {
        throw zu::vor::exception::InvalidArgument2("Node name", k_SourceFile, __LINE__);
    }
    // emplace would keep an existing entry, so one under the same name, in whatever ASCII case,
    // has to go first. The node it pointed to lives on while it is counted, but can no longer be
    // found through the parent.
    parentNode.children.erase(name);
    parentNode.children.emplace(name, this);
    parent = CountObserverNode(&parentNode);
    CountObserverNodeMade();
}

NodeObserverNode::~NodeObserverNode() {
    if (parent) {
        ChildMap::iterator it = parent->children.find(name);
        // The entry may by now belong to a later node of the same name. If node 1 was displaced by
        // node 2, the end of node 1 must leave node 2's entry in place.
        if (it != parent->children.end() && it->second == this) {
            parent->children.erase(it);
        }
    }
    CountObserverNodeGone();
}

// Deleting the node also gives up its reference to the parent, so one release can prune a whole
// chain: when the last registration on A\B goes, B goes, then A if nothing else counts it.
void NodeObserverNode::release() noexcept {
    if (decrementReferenceCount() == 0) {
        delete this;
    }
}

// The map holds plain pointers, so the result is counted to keep the child alive for the caller.
ObserverNodeRef NodeObserverNode::findChild(const zu::vor::WideString& childName) const {
    ChildMap::const_iterator it = children.find(childName);
    return it == children.end() ? ObserverNodeRef() : CountObserverNode(it->second);
}

void NodeObserverNode::addObserver(NodeObserverImpl* observer) {
    observers.insert(observer);
}

void NodeObserverNode::removeObserver(NodeObserverImpl* observer) noexcept {
    observers.erase(observer);
}

// Uses a backslash between elements even where the node was made with another separator; the
// stored separator matters only to getNode. The first element gets separator 0, and the root
// itself gives a path without elements.
zu::vor::WendoURL NodeObserverNode::getPath() const {
    std::vector<ObserverNodeRef> chain = FromRoot(this);
    zu::vor::WendoURL path;
    path.setKind(zu::vor::WendoURL::k_MachineURL);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        path.appendElement(
            zu::vor::WendoURL::Element(path.getElementCount() == 0 ? 0 : k_Backslash, chain[i]->getName()));
    }
    return path;
}

NodeHandle NodeObserverNode::getNode() const {
    std::vector<ObserverNodeRef> chain = FromRoot(this);
    // A handle on the node the walk is at: a new node whose body keeps nothing alive would
    // otherwise go with its own setBody.
    NodeHandle at(subsystem->getRootNode());
    // Existing nodes are followed and only the missing tail is made. If A exists but B and C below
    // it do not, B gets its body from A's body and C from the body B has just received, so setBody
    // must come before the next step.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const NodeObserverNode& element = *chain[i];
        Node* child = at->findChild(element.getName());
        if (child != nullptr) {
            at = child;
            continue;
        }
        NodeHandle made(new Node(element.getName(), subsystem, at.get()));
        made->setBody(at->getBody()->newChild(made.get(), element.getSeparator()), 0);
        at = made;
    }
    return at;
}

// The caller must hold a count on this node, because a receiver may end the last registration and
// the set is read again after each call.
template <typename Event, typename... Args>
void NodeObserverNode::notifyObservers(Event event, const Args&... args) {
    if (observers.empty()) {
        return;
    }
    // A single registration needs no snapshot: the set is not read after the call, so the receiver
    // may end even the registration being served.
    if (observers.size() == 1) {
        ((*observers.begin())->getReceiver()->*event)(args...);
        return;
    }
    std::vector<std::pair<NodeObserverImpl*, std::uint64_t>> snapshot;
    snapshot.reserve(observers.size());
    for (NodeObserverImpl* observer : observers) {
        snapshot.emplace_back(observer, observer->getSerial());
    }
    // The pointers in the snapshot may dangle, so each is looked up in the set before it is
    // dereferenced. Say registrations with serials 5 and 6 are taken, and the first receiver ends
    // 6 and makes 7 at the same address: the lookup succeeds, but 7 differs from 6 and the new one
    // is skipped.
    for (const std::pair<NodeObserverImpl*, std::uint64_t>& taken : snapshot) {
        // Only a registration still here, and the same one: a new one may sit at the address
        // of one that ended.
        if (observers.count(taken.first) != 0 && taken.first->getSerial() == taken.second) {
            (taken.first->getReceiver()->*event)(args...);
        }
    }
}

// Serves the node before its children, depth first. With a path ending in A, the registrations of
// A get that path and those of its child B get it with B appended.
void NodeObserverNode::notifyChildren(PathEvent event, const zu::vor::WendoURL& path) {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(event, path);
    ChildMap::const_iterator it = children.begin();
    while (it != children.end()) {
        // The counted child stays in the map while its subtree is served.
        ObserverNodeRef child = CountObserverNode(it->second);
        zu::vor::WendoURL childPath(path);
        childPath.appendElement(
            zu::vor::WendoURL::Element(childPath.getElementCount() == 0 ? 0 : k_Backslash, child->getName()));
        child->notifyChildren(event, childPath);
        // A receiver may have erased the entry the iterator stood on, so the next child is found
        // by name. This happens before the child's count is given up at the end of the pass; if
        // that prunes the child, only an entry already passed leaves the map.
        it = children.upper_bound(child->getName());
    }
}

void NodeObserverNode::notifyRenaming(const zu::vor::WendoURL& newPath) {
    notifyChildren(&NodeObserverRx::notifyRenaming, newPath);
}

void NodeObserverNode::notifyRenamed(const zu::vor::WendoURL& oldPath) {
    notifyChildren(&NodeObserverRx::notifyRenamed, oldPath);
}

void NodeObserverNode::notifyMoving(const zu::vor::WendoURL& newPath) {
    notifyChildren(&NodeObserverRx::notifyMoving, newPath);
}

void NodeObserverNode::notifyMoved(const zu::vor::WendoURL& oldPath) {
    notifyChildren(&NodeObserverRx::notifyMoved, oldPath);
}

// Walks the subtree as notifyChildren does, with the same holds and lookup by name, but has no
// path to extend.
void NodeObserverNode::notifyACLChanged() {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyACLChanged);
    ChildMap::const_iterator it = children.begin();
    while (it != children.end()) {
        ObserverNodeRef child = CountObserverNode(it->second);
        child->notifyACLChanged();
        it = children.upper_bound(child->getName());
    }
}

// Unlike the rename and move events, this does not descend: whoever removes a subtree has to
// notify each observed node in it separately.
void NodeObserverNode::notifyRemoving() {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyRemoving);
}

void NodeObserverNode::notifyRemoved() {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyRemoved);
}

void NodeObserverNode::notifyCreated() {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyCreated);
}

void NodeObserverNode::notifyTrueConnectionCreating(const NodeObserverRx* connector) {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyTrueConnectionCreating, connector);
}

void NodeObserverNode::notifyTrueConnectionRemoved(const NodeObserverRx* connector) {
    ObserverNodeRef self = CountObserverNode(this);
    notifyObservers(&NodeObserverRx::notifyTrueConnectionRemoved, connector);
}

NodeObserverImpl::NodeObserverImpl(NodeObserverNode& on, NodeObserverRx& receiver)
    : node(CountObserverNode(&on)), receiver(&receiver), serial(NextSerial()) {
    enter();
}

NodeObserverImpl::NodeObserverImpl(Subsystem& subsystem, const zu::vor::WendoURL& path,
                                   NodeObserverRx& receiver, const NodeHandle& context)
    : node(subsystem.getObserverNode(path, context)), receiver(&receiver), serial(NextSerial()) {
    enter();
}

NodeObserverImpl::NodeObserverImpl(Subsystem& subsystem, const zu::vor::WendoURL& path,
                                   NodeObserverRx& receiver)
    : receiver(&receiver), serial(NextSerial()) {
    // Without a context there is nothing to resolve a relative path against. Throwing here is
    // harmless to the node's set, since the destructor does not run for an unfinished
    // registration.
    if (!IsAbsolute(path)) {
        throw zu::vor::exception::InvalidArgument2("Bad path", k_SourceFile, __LINE__);
    }
    node = subsystem.getObserverNode(path, NodeHandle());
    enter();
}

// Called last in each constructor, once node, receiver and serial are set, because a delivery can
// use the registration as soon as it is in the set.
void NodeObserverImpl::enter() {
    node->addObserver(this);
}

// Leaves the set while the node is still counted; the node reference goes afterwards with the
// members and may prune the node.
NodeObserverImpl::~NodeObserverImpl() {
    node->removeObserver(this);
}

void NodeObserverImpl::release() noexcept {
    if (decrementReferenceCount() == 0) {
        delete this;
    }
}

NodeObserver::NodeObserver(NodeObserverImpl* registration) noexcept : impl(registration) {
    if (registration != nullptr) {
        registration->addRef();
    }
}

const NodeObserverImpl& NodeObserver::registered() const {
    if (!impl) {
        throw zu::vor::exception::InvalidOperation2("No registration", k_SourceFile, __LINE__);
    }
    return *impl;
}

NodeHandle NodeObserver::getNode() const {
    return registered().getNode()->getNode();
}

zu::vor::WendoURL NodeObserver::getPath() const {
    return registered().getNode()->getPath();
}

NodeObserverNode* NodeObserver::getObserverNode() const noexcept {
    return impl ? impl->getNode() : nullptr;
}

// Without a registration the answer is false even for a null argument.
bool NodeObserver::isObserving(const NodeObserverNode* on) const noexcept {
    return impl && impl->getNode() == on;
}

Subsystem* NodeObserver::getSubsystem() const noexcept {
    return impl ? impl->getNode()->getSubsystem() : nullptr;
}

// Takes a new, uncounted registration that must not be null. After the swap the old one sits in
// held and loses this handle's count on return, when impl already names the new one. Other handles
// on the old registration keep it alive.
void NodeObserver::replace(NodeObserverImpl* fresh) {
    ImplRef held(fresh);
    fresh->addRef();
    impl.swap(held);
    // The old registration ends here, after the new one exists.
}

// If the path is refused, the constructor throws before replace is reached, so the handle still
// has its old registration.
void NodeObserver::newNode(const zu::vor::WendoURL& path) {
    const NodeObserverImpl& old = registered();
    replace(new NodeObserverImpl(*old.getNode()->getSubsystem(), path, *old.getReceiver()));
}

// The new registration counts the given node before the old one lets go, so the node may be one
// that only the old registration kept alive.
void NodeObserver::newNode(NodeObserverNode& on) {
    replace(new NodeObserverImpl(on, *registered().getReceiver()));
}

NodeObserver NewNodeObserver(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver) {
    return NodeObserver(new NodeObserverImpl(subsystem, path, receiver));
}

NodeObserver NewNodeObserver(Subsystem& subsystem, const zu::vor::WendoURL& path, NodeObserverRx& receiver,
                             const NodeHandle& context) {
    return NodeObserver(new NodeObserverImpl(subsystem, path, receiver, context));
}

INodeObserver* NewNodeObserver2(Subsystem& subsystem, const zu::vor::WendoURL& path,
                                NodeObserverRx& receiver) {
    NodeObserverWrapper* wrapper = new NodeObserverWrapper(NewNodeObserver(subsystem, path, receiver));
    // This count belongs to the caller; the wrapper, and the handle inside it, last until it is
    // released.
    wrapper->addRef();
    return wrapper;
}

} // namespace config
} // namespace kestro
} // namespace zu
