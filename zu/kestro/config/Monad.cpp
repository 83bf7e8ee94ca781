/*
 * Joins a tree node to the monad its loader makes, and translates in both directions. Requests
 * from the tree go to the monad, or get a neutral answer when there is none; requests from the
 * monad to its host are largely resolved through the node's Subsystem, fetched anew on each call.
 * State travels from the monad through saveState to that Subsystem. The connections map changes
 * through addConnection and dropConnection, the connection record through getConnectionInfo and
 * notifyDisconnected, and the destructor empties both before it releases the monad.
 */
#include "zu/kestro/config/Monad.h"

#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/Connection.h"
#include "zu/kestro/config/EndPointRecord.h"
#include "zu/kestro/config/Item.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/monad/IMonad.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/EventLogger.h"

#include <exception>

namespace zu {
namespace kestro {
namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Monad";
constexpr zu::vor::WChar k_Backslash = u'\\';

// Null attributes stand for an empty set.
VarData AttributesOrEmpty(const VarData& attributes) {
    return attributes.getTypeCode() == VarData::k_Null ? VarData::makeDictionary() : attributes;
}

} // namespace

zu::vor::Interface* MonadHostFace::getInterface(InterfaceID) {
    return nullptr;
}

Monad::Monad(Node* node, MonadLoader& loader, const WideString& className, const VarData& attributes,
             const VarData& state, bool classMonad, bool temporary)
    : node(node), monad(nullptr), className(className), temporary(temporary) {
    // The class receives this body as its host while the monad field is still null, so a host call
    // made during creation meets a body without monad. If newMonad throws, ~Monad does not run and
    // there is nothing to release.
    monad = loader.newMonad(className, this, AttributesOrEmpty(attributes), state, classMonad);
}

Monad::~Monad() {
    // The configured connections go first, in id order, each id forgotten after its connection.
    while (!connections.empty()) {
        dropConnection(connections.begin());
    }
    DropEndPointRecord(connectionInfo);
    if (monad != nullptr) {
        // The release goes through ReportingFailures because an exception that leaves a destructor
        // ends the process.
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { monad->release(); });
    }
}

// Deletes this body on every way out, so it must have been made with new and the caller must not
// touch it afterwards. The state is read and saved first, while monad and node are still usable.
// An exception outside std::exception is not caught here and passes to the caller.
void Monad::eviscerateBody(bool saveFinalState) {
    // The body goes however the saving ends.
    std::unique_ptr<Monad> self(this);
    if (!saveFinalState || !savesState()) {
        return;
    }
    try {
        VarData state;
        if (monad->getState(state)) {
            saveState(state);
        }
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, __LINE__);
        // The event needs a subsystem to carry it; in a tree without one, the report above is the
        // whole trace of the failure.
        Subsystem* subsystem = node->getSubsystem();
        if (subsystem != nullptr) {
            WideString text = node->getURL(WendoURL::k_MachineURL).toString();
            text.append(WideString(u": Failed to save State: "));
            text.append(WideString(e.what()));
            subsystem->reportSystemEvent(zu::vor::osdep::EventLogger::Error, text);
        }
    }
}

bool Monad::isNeeded() const {
    return !temporary || connectionInfo != nullptr;
}

void Monad::notifyDisconnected() {
    if (connectionInfo && !connectionInfo->isConnected()) {
        DropEndPointRecord(connectionInfo);
    }
}

zu::vor::WChar Monad::getParentSep() const {
    return k_Backslash;
}

NodeBody* Monad::newChild(Node* child, zu::vor::WChar) const {
    return new Item(child);
}

std::uint32_t Monad::getChildItems(zu::vor::Vector<BrowseItem>& list) const {
    // The empty path stands for the monad itself, as in getBrowseItem.
    return browseFolderFor(WendoURL(), list);
}

void Monad::saveChangedState() {
    // The process's saving walks every monad below it, also those of a type that keeps no state.
    if (!savesState()) {
        return;
    }
    VarData state;
    // Asks for changed state, where eviscerateBody asks for the full state; a false answer saves
    // nothing.
    if (monad->getChangedState(state)) {
        saveState(state);
    }
}

