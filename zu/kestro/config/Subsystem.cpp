/*
 * Holds the configuration tree of a computer and links it to its host, plug-ins, users and
 * observers. The constructor builds the root and computer nodes, loadConfiguration takes the
 * plug-in loader and lets the configuration plug-ins load, and shutdown takes the tree apart.
 * Saved state goes to the plug-in of its configuration type, which is marked dirty and committed
 * later. Without a loader, that is before loading and after shutdown, saving and committing do
 * nothing. Paths are made absolute and followed through the observer tree, whose nodes lead to the
 * configuration nodes.
 */
#include "zu/kestro/config/Subsystem.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/ICurrentTime.h"
#include "zu/kestro/IPortOverlord.h"
#include "zu/kestro/InterfaceIDs.h"
#include "zu/kestro/config/BrowseItem.h"
#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/MonadLoader.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/config/OnDemandConnection.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/main/PlugInLoader.h"
#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/GetPlugInID.h"
#include "zu/kestro/plugin/IConfigurationPlugIn.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/ISecurityRx.h"
#include "zu/kestro/timer/TimerQ.h"
#include "zu/security/ACL.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/HostName.h"

#include <set>

namespace zu {
namespace kestro {

// Compared without regard to case at shutdown, where this process outlasts its siblings.
// loadConfiguration creates it when the plug-ins have not.
const zu::vor::WChar k_ProjectProcessName[] = u"System";

namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Subsystem";
constexpr std::uint32_t k_DynamicType = 200;
// The type of the bodies this subsystem makes for itself: root, computer and a System process that
// had to be created.
constexpr std::uint32_t k_EngineType = 0xFFFFFFFFu;
constexpr const zu::vor::WChar k_RootName[] = u"root";

// Takes the caller's line, so the exception points to the check that failed and not to this
// helper.
[[noreturn]] void ThrowBadPath(std::uint32_t line) {
    throw zu::vor::exception::InvalidArgument2("Bad path", k_SourceFile, line);
}

[[noreturn]] void ThrowTypeNotRegistered(std::uint32_t line) {
    throw zu::vor::exception::NotFound2("The configuration type is not registered with ConfigTypeInfo",
                                        k_SourceFile, line);
}

// Whether new credentials are the same as the held ones: either null, when both are; a kind
// other than 0 on either side, by kind and flags; else by every field, the name without regard
// to ASCII case.
bool SameCredentials(const zu::security::ICredentials* held, const zu::security::ICredentials* fresh) {
    if (held == nullptr || fresh == nullptr) {
        return held == fresh;
    }
    std::uint32_t heldKind = held->getKind();
    std::uint32_t freshKind = fresh->getKind();
    if (heldKind != 0 || freshKind != 0) {
        return heldKind == freshKind && held->getFlags() == fresh->getFlags();
    }
    if (held->getType() != fresh->getType() || !held->getName().equalsNoCase(fresh->getName()) ||
        !(held->getId() == fresh->getId())) {
        return false;
    }
    return held->getData() == fresh->getData() && held->getFlags() == fresh->getFlags();
}

} // namespace

// The state behind Subsystem, with a pointer back to it for the nodes and for event reports.
// Subsystem creates it and must call shutDown and then finish before it is destroyed.
class SubsystemImpl : public ICurrentTime {
public:
    using CredentialsPtr = zu::security::CredentialsPtr;
    using Receivers = std::set<plugin::ISecurityRx*>;

    SubsystemImpl(Subsystem* owner, plugin::IPlugInRx* host, IPortOverlord* portOverlord)
        : ownerSubsystem(owner), host(host), portOverlord(portOverlord) {
        // The host may be null. The queue factory, timer queue and alarm system then stay null and
        // the queue id 0, which their getters hand out as they are.
        if (host != nullptr) {
            queueFactory = host->getIQueueFactory();
            queueID = host->getKestroQueueID();
            timerQueue = &host->getTimerQueue();
            alarmSystem = host->getAlarmSystemInterface();
        }
        ConfigTypeInfo::registerType(ConfigTypeInfo{k_DynamicType, 0, k_DynamicType});
        ConfigTypeInfo::registerType(ConfigTypeInfo{k_EngineType, 0, k_EngineType});
        observerRoot = CountObserverNode(new NodeObserverNode(k_RootName, owner));
        root = new Node(k_RootName, owner, nullptr);
        // The computer node gets root as its parent, so root has to exist first.
        computer = new Node(zu::vor::osdep::GetCachedHostName(), owner, root.get());
        monadLoader.reset(new MonadLoader());
        monadLoader->getClassInfo(classInfo);
    }

