/*
 * Supplies the default answers of a tree node's body and the small body kinds that depart from
 * them. Path resolution calls newChild on the body above a new node: root, computer and remote
 * bodies hand out a RemoteNode, the others a placeholder. A RemoteNode turns its node's path into
 * a plug-in data item on the first successful getConnectionInfo, keeps the resulting record, and
 * from then on lets that record decide in isNeeded whether the node stays.
 */
#include "zu/kestro/config/NodeBody.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/EndPointRecord.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/plugin/FakeProcessName.h"
#include "zu/kestro/plugin/GetPlugInID.h"
#include "zu/kestro/plugin/IRealTimeClientPlugIn.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/vor/WendoURL.h"

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr zu::vor::WChar k_Backslash = u'\\';

} // namespace

// Works only for a body made with new, and nothing may touch the body after the call. The virtual
// destructor runs the derived cleanup, which for a RemoteNode drops its record.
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

// The placeholder is not needed by itself, so the new node lasts only while something else holds
// it.
NodeBody* NodeBody::newChild(Node*, zu::vor::WChar) const {
    return new NullBody();
}

std::uint32_t NodeBody::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    list.clear();
    return k_StatusDone;
}

void NodeBody::saveChangedState() {}

// The separator comes through the virtual getParentSep, so a RemoteNode made with '/' reports '/'
// here without overriding this method.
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

// Unlike the default, this clears the argument. The form taking a plug-in id is not overridden and
// leaves the argument as it was.
std::uint32_t NullBody::getConnectionInfo(sig::ConnectionInfo*& record) {
    record = nullptr;
    return k_StatusNothing;
}

RemoteNode::RemoteNode(Node* node, zu::vor::WChar separator) noexcept : node(node), separator(separator) {}

// Defined here because the header only forward-declares ConnectionInfo, and the unique_ptr needs
// the complete type to delete it.
RemoteNode::~RemoteNode() {
    DropEndPointRecord(connectionInfo);
}

// A record that exists but has no connection does not count, so merely asking for one does not
// keep the node.
bool RemoteNode::isNeeded() const {
    return connectionInfo && connectionInfo->isConnected();
}

zu::vor::WChar RemoteNode::getParentSep() const {
    return separator != 0 ? separator : k_Backslash;
}

NodeBody* RemoteNode::newChild(Node* child, zu::vor::WChar childSeparator) const {
    return new RemoteNode(child, childSeparator);
}

std::uint32_t RemoteNode::getConnectionInfo(sig::ConnectionInfo*& record) {
    return getConnectionInfo(record, plugin::k_defaultRTClientPlugin);
}

std::uint32_t RemoteNode::getConnectionInfo(sig::ConnectionInfo*& record, std::uint32_t clientPlugInId) {
    // A kept record answers whatever plug-in id is passed; the id matters only until the first
    // success.
    if (connectionInfo) {
        record = connectionInfo.get();
        return k_StatusDone;
    }
    Subsystem* subsystem = node->getSubsystem();
    plugin::IRealTimeClientPlugIn* client =
        subsystem != nullptr ? subsystem->getClientPlugIn(clientPlugInId) : nullptr;
    if (client == nullptr) {
        record = nullptr;
        return k_StatusNothing;
    }
    zu::vor::WendoURL path = node->getURL(zu::vor::WendoURL::k_MachineURL);
    const zu::vor::WideString text = path.toString();
    zu::vor::WideString process;
    // The process name is compared without regard to case, and on a match the plug-in is asked for
    // the rest of the path alone.
    zu::vor::wurlparse::extractProcess(text.c_str(), process);
    if (process.equalsNoCase(plugin::k_FakeProcessName)) {
        zu::vor::WideString behind;
        zu::vor::wurlparse::extractPath(text.c_str(), behind);
        path = zu::vor::WendoURL(behind);
    }
    StreamDataType type = k_StreamNone;
    std::uint32_t flags = 0;
    IDataItem* item = client->getDataItem(path, type, flags);
    if (item == nullptr) {
        record = nullptr;
        return k_StatusNothing;
    }
    // The item is the record's from here: it is released when the record goes.
    connectionInfo = NewEndPointRecord(item, type, flags);
    record = connectionInfo.get();
    return k_StatusDone;
}

} // namespace config
} // namespace kestro
} // namespace zu
