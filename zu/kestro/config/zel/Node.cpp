/*
 * Reads and writes the nodes of the tree: their texts, their access-control list and their links,
 * where parent and children are separate properties. Moving or adding a node therefore means
 * writing both sides, as copy does. copy and remove recurse through the dispatcher, so each child
 * is treated by its stored kind, and getPath climbs the parent links.
 */
#include "zu/kestro/config/zel/Node.h"

#include "zu/kestro/config/zel/ObjectLists.h"
#include "zu/kestro/config/zel/Properties.h"
#include "zu/kestro/config/zel/References.h"
#include "zu/kestro/config/zel/Schema.h"
#include "zu/kestro/config/zel/WrapperCalls.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {
const char* const k_SourceFile = "zu/kestro/config/zel/Node";
} // namespace

Node Node::create(Configuration& configuration, const vor::Guid& classId) {
    return Node(Object::create(configuration, classId));
}

vor::WideString Node::getName() const {
    return GetString(getInterface(), property::k_NodeName);
}

void Node::setName(const vor::WideString& name) {
    SetText(getInterface(), property::k_NodeName, name, {k_SourceFile, __LINE__});
}

vor::WideString Node::getText() const {
    return GetString(getInterface(), property::k_NodeText);
}

void Node::setText(const vor::WideString& text) {
    SetText(getInterface(), property::k_NodeText, text, {k_SourceFile, __LINE__});
}

security::ACL Node::getACL() const {
    return GetACL(getInterface(), property::k_NodeACL);
}

void Node::setACL(const security::ACL& acl) {
    SetACL(getInterface(), property::k_NodeACL, acl);
}

Node Node::getParent() const {
    return _GetReference<Node>(getInterface(), property::k_NodeParent);
}

void Node::setParent(const Node& parent) {
    SetReference(getInterface(), property::k_NodeParent, parent, {k_SourceFile, __LINE__});
}

vor::Vector<Node> Node::getChildren() const {
    vor::Vector<Node> children;
    GetReferenceArray(getInterface(), KstNodeID, property::k_NodeChildren, children);
    return children;
}

void Node::setChildren(const vor::Vector<Node>& children) {
    _SetReferenceArray(getInterface(), property::k_NodeChildren, children);
}

vor::WendoURL Node::getPath() const {
    vor::Vector<Node> chain;
    chain.push_back(*this);
    for (;;) {
        try {
            const Node parent = chain[chain.size() - 1].getParent();
            bool walked = false;
            // Each getParent makes a new handle, so nodes are compared by GUID. If A's parent is B
            // and B's parent is A, the chain from A stops at A, B and the path reads B, then A.
            for (const Node& node : chain)
                walked = walked || node.getID() == parent.getID();
            if (walked)
                break;
            chain.push_back(parent);
        } catch (const vor::exception::NotFound&) {
            // The usual end of the walk: the last node in the chain has no parent.
            break;
        }
    }
    vor::WendoURL path;
    path.setKind(vor::WendoURL::k_LocalMachineURL);
    // The chain runs upwards and the path downwards. The test comes before the decrement, so with
    // three nodes i takes 2, 1, 0 and the unsigned index does not wrap inside the body.
    for (std::uint32_t i = chain.size(); i-- > 0;)
        path.appendElement(vor::WendoURL::Element(u'\\', chain[i].getName()));
    return path;
}

void Node::copy(const Node& source, Configuration& target, Node& destination) {
    destination.refreshID();
    destination.setName(source.getName());
    destination.setText(source.getText());
    vor::Vector<Node> copies;
    for (const Node& child : source.getChildren()) {
        Node copied(copyObject(child, target));
        // Node::copy leaves the destination's own parent link alone, so whoever asks for a copy
        // sets it.
        copied.setParent(destination);
        copies.push_back(copied);
    }
    destination.setChildren(copies);
    destination.setACL(source.getACL());
}

void Node::remove() {
    // Deepest first: if this node holds F and F holds M, the order is M, F, this node.
    RemoveEach(getChildren());
    Object::remove();
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
