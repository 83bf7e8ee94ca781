/*
 * Copies the store's tree into the engine's configuration and then applies the store's change
 * notices to it. Each object loaded has a Guid in the store and a number in the engine; two
 * indexes translate between them, and number 0 means not loaded, which decides whether a notice
 * loads, changes or skips an object. Loading goes from the top down, and a node is entered in the
 * indexes before its children, since they look up their parent there. notifyBeginObservation and
 * notifyEndObservation open and close a batch of engine updates. Loads run inside step(), which
 * keeps one object's failure from stopping its siblings.
 */
#include "zu/kestro/plugin/zel/StorageObserver.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/IConfiguration.h"
#include "zu/kestro/config/zel/Connection.h"
#include "zu/kestro/config/zel/Folder.h"
#include "zu/kestro/config/zel/Kestro.h"
#include "zu/kestro/config/zel/Monad.h"
#include "zu/kestro/config/zel/Node.h"
#include "zu/kestro/config/zel/Process.h"
#include "zu/kestro/config/zel/Project.h"
#include "zu/kestro/plugin/GetPlugInID.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutput.h"
#include "zu/vor/osdep/EventLogger.h"

#include <exception>
#include <set>
#include <vector>

namespace zu {
namespace kestro {
namespace plugin {
namespace zel {

const char* const k_ZELFailureMsg = "Object in ZEL is either not valid, or the ZEL service has stopped "
                                    "responding. Please verify ZEL is installed and running.";

namespace {

namespace store = config::zel;
using vor::WideString;
using vor::osdep::EventLogger;

const char* const k_SourceFile = "zu/kestro/plugin/zel/StorageObserver";

// The process values that modifyProcess passes: the databases, the duration, the settings, the
// plug-in, the save period and the two logging flags.
bool ChangesProcessValues(const store::AttributeSet& attributes) {
    // The numbers 6 to 15, 18 and 19 count. A set of 5 and 16 gives false, so a mere rename (5,
    // handled by applyNodeChanges) does not pass the process values again; a set of 5 and 12 gives
    // true.
    for (const store::Attribute a : attributes)
        if ((a >= 6 && a <= 15) || a == 18 || a == 19)
            return true;
    return false;
}

// The process's values in the order of its definition.
struct ProcessValues {
    bool logging;
    config::DatabaseParams loggingDatabase;
    bool eventLogging;
    config::DatabaseParams eventDatabase;
    vor::RelTime duration;
    std::uint32_t plugInId;
    std::uint32_t saveMinutes;
    VarData settings;
};

// Reads from the store one value at a time, so it can throw halfway; callers therefore finish it
// before they change anything in the engine.
ProcessValues ReadProcessValues(const store::Process& process, bool withSettings) {
    ProcessValues v;
    v.logging = process.getLogging();
    v.loggingDatabase = process.getLoggingDatabase();
    v.eventLogging = process.getEventLogging();
    v.eventDatabase = process.getEventDatabase();
    v.duration = vor::RelTime(process.getPeriod());
    v.plugInId = GetPlugInID(process.getPlugInName());
    v.saveMinutes = process.getSaveMinutes();
    // Only newProcess2 and modifyProcess2 take the settings. Without that interface they are not
    // read, and v.settings stays as default-constructed.
    if (withSettings)
        v.settings = process.getSettings();
    return v;
}

} // namespace

// The host, its configuration and its queue factory are required, and each is checked before its
// first use. The store's observer is made last, because it is given *this and may rely on the
// members set above.
StorageObserver::StorageObserver(IPlugInRx2* host, ISecurity2* security, store::Configuration& configuration)
    : m_host(host), m_security(security), m_configuration(nullptr), m_configuration2(nullptr),
      m_reported(false) {
    if (host == nullptr)
        throw vor::exception::InvalidArgument2("no host", k_SourceFile, __LINE__);
    m_configuration = host->getIConfiguration();
    if (m_configuration == nullptr)
        throw vor::exception::InvalidArgument2("no configuration interface", k_SourceFile, __LINE__);
    // Optional: when the configuration does not offer the second interface the pointer stays null,
    // and processes are made and modified through the older calls, without settings.
    if (auto* numbered = dynamic_cast<IGetInterface*>(m_configuration))
        m_configuration2 =
            dynamic_cast<config::IConfiguration2*>(numbered->getInterface(k_IConfiguration2ID));
    message::IQueueFactory* queueFactory = host->getIQueueFactory();
    if (queueFactory == nullptr)
        throw vor::exception::InvalidArgument2("no queue factory", k_SourceFile, __LINE__);
    store::newObserver(m_observer, *this, *queueFactory, host->getKestroQueueID(), configuration);
}

// The members go in reverse order: the indexes first, then the observer.
StorageObserver::~StorageObserver() = default;

vor::Guid StorageObserver::findGuid(std::uint32_t id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? vor::Guid() : found->second;
}

// Callers rely on 0 as the answer for an object that is not loaded, so the engine's own ids must
// never be 0.
std::uint32_t StorageObserver::findId(const vor::Guid& guid) const {
    const auto found = m_byGuid.find(guid);
    return found == m_byGuid.end() ? 0 : found->second;
}

// Gives 0 in two cases: the node has no parent, or its parent exists in the store but is not
// loaded. Callers treat both alike, as having no place in the engine's tree.
std::uint32_t StorageObserver::findParentId(const store::Node& node) const {
    try {
        return findId(node.getParent().getID());
    } catch (const vor::exception::NotFound&) {
        // An empty parent reference names no loaded node.
        return 0;
    }
}

// Keeps both indexes in step. emplace leaves an existing entry alone, so a Guid that gets a new id
// must go through forget() first; otherwise findId would go on returning the old id.
void StorageObserver::enter(const vor::Guid& guid, std::uint32_t id) {
    m_byGuid.emplace(guid, id);
    m_byId.emplace(id, guid);
}

void StorageObserver::forget(const vor::Guid& guid) {
    const auto found = m_byGuid.find(guid);
    if (found == m_byGuid.end())
        return;
    // The id is taken from the found entry, so the reverse index is cleared first; erasing from
    // m_byGuid first would leave the iterator invalid.
    m_byId.erase(found->second);
    m_byGuid.erase(found);
}

// Used while composing error messages, so a failure to read the path is reported and answered with
// empty text, not thrown; otherwise it would escape from the handler in step().
WideString StorageObserver::pathText(const store::Object& object) const {
    try {
        const vor::WendoURL path = store::Node(object).getPath();
        if (path.getElementCount() != 0)
            return path.getText();
    } catch (const std::exception& e) {
        vor::ReportUnexpectedException(&e, k_SourceFile, k_PathLine);
    }
    return WideString();
}

// With the path P and the text "Invalid Object" the result is "P: Invalid Object"; without a path
// it is the text alone.
WideString StorageObserver::prefixed(const store::Object& object, const char16_t* text) const {
    WideString message = pathText(object);
    if (!message.empty())
        message += u": ";
    message += text;
    return message;
}

void StorageObserver::reportError(const WideString& text) {
    m_host->reportSystemEvent(EventLogger::Error, text);
}

// Runs one object's work and ends its failures here. An object that has vanished from the store is
// passed over silently; another std::exception is reported under the given line and sent to the
// host as path, text and reason. As nested loads have a step of their own, a failing child is
// reported with its own path and the parent's loop goes on.
template <typename F>
void StorageObserver::step(const store::Object& object, std::uint32_t line, const char* text, F&& work) {
    try {
        work();
    } catch (const vor::exception::NotFound&) {
        // Removed meanwhile, or a reference that holds nothing.
    } catch (const vor::exception::NonexistentException&) {
    } catch (const std::exception& e) {
        vor::ReportUnexpectedException(&e, k_SourceFile, line);
        WideString message = prefixed(object, u"");
        message.append(WideString(text));
        message.append(WideString(e.what()));
        reportError(message);
    }
}

void StorageObserver::loadInitialConfig(const store::Kestro& kestro) {
    // Comes before the first read: a change made while the tree is being read could otherwise go
    // unnoticed.
    m_observer->startObservation();
    try {
        // Only the first active project is loaded, and before the processes, so its class
        // configurations and ACL are in place when their monads are made.
        for (const store::Project& project : kestro.getProjects()) {
            if (project.isActive()) {
                loadProject(project);
                break;
            }
        }
        // Each process looks at its own deployed flag, so that one failing read costs only it.
        for (const store::Process& process : kestro.getProcesses())
            loadProcess(process);
    } catch (const std::exception& e) {
        vor::ReportUnexpectedException(&e, k_SourceFile, k_InitialLine);
        WideString message(u"Failed to load initial configuration: ");
        message.append(WideString(e.what()));
        reportError(message);
    }
}

void StorageObserver::loadProject(const store::Project& project) {
    step(project, k_ProjectLine, "Failed to load project: ", [&] {
        if (!project.isActive())
            return;
        // Collects the values by class name, so that the engine gets them in a single call
        // together with the project's ACL.
        VarData configurations = VarData::makeDictionary();
        for (const store::ClassConfiguration& c : project.getClassConfigurations())
            configurations[VarData(c.getClassName())] = c.getValue();
        m_configuration->loadSystemProcess(configurations, project.getACL(), k_ZELConfigType);
    });
}

// Chooses the loader by the object's actual kind. A plain node is none of the loadable kinds and
// is reported as invalid, and kinds not listed are ignored.
void StorageObserver::loadNode(const store::Object& object) {
    switch (object.getType()) {
    case store::Object::k_Error:
        vor::osdep::OutputReleaseAssertion("false", "zel::Object::Type == k_error", k_SourceFile,
                                           k_UnknownKindLine);
        break;
    case store::Object::k_Node:
        reportError(prefixed(object, u"Invalid Object"));
        break;
    case store::Object::k_Process:
        loadProcess(store::Process(object));
        break;
    case store::Object::k_Connection:
        loadConnection(store::Connection(object));
        break;
    case store::Object::k_Monad:
        loadMonad(store::Monad(object));
        break;
    case store::Object::k_Folder:
        loadFolder(store::Folder(object));
        break;
    case store::Object::k_StoreError:
        reportStoreFailure();
        break;
    default:
        break;
    }
}

// Reports the store's failure once per batch: if 50 objects of a batch come back as k_StoreError
// the host gets one event. notifyEndObservation lowers the flag again.
void StorageObserver::reportStoreFailure() {
    if (m_reported)
        return;
    m_reported = true;
    reportError(WideString(k_ZELFailureMsg));
}

void StorageObserver::loadProcess(const store::Process& process) {
    step(process, k_ProcessLine, "Failed to load Process: ", [&] {
        if (!process.isDeployed())
            return;
        // The ACL, the name and the values are read before the process is made, so a read that
        // throws leaves no half-made process in the engine.
        const security::ACL acl = process.getACL();
        const WideString name = process.getName();
        const ProcessValues v = ReadProcessValues(process, m_configuration2 != nullptr);
        const std::uint32_t id =
            m_configuration2 != nullptr
                ? m_configuration2->newProcess2(name, v.logging, v.loggingDatabase, v.eventLogging,
                                                v.eventDatabase, v.duration, v.plugInId, v.saveMinutes,
                                                v.settings, k_ZELConfigType)
                : m_configuration->newProcess(name, v.logging, v.loggingDatabase, v.eventLogging,
                                              v.eventDatabase, v.duration, v.plugInId, v.saveMinutes,
                                              k_ZELConfigType);
        // Must precede loadChildren: each child looks up its parent's id through the index, and
        // with no entry here it would get 0 and be skipped.
        enter(process.getID(), id);
        m_configuration->setACL(id, acl, k_ZELConfigType);
        loadChildren(process);
        // Sent after the children have been tried; a child whose own step reported a failure does
        // not hold this event back.
        m_host->reportSystemEvent(EventLogger::Information, prefixed(process, u"Loaded process."));
    });
}

void StorageObserver::loadFolder(const store::Folder& folder) {
    step(folder, k_FolderLine, "Failed to load folder: ", [&] {
        const std::uint32_t parentId = findParentId(folder);
        // Without a loaded parent there is nothing to attach the folder to. If the parent is
        // loaded later, its loadChildren brings the folder in.
        if (parentId == 0)
            return;
        const security::ACL acl = folder.getACL();
        const std::uint32_t id = m_configuration->newFolder(parentId, folder.getName(), k_ZELConfigType);
        enter(folder.getID(), id);
        m_configuration->setACL(id, acl, k_ZELConfigType);
        loadChildren(folder);
    });
}

void StorageObserver::loadChildren(const store::Node& node) {
    for (const store::Node& child : node.getChildren())
        loadNode(child);
}

void StorageObserver::loadMonad(const store::Monad& monad) {
    step(monad, k_MonadLine, "Failed to load Node: ", [&] {
        // Follows the order of loadFolder: the parent's id first, then the reads from the store,
        // then the creation, so that a failed read creates nothing.
        const std::uint32_t parentId = findParentId(monad);
        if (parentId == 0)
            return;
        const security::ACL acl = monad.getACL();
        const WideString name = monad.getName();
        const WideString className = monad.getClassName();
        const VarData attributes = monad.getAttributes();
        const VarData state = monad.getState();
        const std::uint32_t id =
            m_configuration->newMonad(parentId, name, className, attributes, state, k_ZELConfigType, false);
        enter(monad.getID(), id);
        m_configuration->setACL(id, acl, k_ZELConfigType);
        // A monad brings its connections with it, after its own id is known, as addConnection
        // needs that id. Entering them here makes a later notice that such a connection was added
        // find an id and do nothing.
        for (const store::Connection& connection : monad.getConnections()) {
            const std::uint32_t connectionId = m_configuration->addConnection(
                connection.getFirstURL(), id, connection.getSecondURL(), k_ZELConfigType);
            enter(connection.getID(), connectionId);
        }
    });
}

void StorageObserver::loadConnection(const store::Connection& connection) {
    step(connection, k_ConnectionLine, "Failed to add connection: ", [&] {
        // A connection whose monad is not loaded is skipped; loadMonad adds it when the monad
        // itself is loaded.
        const std::uint32_t monadId = findId(connection.getMonad().getID());
        if (monadId == 0)
            return;
        // The paths go as the monad's load passes them: source, then the monad's own item.
        const std::uint32_t id = m_configuration->addConnection(connection.getFirstURL(), monadId,
                                                                connection.getSecondURL(), k_ZELConfigType);
        enter(connection.getID(), id);
    });
}

void StorageObserver::notifyBeginObservation() {
    m_configuration->beginUpdates(k_ZELConfigType);
}

void StorageObserver::notifyEndObservation() {
    // Cleared first, so that a failing commit still leaves the next batch its own message.
    m_reported = false;
    m_configuration->endUpdates(k_ZELConfigType);
}

void StorageObserver::notifyObjectRemoved(const vor::Guid& guid) {
    // 0 means the object was never loaded or has already been forgotten, for example with its
    // subtree, so there is nothing to remove.
    const std::uint32_t id = findId(guid);
    if (id == 0)
        return;
    try {
        m_configuration->removeObject(id, k_ZELConfigType);
    } catch (const std::exception&) {
        // The index entry goes all the same.
    }
    forget(guid);
}

void StorageObserver::notifyObjectAdded(const store::Object& object) {
    // Loading a parent also loads what lies below it, so an object can already be present when its
    // own notice arrives. Loading it again would create it twice in the engine.
    if (findId(object.getID()) != 0)
        return;
    loadNode(object);
}

// Applies the changes that nodes have in common: parent (1), ACL (4) and name (5). A false result
// means that the node has been removed or freshly loaded as a whole, and the caller must then
// stop, because its id no longer fits.
bool StorageObserver::applyNodeChanges(const store::Node& node, std::uint32_t id,
                                       const store::AttributeSet& attributes) {
    for (const store::Attribute a : attributes) {
        switch (a) {
        case 1: {
            // The outcome depends on both ids. With id 7 and parent 3 the node is moved; with id 7
            // and parent 0 it is removed, as it now lies outside the loaded tree; with id 0 and
            // parent 3 it is loaded; with both 0 nothing happens.
            const std::uint32_t parentId = findParentId(node);
            if (id != 0 && parentId == 0) {
                m_configuration->removeNode(id, true, k_ZELConfigType);
                // The engine drops the whole branch with one call, but the indexes would keep its
                // entries, and findId would then report those objects as still loaded.
                forgetSubtree(node);
                return false;
            }
            if (id != 0)
                m_configuration->moveNode(id, parentId, k_ZELConfigType);
            else if (parentId != 0) {
                // The load reads the node's present name, ACL and values, so the remaining
                // attributes of the set need no separate handling.
                loadNode(node);
                return false;
            }
            break;
        }
        case 4:
            if (id != 0)
                m_configuration->setACL(id, node.getACL(), k_ZELConfigType);
            break;
        case 5:
            if (id != 0)
                m_configuration->renameNode(id, node.getName(), k_ZELConfigType);
            break;
        default:
            break;
        }
    }
    return true;
}

// Walks the branch as the store now lists it, with a stack of its own in place of recursion.
// Objects that were never loaded do no harm, since forget() ignores an unknown Guid.
void StorageObserver::forgetSubtree(const store::Node& node) {
    // Another client can write a child list that names an ancestor: each object is visited once.
    std::set<vor::Guid> visited;
    std::vector<store::Node> pending;
    pending.push_back(node);
    while (!pending.empty()) {
        const store::Node current = pending.back();
        pending.pop_back();
        // Suppose A lists B and B lists A: A is taken and pushes B, B pushes A again, and this
        // second A is dropped here, which ends the walk.
        if (!visited.insert(current.getID()).second)
            continue;
        for (const store::Node& child : current.getChildren())
            pending.push_back(child);
        // A monad's connections left the engine with it.
        if (current.getType() == store::Object::k_Monad)
            for (const store::Connection& connection : store::Monad(current).getConnections())
                forget(connection.getID());
        forget(current.getID());
    }
}

// Passes the full set of values even if only one has changed, because the engine's call takes them
// all together. They are read first, so a failed read leaves the process as it was.
void StorageObserver::modifyProcess(const store::Process& process, std::uint32_t id) {
    const ProcessValues v = ReadProcessValues(process, m_configuration2 != nullptr);
    if (m_configuration2 != nullptr)
        m_configuration2->modifyProcess2(id, v.logging, v.loggingDatabase, v.eventLogging, v.eventDatabase,
                                         v.duration, v.plugInId, v.saveMinutes, v.settings, k_ZELConfigType);
    else
        m_configuration->modifyProcess(id, v.logging, v.loggingDatabase, v.eventLogging, v.eventDatabase,
                                       v.duration, v.plugInId, v.saveMinutes, k_ZELConfigType);
}

void StorageObserver::notifyObjectModified(const store::Object& object,
                                           const store::AttributeSet& attributes) {
    // Looked up once, before the work starts. The lambdas below go on using this value even after
    // a forget() or a reload, so it must not be taken as current after those.
    const std::uint32_t id = findId(object.getID());
    switch (object.getType()) {
    case store::Object::k_Process:
        step(object, k_ModifyProcessLine, "Failed to load Process: ", [&] {
            const store::Process process(object);
            // Name, ACL and parent come first. After false the process has been removed or loaded
            // already, and going on would act on it a second time.
            if (!applyNodeChanges(process, id, attributes))
                return;
            const bool deployed = process.isDeployed();
            // A loaded process that is still deployed takes new values; a loaded one no longer
            // deployed is removed with its branch; one not loaded but now deployed is loaded with
            // its children; in the remaining case nothing is done.
            if (id != 0 && deployed) {
                if (ChangesProcessValues(attributes))
                    modifyProcess(process, id);
            } else if (id != 0) {
                m_configuration->removeNode(id, true, k_ZELConfigType);
                forgetSubtree(process);
            } else if (deployed) {
                loadProcess(process);
            }
        });
        break;
    case store::Object::k_Connection:
        step(object, k_ModifyConnectionLine, "Failed to load Connection: ", [&] {
            if (id == 0)
                return;
            // A changed connection is replaced: removed, forgotten and loaded again under a new
            // id. Forgetting has to come before the load, as enter() would keep the old id for
            // this Guid.
            m_configuration->removeObject(id, k_ZELConfigType);
            forget(object.getID());
            loadNode(object);
        });
        break;
    case store::Object::k_Monad:
        step(object, k_ModifyMonadLine, "Unable to modify I/O Server: ", [&] {
            const store::Monad monad(object);
            // The common changes are applied first. modifyMonad follows only for a monad that was
            // loaded before this notice and is still in place, and only if the set holds 32 or 34;
            // it then passes the class name, attributes and state as they now stand.
            if (applyNodeChanges(monad, id, attributes) && id != 0 &&
                (attributes.count(32) != 0 || attributes.count(34) != 0))
                m_configuration->modifyMonad(id, monad.getClassName(), monad.getAttributes(),
                                             monad.getState(), k_ZELConfigType);
        });
        break;
    case store::Object::k_Folder:
        // Handles its exceptions as step() does, but with a different message layout: the text
        // comes before the path, as in "Unable to modify Folder: P:reason", where step() puts the
        // path first.
        try {
            applyNodeChanges(store::Folder(object), id, attributes);
        } catch (const vor::exception::NotFound&) {
        } catch (const vor::exception::NonexistentException&) {
        } catch (const std::exception& e) {
            vor::ReportUnexpectedException(&e, k_SourceFile, k_ModifyFolderLine);
            WideString message(u"Unable to modify Folder: ");
            message.append(pathText(object));
            message += u":";
            message.append(WideString(e.what()));
            reportError(message);
        }
        break;
    case store::Object::k_Error:
        vor::osdep::OutputReleaseAssertion("false", "zel::Object::Type == k_Error", k_SourceFile,
                                           k_ModifyUnknownKindLine);
        break;
    case store::Object::k_StoreError:
        reportStoreFailure();
        break;
    default:
        break;
    }
}

} // namespace zel
} // namespace plugin
} // namespace kestro
} // namespace zu