    // What is left after shutDown, but the index, which nodes reach while they go: it goes
    // with this object.
    void finish() noexcept {
        monadLoader.reset();
        classInfo.clear();
        receivers.clear();
        // This function is noexcept, so an exception leaving it would end the program. Each
        // release is guarded by itself, so a failing one does not keep the later ones from
        // running.
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { clientUser.reset(); });
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { alarmUser.reset(); });
        observerRoot.reset();
        // The child handle is given up before that of its parent, root.
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { computer.reset(); });
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { root.reset(); });
    }

    zu::vor::AbsTime now() override { return timer::now(); }

    // The tree goes, the users are dropped and the dirty types committed; once.
    void shutDown() noexcept {
        if (shutDownDone) {
            return;
        }
        // Set before the work starts, so a call made in the course of it returns at once, as does
        // the destructor's call after an explicit shutdown.
        shutDownDone = true;
        NodeHandle system;
        if (computer) {
            for (NodeChildIterator it(computer); !it.atEnd(); it.advance()) {
                Node* child = it.current();
                // The guard is inside the loop: a child that fails is reported and its siblings
                // still get their turn. System is only remembered here and handled once the others
                // are done.
                main::ReportingFailures(k_SourceFile, __LINE__, [&] {
                    if (child->getName().equalsNoCase(k_ProjectProcessName)) {
                        system = child;
                    } else {
                        child->eviscerate(false, true);
                    }
                });
            }
        }
        main::ReportingFailures(k_SourceFile, __LINE__, [&] {
            if (system) {
                system->eviscerate(true, false);
            }
            system.reset();
        });
        // Setting null users goes through changeUser, so receivers still subscribed are told that
        // the user is gone. Nobody is told if there was no user.
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { owner()->setClientUser(CredentialsPtr()); });
        main::ReportingFailures(k_SourceFile, __LINE__, [&] { owner()->setAlarmUser(CredentialsPtr()); });
        main::ReportingFailures(k_SourceFile, __LINE__, [&] {
            if (root) {
                root->eviscerate(true, false);
            }
        });
        // The commits come after the tree is gone, so state that nodes save while going is
        // included. That also needs the loader to stay set until here, because saveState ignores
        // calls without one.
        if (plugInLoader != nullptr) {
            for (const auto& entry : plugInLoader->getConfigurationPlugIns()) {
                plugin::IConfigurationPlugIn* plugIn = entry.second;
                main::ReportingFailures(k_SourceFile, __LINE__, [&] {
                    std::uint32_t type = plugIn->getConfigInfo().typeId;
                    // The order of the two conditions matters: the dirty flag is cleared only for
                    // a type that can commit.
                    if (ConfigTypeInfo::hasCapability(k_ConfigCapabilityCommits, type) &&
                        ConfigTypeInfo::testAndClearDirty(type)) {
                        commitReporting(*plugIn, __LINE__);
                    }
                });
            }
        }
        // From here on saveState and commit return without effect, and no client plug-in is found.
        plugInLoader = nullptr;
    }

    // The configuration plug-in whose id is the type; null without one.
    plugin::IConfigurationPlugIn* findConfigurationPlugIn(std::uint32_t type) const {
        // The loader must be set; saveState and commit check that before they call this.
        const main::PlugInLoader::ConfigurationPlugIns& plugIns = plugInLoader->getConfigurationPlugIns();
        auto found = plugIns.find(type);
        return found != plugIns.end() ? found->second : nullptr;
    }

    // Runs a commit; a failure of the exception family is reported, to the console and as an
    // Error event, and goes no further.
    template <typename Commit>
    void commitReporting(Commit commit, std::uint32_t line) {
        // Only the exception family is held back here. Anything else passes on to the caller,
        // which in shutDown is a ReportingFailures guard.
        try {
            commit();
        } catch (const zu::vor::exception::Exception& e) {
            zu::vor::ReportUnexpectedException(&e, k_SourceFile, line);
            zu::vor::WideString text(u"Failed to commit writes to the configuration database: ");
            text.append(zu::vor::WideString(e.what()));
            owner()->reportSystemEvent(zu::vor::osdep::EventLogger::Error, text);
        }
    }

    // A plug-in passed by reference selects this overload rather than the template, and is wrapped
    // into the callable the template expects.
    void commitReporting(plugin::IConfigurationPlugIn& plugIn, std::uint32_t line) {
        commitReporting([&] { plugIn.commit(); }, line);
    }

    // Replaces held by fresh unless they are the same, then tells every receiver, in pointer
    // order. Receivers may subscribe and unsubscribe receivers meanwhile: the next one is the
    // first after the last one told.
    void changeUser(CredentialsPtr& held, const CredentialsPtr& fresh,
                    void (plugin::ISecurityRx::*changed)(const CredentialsPtr&)) {
        if (SameCredentials(held.get(), fresh.get())) {
            return;
        }
        // Stored before anyone is told, so a receiver that asks for the user from within its
        // callback gets the new one.
        held = fresh;
        auto next = receivers.begin();
        while (next != receivers.end()) {
            plugin::ISecurityRx* receiver = *next;
            (receiver->*changed)(held);
            // The iterator cannot be kept, as the callback may have erased its element. The
            // pointer serves only as a search key: with receivers A, B and C in order, if A
            // unsubscribes B while being told, the search after A finds C.
            next = receivers.upper_bound(receiver);
        }
    }

    Subsystem* owner() const noexcept { return ownerSubsystem; }

    Subsystem* ownerSubsystem = nullptr;
    plugin::AuthLibraryHandle authLibrary = nullptr;
    plugin::IPlugInRx* host;
    message::IQueueFactory* queueFactory = nullptr;
    std::uint32_t queueID = 0;
    // Null without a host. A process then has no timer to save its state periodically.
    timer::TimerQ* timerQueue = nullptr;
    IPortOverlord* portOverlord;
    zu::vor::Interface* alarmSystem = nullptr;
    // Set by loadConfiguration and cleared by shutDown; not owned.
    main::PlugInLoader* plugInLoader = nullptr;
    bool shutDownDone = false;
    // Members are destroyed in reverse order, so declaring the index before the node handles keeps
    // it alive until they are gone. Moving it below them would break nodes that unregister late.
    ObjectIndex index;
    ObserverNodeRef observerRoot;
    NodeHandle root;
    NodeHandle computer;
    CredentialsPtr clientUser;
    CredentialsPtr alarmUser;
    Receivers receivers; // not counted
    zu::vor::Vector<MonadClassRecord> classInfo;
    std::unique_ptr<MonadLoader> monadLoader;
};

