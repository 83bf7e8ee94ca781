// A node of the configuration tree below a process, as the store holds it: its name, a further
// text, its access-control list, its parent and its children. Folders, monads and processes are
// nodes too. Engine thread.
#pragma once

#include "zu/kestro/config/zel/Object.h"
#include "zu/security/ACL.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Node : public Object {
public:
    explicit Node(IzelObject* object) : Object(object) {}
    // The kind is not examined.
    explicit Node(const Object& object) : Object(object) {}

    static Node create(Configuration& configuration, const vor::Guid& classId);

    vor::WideString getName() const;
    void setName(const vor::WideString& name);
    vor::WideString getText() const;
    void setText(const vor::WideString& text);
    security::ACL getACL() const;
    void setACL(const security::ACL& acl);
    // NotFound when the node has no parent.
    Node getParent() const;
    void setParent(const Node& parent);
    // In the store's order.
    vor::Vector<Node> getChildren() const;
    void setChildren(const vor::Vector<Node>& children);

    // "\\.\" and the names from the topmost ancestor down to this node. Another client can write
    // a parent chain that comes back to a node already walked; the walk ends there.
    vor::WendoURL getPath() const;

    // The name, the further text, copies of the children (each made the destination's child)
    // and the access-control list.
    static void copy(const Node& source, Configuration& target, Node& destination);
    // The children, then the node.
    void remove();
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