std::uint32_t Monad::getBrowseItem(BrowseItem& item) const {
    std::uint32_t status = monad != nullptr ? monad->getItem(WendoURL(), item) : k_StatusDone;
    // Set after the monad has answered, so it replaces any separator the monad wrote, whatever the
    // status. Without a monad it is the one field of the caller's item that changes.
    item.separator = k_Backslash;
    return status;
}

std::uint32_t Monad::getConnectionInfo(sig::ConnectionInfo*& record) {
    record = nullptr;
    if (connectionInfo) {
        record = connectionInfo.get();
        return k_StatusDone;
    }
    BrowseItem entry;
    std::uint32_t status = getBrowseItem(entry);
    if (status != k_StatusDone) {
        return status;
    }
    IDataItem* item = nullptr;
    // Either access bit is enough: an entry with just k_AccessSource gets its data item, an entry
    // with neither bit gets a record around a null item. Unlike ItemMixin, a missing data item
    // does not stop the record from being made and kept.
    if ((entry.access & (BrowseItem::k_AccessSink | BrowseItem::k_AccessSource)) != 0) {
        item = getDataItemFor(entry);
    }
    connectionInfo = NewEndPointRecord(item, entry);
    record = connectionInfo.get();
    return k_StatusDone;
}

bool Monad::modify(const WideString& newClassName, const VarData& attributes) {
    // A body of class "Tag" accepts an edit for "TAG" and keeps its first spelling; "Tag2" returns
    // false before the monad sees the attributes.
    if (!newClassName.equalsNoCase(className)) {
        return false;
    }
    const VarData edited = AttributesOrEmpty(attributes);
    return monad != nullptr && monad->attemptLiveEdit(edited);
}

message::IQueueFactory* Monad::getQueueFactory() const {
    Subsystem* subsystem = node->getSubsystem();
    return subsystem != nullptr ? subsystem->getQueueFactory() : nullptr;
}

std::uint32_t Monad::getQueueID() const {
    Subsystem* subsystem = node->getSubsystem();
    return subsystem != nullptr ? subsystem->getQueueID() : 0;
}

timer::TimerQ& Monad::getTimerQueue() const {
    Subsystem* subsystem = node->getSubsystem();
    timer::TimerQ* queue = subsystem != nullptr ? subsystem->getTimerQueue() : nullptr;
    if (queue == nullptr) {
        // The result is a reference, so a missing queue cannot be answered with null as the
        // neighbouring getters do.
        throw zu::vor::exception::InvalidOperation2("Timer queue", k_SourceFile, __LINE__);
    }
    return *queue;
}

IPortFactory* Monad::getPortFactoryInterface() const {
    Subsystem* subsystem = node->getSubsystem();
    return subsystem != nullptr ? subsystem->getPortFactoryInterface() : nullptr;
}

ILoggerConnect* Monad::getILoggerConnect() {
    Process* process = processAbove();
    Subsystem* subsystem = node->getSubsystem();
    // Both are needed: the process supplies the data logger id, the subsystem finds the connection
    // for it.
    return process != nullptr && subsystem != nullptr
               ? subsystem->getILoggerConnect(process->getDataLoggerId())
               : nullptr;
}

plugin::ISecurity* Monad::getISecurity() {
    // The conversion from Subsystem pointer to interface pointer keeps null as null, so no test is
    // needed.
    return node->getSubsystem();
}

zu::vor::Interface* Monad::getAlarmSystemInterface() {
    Subsystem* subsystem = node->getSubsystem();
    return subsystem != nullptr ? subsystem->getAlarmSystemInterface() : nullptr;
}

IProjectInfo* Monad::getIProjectInfo() {
    return nullptr;
}

IProcessInfo* Monad::getIProcessInfo() {
    return processAbove();
}

IConnect* Monad::getIConnect() {
    return node->getSubsystem();
}

zu::vor::WendoURL Monad::getURL() {
    return node->getURL(WendoURL::k_MachineURL);
}

zu::vor::AbsTime Monad::now() {
    return timer::now();
}

void Monad::notifyItemChange(const WendoURL&) {}