Subsystem::Subsystem(plugin::IPlugInRx* host, IPortOverlord* portOverlord)
    : impl(new SubsystemImpl(this, host, portOverlord)) {
    try {
        // The bodies are set here and not in SubsystemImpl's constructor, because impl has no
        // value until that constructor has returned, and whatever a body asks of the subsystem
        // goes through impl.
        impl->root->setBody(new Root(), k_EngineType);
        impl->computer->setBody(new Computer(), k_EngineType);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the same two
        // steps are taken here before the exception goes on.
        impl->shutDown();
        impl->finish();
        throw;
    }
}

Subsystem::~Subsystem() {
    impl->shutDown();
    impl->finish();
}

IConnection* Subsystem::newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                                      const WendoURL& slavePath, const WendoURL& contextPath,
                                      bool createsTag) {
    // Passes 0 as the client plug-in id, the value getClientPlugIn takes for the default plug-in.
    return newConnection(item, type, flags, slavePath, contextPath, 0, createsTag);
}

IConnection* Subsystem::newConnection(IDataItem* item, StreamDataType type, std::uint32_t flags,
                                      const WendoURL& slavePath, const WendoURL& contextPath,
                                      std::uint32_t clientPlugInId, bool createsTag) {
    return new OnDemandConnection(*this, item, type, flags, slavePath, contextPath, createsTag,
                                  clientPlugInId);
}

