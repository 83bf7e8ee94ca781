// The subsystem's reading of the tree for its clients: browse entries and lists, a node's own
// access-control list and its replacement, and the effective list of a path.
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/security/ACL.h"
#include "zu/vor/osdep/OSException.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/SubsystemBrowsing";

// A node that exists; NonexistentException2 "Node" for a null handle, a placeholder or a
// remote node.
Node& ExistingNode(const NodeHandle& node, std::uint32_t line) {
    if (!node.exists()) {
        throw zu::vor::exception::NonexistentException2("Node", k_SourceFile, line);
    }
    return *node;
}

} // namespace

zu::security::ACL Subsystem::getEffectiveACL(const WendoURL& path) {
    zu::security::ACL effective(false, true);
    // Deepest first, up to the first element: the root's own list never counts.
    WendoURL remaining(path);
    while (remaining.getElementCount() != 0) {
        NodeHandle node = getNode(remaining, NodeHandle());
        if (node) {
            effective.merge(node->getACL());
        }
        remaining.removeLast();
    }
    return effective;
}

std::uint32_t Subsystem::browseFolder(const WendoURL& url, zu::vor::Vector<BrowseItem>& items) {
    NodeHandle node = getNode(url, NodeHandle());
    if (!node) {
        return NodeBody::k_StatusNothing;
    }
    return node->getChildItems(items);
}

std::uint32_t Subsystem::getItem(const WendoURL& url, BrowseItem& item) {
    NodeHandle node = getNode(url, NodeHandle());
    if (!node) {
        return NodeBody::k_StatusNothing;
    }
    return node->getBrowseItem(item);
}

BrowseItem Subsystem::getRootItem() {
    BrowseItem item;
    getRootNode()->getBody()->getBrowseItem(item);
    return item;
}

void Subsystem::setACL(const WendoURL& path, const zu::security::ACL& acl, std::uint32_t configType) {
    ExistingNode(getNode(path, NodeHandle()), __LINE__).setACL(acl, configType);
}

void Subsystem::setACL(std::uint32_t id, const zu::security::ACL& acl, std::uint32_t configType) {
    ExistingNode(getObjectIndex().findNode(id), __LINE__).setACL(acl, configType);
}

// The node exists, so its body keeps it, and the list, after the handle is gone.
const zu::security::ACL& Subsystem::getACL(const WendoURL& path) {
    return ExistingNode(getNode(path, NodeHandle()), __LINE__).getACL();
}

const zu::security::ACL& Subsystem::getACL(std::uint32_t id) {
    return ExistingNode(getObjectIndex().findNode(id), __LINE__).getACL();
}

} // namespace config
} // namespace kestro
} // namespace zu
