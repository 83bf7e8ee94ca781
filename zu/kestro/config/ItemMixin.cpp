/*
 * Answers for an item node by finding the nearest monad above it and asking that monad with the
 * path between the two. Browse requests are forwarded afresh on each call and store nothing.
 * getConnectionInfo builds on the same lookup but keeps its result, so later calls get the same
 * record until notifyDisconnected or the destructor drops it.
 */
#include "zu/kestro/config/ItemMixin.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/Monad.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/sig/ConnectionInfo.h"

namespace zu {
namespace kestro {
namespace config {

ItemMixin::~ItemMixin() {
    DropEndPointRecord(connectionInfo);
}

NodeHandle ItemMixin::findMonad(zu::vor::WendoURL& relativePath) const {
    NodeHandle monadNode = node->findAncestor(&Node::IsMonad);
    // With no monad above, relativePath stays as the caller passed it, so callers must test the
    // handle before they use the path.
    if (monadNode) {
        relativePath = node->getURL(zu::vor::WendoURL::k_RelativePath, monadNode.get());
    }
    return monadNode;
}

Monad& ItemMixin::monadOf(const NodeHandle& monadNode) {
    // The static_cast relies on the node having passed Node::IsMonad, and the handle must not be
    // null.
    return *static_cast<Monad*>(monadNode->getBody());
}

std::uint32_t ItemMixin::getBrowseItem(BrowseItem& item) const {
    item = BrowseItem();
    zu::vor::WendoURL relative;
    NodeHandle monadNode = findMonad(relative);
    if (!monadNode) {
        return NodeBody::k_StatusNothing;
    }
    return monadOf(monadNode).getItemFor(relative, item);
}

std::uint32_t ItemMixin::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    list.clear();
    zu::vor::WendoURL relative;
    NodeHandle monadNode = findMonad(relative);
    if (!monadNode) {
        return NodeBody::k_StatusNothing;
    }
    return monadOf(monadNode).browseFolderFor(relative, list);
}

std::uint32_t ItemMixin::getConnectionInfo(sig::ConnectionInfo*& record) {
    record = nullptr;
    if (connectionInfo) {
        record = connectionInfo.get();
        return NodeBody::k_StatusDone;
    }
    BrowseItem entry;
    std::uint32_t status = getBrowseItem(entry);
    if (status != NodeBody::k_StatusDone) {
        return status;
    }
    // The lookup runs again because getBrowseItem keeps its handle to itself; the path is not
    // needed here, since entry already describes the item.
    zu::vor::WendoURL relative;
    NodeHandle monadNode = findMonad(relative);
    IDataItem* item = monadNode ? monadOf(monadNode).getDataItemFor(entry) : nullptr;
    if (item == nullptr) {
        return NodeBody::k_StatusNothing;
    }
    connectionInfo = NewEndPointRecord(item, entry);
    record = connectionInfo.get();
    return NodeBody::k_StatusDone;
}

void ItemMixin::notifyDisconnected() {
    if (connectionInfo && !connectionInfo->isConnected()) {
        DropEndPointRecord(connectionInfo);
    }
}

} // namespace config
} // namespace kestro
} // namespace zu