const DatabaseParams& Subsystem::getLoggingDatabase(const WideString& name) const {
    // The reference points into the process's body, so it must not be kept beyond that body's
    // life, for instance when the process is replaced. A missing process throws.
    return FindExistingProcess(*impl->computer, name, k_SourceFile, __LINE__).getLoggingDatabase();
}

const DatabaseParams& Subsystem::getAlarmDatabase(const WideString& name) const {
    return FindExistingProcess(*impl->computer, name, k_SourceFile, __LINE__).getAlarmDatabase();
}

void Subsystem::subscribe(plugin::ISecurityRx* receiver) {
    // Subscribing twice has no further effect. The pointer is not counted, so a receiver must
    // unsubscribe before it is destroyed. It is not told the present users on subscribing and has
    // to ask for them.
    impl->receivers.insert(receiver);
}

zu::security::CredentialsPtr Subsystem::getClientUser() {
    return impl->clientUser;
}

zu::security::CredentialsPtr Subsystem::getAlarmUser() {
    return impl->alarmUser;
}

void Subsystem::unsubscribe(plugin::ISecurityRx* receiver) {
    impl->receivers.erase(receiver);
}

void Subsystem::setClientUser(const CredentialsPtr& user) {
    // Credentials equal to the held ones are dropped without notice: the held object stays and no
    // receiver is called.
    impl->changeUser(impl->clientUser, user, &plugin::ISecurityRx::clientUserChanged);
}

void Subsystem::setAlarmUser(const CredentialsPtr& user) {
    impl->changeUser(impl->alarmUser, user, &plugin::ISecurityRx::alarmUserChanged);
}

const plugin::AuthLibraryHandle& Subsystem::getAuthLibrary() const {
    return impl->authLibrary;
}

const zu::vor::Vector<MonadClassRecord>& Subsystem::getClassInfo() const {
    return impl->classInfo;
}

void Subsystem::beginUpdates(std::uint32_t configType) {
    ConfigTypeInfo::setUpdating(configType, true);
}

void Subsystem::endUpdates(std::uint32_t configType) {
    // The updating mark is lifted before the commit. Types that cannot commit end here, and for
    // the others a commit follows only if something was saved since the last one.
    ConfigTypeInfo::setUpdating(configType, false);
    if (ConfigTypeInfo::hasCapability(k_ConfigCapabilityCommits, configType)) {
        commitIfDirty(configType);
    }
}

zu::vor::Interface* Subsystem::getInterface(std::uint32_t id) {
    // An interface and its successor share one answer, as the second extends the first. The casts
    // choose which base of this object the returned pointer refers to, so a caller can cast it
    // back to the interface it asked for.
    switch (id) {
    case k_IConnectID:
    case k_IConnect2ID:
        return static_cast<IConnect2*>(this);
    case k_ISecurityID:
    case k_ISecurity2ID:
        return static_cast<plugin::ISecurity2*>(this);
    case k_IConfigurationID:
    case k_IConfiguration2ID:
        return static_cast<IConfiguration2*>(this);
    default:
        return nullptr;
    }
}

void Subsystem::loadConfiguration(main::PlugInLoader* loader) {
    // Stored before the plug-ins load, so that processes created during loading can be announced
    // to the server and data-logger plug-ins.
    impl->plugInLoader = loader;
    for (const auto& entry : loader->getConfigurationPlugIns()) {
        entry.second->loadInitialConfig();
    }
    // Checked only after all configuration plug-ins have loaded, so a System process from one of
    // them takes precedence over the empty one made here.
    if (impl->computer->findChild(k_ProjectProcessName) == nullptr) {
        loadSystemProcess(VarData::makeDictionary(), zu::security::ACL(false, true), k_EngineType);
    }
}

