#include "zu/kestro/config/Subsystem.h"

#include "zu/kestro/config/ConfigTypeInfo.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/ObjectIndex.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/vor/Exception.h"
#include "zu/vor/ExceptionReport.h"
#include "zu/vor/osdep/HostName.h"

#include <exception>

namespace zu {
namespace kestro {

const zu::vor::WChar k_ProjectProcessName[] = u"System";

namespace config {

namespace {

constexpr const char* k_SourceFile = "zu/kestro/config/Subsystem";
constexpr std::uint32_t k_DynamicType = 200;
constexpr std::uint32_t k_EngineType = 0xFFFFFFFFu;
constexpr const zu::vor::WChar k_RootName[] = u"root";

[[noreturn]] void ThrowBadPath(std::uint32_t line) {
    throw zu::vor::exception::InvalidArgument2("Bad path", k_SourceFile, line);
}

// Runs one teardown step; a destructor passes nothing on.
template <typename Step>
void TearDownStep(Step step, std::uint32_t line) noexcept {
    try {
        step();
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, k_SourceFile, line);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, k_SourceFile, line);
    }
}

} // namespace

class SubsystemImpl {
public:
    SubsystemImpl(Subsystem* owner, plugin::IPlugInRx* host, zu::vor::Interface* portOverlord)
        : host(host), portOverlord(portOverlord) {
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
        computer = new Node(zu::vor::osdep::GetCachedHostName(), owner, root.get());
    }

    // Everything but the index, which nodes still reach while they go.
    void tearDown() noexcept {
        NodeHandle system;
        TearDownStep(
            [&] {
                if (!computer) {
                    return;
                }
                for (NodeChildIterator it(computer); !it.atEnd(); it.advance()) {
                    if (it.current()->getName().equalsNoCase(k_ProjectProcessName)) {
                        system = it.current();
                    } else {
                        it.current()->eviscerate(false, true);
                    }
                }
            },
            __LINE__);
        TearDownStep(
            [&] {
                if (system) {
                    system->eviscerate(true, false);
                }
                system.reset();
            },
            __LINE__);
        TearDownStep(
            [&] {
                if (root) {
                    root->eviscerate(true, false);
                }
            },
            __LINE__);
        TearDownStep([&] { computer.reset(); }, __LINE__);
        TearDownStep([&] { root.reset(); }, __LINE__);
        observerRoot.reset();
    }

    plugin::IPlugInRx* host;
    message::IQueueFactory* queueFactory = nullptr;
    std::uint32_t queueID = 0;
    timer::TimerQ* timerQueue = nullptr;
    zu::vor::Interface* portOverlord;
    zu::vor::Interface* alarmSystem = nullptr;
    ObjectIndex index;
    ObserverNodeRef observerRoot;
    NodeHandle root;
    NodeHandle computer;
};

Subsystem::Subsystem(plugin::IPlugInRx* host, zu::vor::Interface* portOverlord)
    : impl(new SubsystemImpl(this, host, portOverlord)) {
    try {
        impl->root->setBody(new Root(), k_EngineType);
        impl->computer->setBody(new Computer(), k_EngineType);
    } catch (...) {
        impl->tearDown();
        throw;
    }
}

Subsystem::~Subsystem() {
    impl->tearDown();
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

Node* Subsystem::getRootNode() const noexcept {
    return impl->root.get();
}

NodeHandle& Subsystem::getComputerNode() noexcept {
    return impl->computer;
}

ObserverNodeRef Subsystem::getObserverRoot() const {
    return impl->observerRoot;
}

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
    if ((kind == zu::vor::WendoURL::k_RootedPath || kind == zu::vor::WendoURL::k_RelativePath) && !context) {
        return NodeHandle();
    }
    return getObserverNode(path, context)->getNode();
}

ObjectIndex& Subsystem::getObjectIndex() noexcept {
    return impl->index;
}

void Subsystem::unregisterNode(std::uint32_t objectId) noexcept {
    impl->index.removeNode(objectId);
}

std::uint32_t Subsystem::registerConnection(Monad* owner) {
    return impl->index.addConnection(owner);
}

void Subsystem::unregisterConnection(std::uint32_t id) noexcept {
    impl->index.removeConnection(id);
}

} // namespace config
} // namespace kestro
} // namespace zu
