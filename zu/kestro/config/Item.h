// The body of an item node below a monad (see ItemMixin.h): its separator is the dot, and a
// path resolved below it is another item, so "M.a.b" is a chain of items, each asking the monad
// with its whole path relative to it.
#pragma once

#include "zu/kestro/config/ItemMixin.h"
#include "zu/kestro/config/NodeBody.h"

namespace zu {
namespace kestro {
namespace config {

class Item : public NodeBody, public ItemMixin {
public:
    explicit Item(Node* node) noexcept : ItemMixin(node) {}

    bool isNeeded() const override { return ItemMixin::isNeeded(); }
    void notifyDisconnected() override { ItemMixin::notifyDisconnected(); }
    // '.'.
    zu::vor::WChar getParentSep() const override;
    // An Item, whatever the separator.
    NodeBody* newChild(Node* child, zu::vor::WChar separator) const override;
    std::uint32_t getChildItems(zu::vor::Vector<BrowseItem>& list) const override {
        return ItemMixin::getChildItems(list);
    }
    std::uint32_t getBrowseItem(BrowseItem& item) const override { return ItemMixin::getBrowseItem(item); }
    using NodeBody::getConnectionInfo;
    std::uint32_t getConnectionInfo(sig::ConnectionInfo*& record) override {
        return ItemMixin::getConnectionInfo(record);
    }
};

} // namespace config
} // namespace kestro
} // namespace zu