void Subsystem::shutdown() noexcept {
    impl->shutDown();
}

message::IQueueFactory* Subsystem::getQueueFactory() const noexcept {
    return impl->queueFactory;
}

std::uint32_t Subsystem::getQueueID() const noexcept {
    return impl->queueID;
}

timer::TimerQ* Subsystem::getTimerQueue() const noexcept {
    return impl->timerQueue;
}

zu::vor::Interface* Subsystem::getAlarmSystemInterface() const noexcept {
    return impl->alarmSystem;
}

IPortFactory* Subsystem::getPortFactoryInterface() const {
    return impl->portOverlord != nullptr ? impl->portOverlord->getPortFactory() : nullptr;
}

zu::vor::Interface* Subsystem::getHostInterface(std::uint32_t id) const {
    // The cast gives null both for a null host and for one without IGetInterface, so no separate
    // check is needed.
    IGetInterface* interfaces = dynamic_cast<IGetInterface*>(impl->host);
    return interfaces != nullptr ? interfaces->getInterface(id) : nullptr;
}

void Subsystem::reportSystemEvent(zu::vor::osdep::EventLogger::EventType type, const WideString& text) const {
    // Without a host the event is dropped, so code that reports failures need not check for one.
    if (impl->host != nullptr) {
        impl->host->reportSystemEvent(type, text);
    }
}

plugin::IRealTimeClientPlugIn* Subsystem::getClientPlugIn(std::uint32_t id) const {
    if (impl->plugInLoader == nullptr) {
        return nullptr;
    }
    const main::PlugInLoader::ClientPlugIns& plugIns = impl->plugInLoader->getClientPlugIns();
    // Id 0 stands for the default client plug-in; any other id has to match exactly, with no
    // falling back to the default.
    auto found = plugIns.find(id != 0 ? id : plugin::k_defaultRTClientPlugin);
    return found != plugIns.end() ? found->second : nullptr;
}

MonadLoader* Subsystem::getMonadLoader() const noexcept {
    return impl->monadLoader.get();
}

main::PlugInLoader* Subsystem::getPlugInLoader() const noexcept {
    return impl->plugInLoader;
}

void Subsystem::saveState(std::uint32_t objectId, const VarData& state, std::uint32_t configType) {
    if (impl->plugInLoader == nullptr) {
        return;
    }
    plugin::IConfigurationPlugIn* plugIn = impl->findConfigurationPlugIn(configType);
    // A missing plug-in throws here, unlike in commit, because the state would otherwise be lost
    // without the caller knowing.
    if (plugIn == nullptr) {
        ThrowTypeNotRegistered(__LINE__);
    }
    plugIn->saveState(objectId, state);
    // Marked only after the plug-in has taken the state, so a save that throws does not cause a
    // commit by itself.
    if (ConfigTypeInfo::hasCapability(k_ConfigCapabilityCommits, configType)) {
        ConfigTypeInfo::setDirty(configType);
    }
}

void Subsystem::commitIfDirty(std::uint32_t configType) {
    // Testing and clearing are one step, so a second call with no save in between does nothing.
    if (ConfigTypeInfo::testAndClearDirty(configType)) {
        commit(configType);
    }
}

void Subsystem::commit(std::uint32_t configType) {
    if (impl->plugInLoader == nullptr) {
        return;
    }
    // The lookup runs inside the callable, so a type without a plug-in is handled like a failing
    // commit.
    impl->commitReporting(
        [&] {
            plugin::IConfigurationPlugIn* plugIn = impl->findConfigurationPlugIn(configType);
            if (plugIn == nullptr) {
                ThrowTypeNotRegistered(__LINE__);
            }
            plugIn->commit();
        },
        __LINE__);
}

Node* Subsystem::getRootNode() const noexcept {
    return impl->root.get();
}