std::uint32_t Monad::addConnection(const WendoURL& sourcePath, const WendoURL& sinkPath) {
    Subsystem* subsystem = node->getSubsystem();
    if (subsystem == nullptr) {
        throw zu::vor::exception::InvalidOperation2("Configuration subsystem", k_SourceFile, __LINE__);
    }
    // The id is taken before the connection exists, so the failure path has to give it back. By
    // the time the handler runs, unwinding has already destroyed a partly stored connection, which
    // matches the order in dropConnection.
    const std::uint32_t id = subsystem->registerConnection(this);
    try {
        std::unique_ptr<Connection> made(new Connection(*subsystem, sourcePath, sinkPath, *this));
        connections.emplace(id, std::move(made));
    } catch (...) {
        subsystem->unregisterConnection(id);
        throw;
    }
    return id;
}

void Monad::removeConnection(std::uint32_t id) {
    std::map<std::uint32_t, std::unique_ptr<Connection>>::iterator entry = connections.find(id);
    if (entry == connections.end()) {
        throw zu::vor::exception::NotFound(k_SourceFile, __LINE__);
    }
    dropConnection(entry);
}

void Monad::removeConnection(const WendoURL& sourcePath, const WendoURL& sinkPath) {
    // Duplicates are allowed and go one per call: with equal paths under ids 4 and 9, the first
    // call drops 4, the second 9, and a third throws NotFound.
    for (std::map<std::uint32_t, std::unique_ptr<Connection>>::iterator entry = connections.begin();
         entry != connections.end(); ++entry) {
        if (entry->second->getSourcePath() == sourcePath && entry->second->getSinkPath() == sinkPath) {
            dropConnection(entry);
            // Leaves at once, because dropConnection has erased the entry and the iterator can no
            // longer be advanced.
            return;
        }
    }
    throw zu::vor::exception::NotFound(k_SourceFile, __LINE__);
}

void Monad::dropConnection(std::map<std::uint32_t, std::unique_ptr<Connection>>::iterator entry) noexcept {
    // Out of the map before it goes: what its disconnection sets off may ask for this monad's
    // connections again.
    const std::uint32_t id = entry->first;
    // The id and the pointer are both taken out first, since erase invalidates entry.
    std::unique_ptr<Connection> gone = std::move(entry->second);
    connections.erase(entry);
    // The connection is destroyed while its id is still registered; the subsystem forgets the id
    // after that.
    gone.reset();
    Subsystem* subsystem = node->getSubsystem();
    if (subsystem != nullptr) {
        subsystem->unregisterConnection(id);
    }
}

NodeHandle Monad::getNode() const {
    return NodeHandle(node);
}

NodeHandle Monad::getParentNode() const {
    return NodeHandle(node->getParent());
}

std::uint32_t Monad::getItemFor(const WendoURL& relativePath, BrowseItem& item) const {
    item = BrowseItem();
    std::uint32_t status = monad != nullptr ? monad->getItem(relativePath, item) : k_StatusDone;
    // Written after the monad's answer, so the path asked for replaces any url the monad set, even
    // when the status is not done.
    item.url = relativePath;
    return status;
}

std::uint32_t Monad::browseFolderFor(const WendoURL& relativePath, zu::vor::Vector<BrowseItem>& list) const {
    list.clear();
    return monad != nullptr ? monad->browseFolder(relativePath, list) : k_StatusDone;
}

IDataItem* Monad::getDataItemFor(const BrowseItem& item) const {
    return monad != nullptr ? monad->getDataItem(item) : nullptr;
}

zu::vor::Interface* Monad::getRegisteredInterface(std::uint32_t id) {
    Subsystem* subsystem = node->getSubsystem();
    return subsystem != nullptr ? subsystem->getHostInterface(id) : nullptr;
}

bool Monad::savesState() const {
    return monad != nullptr &&
           ConfigTypeInfo::hasCapability(k_ConfigCapabilitySavesState, node->getConfigType());
}

Process* Monad::processAbove() const {
    NodeHandle process = node->findAncestor(&Node::IsProcess);
    // The handle is let go on return, so the pointer is good only while the process node lives. A
    // body that is not a Process gives null through the dynamic_cast.
    return process ? dynamic_cast<Process*>(process->getBody()) : nullptr;
}

void Monad::saveState(const VarData& state) {
    Subsystem* subsystem = node->getSubsystem();
    if (subsystem != nullptr) {
        subsystem->saveState(node->getObjectId(), state, node->getConfigType());
    }
}

} // namespace config
} // namespace kestro
} // namespace zu
