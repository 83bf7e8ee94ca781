// The state and the answers of an item body: a named part inside a monad (a tag's value, say)
// that exists as a tree node only while a path to it is in use. Everything about it is asked of
// the nearest monad above its node, with the item's path relative to that monad: its entry, its
// list, and the data item its connection record is made from.
//
// The record keeps the node alive; it goes when it is no longer connected after a disconnection,
// or with the body, disconnected from every peer and its data item released first. The monad is
// still there then, since a subtree goes children first.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/config/EndPointRecord.h"
#include "zu/kestro/config/Node.h"
#include "zu/vor/Vector.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

namespace zu {
namespace kestro {

class BrowseItem;

namespace config {

class Monad;

class ItemMixin {
public:
    explicit ItemMixin(Node* node) noexcept : node(node) {}
    ~ItemMixin();

    ItemMixin(const ItemMixin&) = delete;
    ItemMixin& operator=(const ItemMixin&) = delete;

    // The monad's entry for the item (reset first), its url the path relative to the monad.
    // Nothing (k_StatusNothing, the entry reset) for a node without monad above it.
    std::uint32_t getBrowseItem(BrowseItem& item) const;
    // The monad's list below the item; emptied first.
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const;
    // Made on first demand from the item's entry and the monad's data item of it. An entry
    // status other than done is returned, and no data item answers k_StatusNothing: nothing is
    // stored then, so the next request asks again.
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record);
    // Holding a record.
    bool isNeeded() const noexcept { return connectionInfo != nullptr; }
    // A record no longer connected goes, with its data item.
    void notifyDisconnected();

    Node* getNode() const noexcept { return node; }

private:
    // The nearest monad node above the item, held, and the item's path relative to it; a null
    // handle when there is none.
    NodeHandle findMonad(zu::vor::WendoURL& relativePath) const;
    static Monad& monadOf(const NodeHandle& monadNode);

    EndPointRecord connectionInfo;
    Node* node; // the owner, not counted
};

} // namespace config
} // namespace kestro
} // namespace zu