NodeHandle& Subsystem::getComputerNode() noexcept {
    return impl->computer;
}

ObserverNodeRef Subsystem::getObserverRoot() const {
    return impl->observerRoot;
}

// Only looks and creates nothing, unlike getObserverNode. A missing step or a parent element gives
// null, and a path without elements gives the observer root.
ObserverNodeRef Subsystem::findObserverNode(const zu::vor::WendoURL& absolutePath) const {
    ObserverNodeRef at = impl->observerRoot;
    for (const zu::vor::WendoURL::Element& element : absolutePath) {
        if (!at || element.isParent()) {
            return ObserverNodeRef();
        }
        at = at->findChild(element.getName());
    }
    return at;
}

ObserverNodeRef Subsystem::getObserverNode(const zu::vor::WendoURL& path, const NodeHandle& context) {
    zu::vor::WendoURL absolute;
    // Each kind of path gets an absolute starting point, to which the path is then appended: root,
    // the computer, the process around the context, or the context itself.
    switch (path.getKind()) {
    case zu::vor::WendoURL::k_MachineURL:
        absolute = impl->root->getURL(zu::vor::WendoURL::k_MachineURL);
        break;
    case zu::vor::WendoURL::k_LocalMachineURL:
        absolute = impl->computer->getURL(zu::vor::WendoURL::k_MachineURL);
        break;
    case zu::vor::WendoURL::k_RootedPath: {
        if (!context) {
            ThrowBadPath(__LINE__);
        }
        // The context may itself be the process; otherwise the nearest process above it is used.
        // For a context two levels below a process, a rooted path starts at that process, while a
        // relative one starts at the context.
        NodeHandle process =
            Node::IsProcess(context.get()) ? context : context->findAncestor(&Node::IsProcess);
        if (!process) {
            ThrowBadPath(__LINE__);
        }
        absolute = process->getURL(zu::vor::WendoURL::k_MachineURL);
        break;
    }
    case zu::vor::WendoURL::k_RelativePath:
        if (!context) {
            ThrowBadPath(__LINE__);
        }
        absolute = context->getURL(zu::vor::WendoURL::k_MachineURL);
        break;
    default:
        ThrowBadPath(__LINE__);
    }
    absolute.append(path, u'\\');
    ObserverNodeRef at = impl->observerRoot;
    for (const zu::vor::WendoURL::Element& element : absolute) {
        ObserverNodeRef child = at->findChild(element.getName());
        // Missing observer nodes are created on the way, so a path can be observed before any
        // configuration node exists there.
        if (!child) {
            child = CountObserverNode(new NodeObserverNode(
                *at, element.getName(), static_cast<zu::vor::WChar>(element.getSeparator()), this));
        }
        at = child;
    }
    return at;
}

NodeHandle Subsystem::getNode(const zu::vor::WendoURL& path, const NodeHandle& context) {
    std::uint32_t kind = path.getKind();
    // A path that needs a context but has none gives null here, where getObserverNode would throw.
    // Other bad paths still throw, such as a rooted path whose context has no process above it.
    if ((kind == zu::vor::WendoURL::k_RootedPath || kind == zu::vor::WendoURL::k_RelativePath) && !context) {
        return NodeHandle();
    }
    // The lookup goes through the observer tree, so asking for a path that does not exist leaves
    // observer nodes behind. Use findObserverNode where that is not wanted.
    return getObserverNode(path, context)->getNode();
}

ObjectIndex& Subsystem::getObjectIndex() noexcept {
    return impl->index;
}

void Subsystem::unregisterNode(std::uint32_t objectId) noexcept {
    impl->index.removeNode(objectId);
}

std::uint32_t Subsystem::registerConnection(Monad* owner) {
    // The id returned is what unregisterConnection needs later to remove the entry, so the caller
    // has to keep it.
    return impl->index.addConnection(owner);
}

void Subsystem::unregisterConnection(std::uint32_t id) noexcept {
    impl->index.removeConnection(id);
}

} // namespace config
} // namespace kestro
} // namespace zu
