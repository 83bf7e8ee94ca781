#include "zu/kestro/config/NodeBody.h"

#include "zu/kestro/config/BrowseItem.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr zu::vor::WChar k_Backslash = u'\\';

} // namespace

void NodeBody::eviscerateBody(bool) {
    delete this;
}

bool NodeBody::isNeeded() const {
    return true;
}

void NodeBody::notifyDisconnected() {}

zu::vor::WChar NodeBody::getParentSep() const {
    return k_Backslash;
}

NodeBody* NodeBody::newChild(Node*, zu::vor::WChar) const {
    return new NullBody();
}

std::uint32_t NodeBody::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    list.clear();
    return k_StatusDone;
}

void NodeBody::saveChangedState() {}

std::uint32_t NodeBody::getBrowseItem(BrowseItem& item) const {
    item = BrowseItem();
    item.expandable = true;
    item.branch = true;
    item.separator = getParentSep();
    return k_StatusDone;
}

std::uint32_t NodeBody::getConnectionInfo(sig::ConnectionInfo*&) {
    return k_StatusNothing;
}

std::uint32_t NodeBody::getConnectionInfo(sig::ConnectionInfo*&, std::uint32_t) {
    return k_StatusNothing;
}

NodeBody* Root::newChild(Node* child, zu::vor::WChar separator) const {
    return new RemoteNode(child, separator);
}

NodeBody* Computer::newChild(Node* child, zu::vor::WChar separator) const {
    return new RemoteNode(child, separator);
}

std::uint32_t Folder::getBrowseItem(BrowseItem& item) const {
    item = BrowseItem();
    item.kind = BrowseItem::k_KindFolder;
    item.branch = true;
    item.expandable = true;
    item.separator = k_Backslash;
    return k_StatusDone;
}

std::uint32_t NullBody::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    list.clear();
    return k_StatusNothing;
}

std::uint32_t NullBody::getBrowseItem(BrowseItem& item) const {
    item = BrowseItem();
    return k_StatusNothing;
}

std::uint32_t NullBody::getConnectionInfo(sig::ConnectionInfo*& record) {
    record = nullptr;
    return k_StatusNothing;
}

zu::vor::WChar RemoteNode::getParentSep() const {
    return separator != 0 ? separator : k_Backslash;
}

NodeBody* RemoteNode::newChild(Node* child, zu::vor::WChar childSeparator) const {
    return new RemoteNode(child, childSeparator);
}

} // namespace config
} // namespace kestro
} // namespace zu
