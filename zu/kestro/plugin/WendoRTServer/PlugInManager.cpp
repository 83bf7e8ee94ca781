/*
 * Brings the protocol server up and down around one manager object. The exported entry finds the
 * host interface, starts the socket layer and constructs the manager, which stores the shared
 * services, creates the registry and message set, starts the enabled environments and finally
 * subscribes to queue states. The destructor stops the state reports first, then ends processes,
 * messages and environments, and cleans up the sockets last. In between, process registrations are
 * forwarded to the registry and queue states to whichever environments exist.
 */
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"

#include "zu/kestro/IGetInterface.h"
#include "zu/kestro/message/IQueueFactory.h"
#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/ItemBrowserMixin.h"
#include "zu/kestro/plugin/WendoRTServer/PMProcess.h"
#include "zu/kestro/plugin/WendoRTServer/ProcessRegistry.h"
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"
#include "zu/vor/StatusChain.h"
#include "zu/wendoXT/compat/GetEnabledProtocols.h"

#include "WendoRuntime.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using zu::kestro::message::IQueueFactory;
using zu::kestro::message::IQueueFactory2;
using zu::vor::WideString;
using zu::vor::osdep::EventLogger;

const zu::vor::WChar PlugInManager::k_CTRL_ENV_NAME[] = u"KestroCtrlEnv";

namespace {

constexpr std::uint32_t k_PlugInRx3InterfaceID = 220;
constexpr std::uint32_t k_QueueFactory2InterfaceID = 1;
constexpr std::int32_t k_GeneralFailure = static_cast<std::int32_t>(0x80004005u);
constexpr double k_HighFraction = 0.9;
constexpr double k_LowFraction = 0.05;

// The service name handed to both control environments.
const zu::vor::WChar* GetServiceName() {
    return u"fervsrv";
}

// The factory must offer IGetInterface, and its answer must in turn be an IQueueFactory2.
// dynamic_cast turns a null pointer into null, so a null factory or a null answer ends as null,
// and the callers then go without state reports.
IQueueFactory2* QueueFactory2(IQueueFactory* factory) {
    IGetInterface* get = dynamic_cast<IGetInterface*>(factory);
    if (get == nullptr) {
        return nullptr;
    }
    return dynamic_cast<IQueueFactory2*>(get->getInterface(k_QueueFactory2InterfaceID));
}

// Works like QueueFactory2, but here a null result makes the entry return no plug-in at all.
IPlugInRx3* HostOf(IPlugInRx* rx) {
    IGetInterface* get = dynamic_cast<IGetInterface*>(rx);
    if (get == nullptr) {
        return nullptr;
    }
    return dynamic_cast<IPlugInRx3*>(get->getInterface(k_PlugInRx3InterfaceID));
}

} // namespace

PlugInManager::PlugInManager(const zu::vor::osdep::ThreadID& owner) noexcept : ownerThread(owner) {}

PlugInManager::PlugInManager(IPlugInRx3& host_)
    : host(&host_), ownerThread(zu::vor::osdep::GetCurrentThreadID()) {
    INodeObserverFactory2* observers = host->getNodeObserverFactory2();
    IConnect* connect = host->getIConnect();
    IQueueFactory* queueFactory = host->getIQueueFactory();
    kestroQueueID = host->getKestroQueueID();
    IItemBrowser* itemBrowser = host->getIItemBrowser();
    IProcess* process = host->getIProcess();

    // These settings are static, not per object, and are made before anything below could need a
    // queue or a browser.
    zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(queueFactory);
    zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(kestroQueueID);
    ItemBrowserMixin::itemBrowser_ = itemBrowser;

    // Registry and message set come before the environments, which receive *messages by reference.
    processes = std::make_unique<ProcessRegistry>(process, this);
    messages = std::make_unique<CtrlEnvMessages>(this, connect, observers);

    const zu::vor::WChar* serviceName = GetServiceName();
    // The two flags are independent: no environment, either one or both may start. A flag that is
    // not set by the call stays false.
    bool classic = false;
    bool xt = false;
    zu::wendoXT::compat::GetEnabledProtocols(WideString(u"CONTROLENV_REALTIME"), classic, xt);

    if (classic) {
        classicEnvironment = new ServerPointManager(*messages, serviceName);
    }
    if (xt) {
        // Starts as a failure, so success has to be reported explicitly.
        zu::vor::StatusChain status(k_GeneralFailure);
        xtEnvironment = new QRXXTControlEnvironment(*messages);
        // The manager's own reference, taken before initialize because that lends the object to
        // the library. It is given back below on failure, otherwise in the destructor.
        xtEnvironment->addRef();
        xtEnvironment->initialize(WideString(serviceName), status);
        // A failed XT start does not stop the plug-in: the null pointer makes later code skip this
        // environment, and a classic one keeps running.
        if (status.getCode() < 0) {
            xtEnvironment->release();
            xtEnvironment = nullptr;
            host->reportSystemEvent(EventLogger::Error, WideString(u"Failed to initialize QRX XT Server"));
        }
    }

    // Subscribing comes last because an exception in a constructor skips the destructor: had an
    // earlier step been followed by a throw, the factory would keep a pointer to a dead receiver.
    if (IQueueFactory2* factory2 = QueueFactory2(queueFactory)) {
        factory2->registerStateReceiver(kestroQueueID, *this, k_HighFraction, k_LowFraction);
    }
}

PlugInManager::~PlugInManager() {
    if (host == nullptr) {
        return; // made for tests: owns nothing
    }
    // Stopped first, since stateChanged uses the environment pointers that are taken down below.
    if (IQueueFactory2* factory2 = QueueFactory2(host->getIQueueFactory())) {
        factory2->unregisterStateReceiver(kestroQueueID, *this);
    }
    // Ends the registrations while the registry is still reachable through the member; its
    // destructor then finds an empty set.
    processes->unregisterAll();
    processes.reset();
    // Before the environments end: their close waits for calls in flight, which may wait for
    // this thread; and queued hops hold plain pointers to the environments.
    messages->unregisterAll();
    // Each environment is shut down while its member still points to it, and the member is nulled
    // before the release, so the getters do not return a pointer whose reference has been given
    // up.
    if (classicEnvironment != nullptr) {
        classicEnvironment->disconnect();
        ServerPointManager* classic = classicEnvironment;
        classicEnvironment = nullptr;
        classic->Release();
    }
    if (xtEnvironment != nullptr) {
        QRXXTControlEnvironment* xt = xtEnvironment;
        xt->close();
        xtEnvironment = nullptr;
        xt->release();
    }
    // Goes after the environments, because they were built with a reference to it.
    messages.reset();
    // Balances the WendoSocketStartup of the entry. A manager without a host returned above and
    // does not get here.
    WendoSocketCleanup();
}

WideString PlugInManager::getName() {
    return WideString(u"WendoRTServer");
}

PlugInType PlugInManager::getType() {
    return k_RealTimeServerPlugIn;
}

void PlugInManager::release() {
    delete this;
}

void PlugInManager::registerProcess(const WideString& processName) {
    processes->registerProcess(processName);
}

void PlugInManager::unregisterProcess(const WideString& processName) {
    processes->unregisterProcess(processName);
}

// The queue ID is ignored, and a state outside the three cases is dropped without a report.
// Overflown, for example, sends k_QueueOverflownStatus to the classic environment and then to the
// XT one.
void PlugInManager::stateChanged(unsigned int, MessageQueueState state) {
    std::uint32_t code = 0;
    switch (state) {
    case Normal:
        code = k_QueueNormalStatus;
        break;
    case CloseToOverflow:
        code = k_QueueCloseToOverflowStatus;
        break;
    case Overflown:
        code = k_QueueOverflownStatus;
        break;
    default:
        return;
    }
    if (classicEnvironment != nullptr) {
        classicEnvironment->setServerStatus(code);
    }
    if (xtEnvironment != nullptr) {
        xtEnvironment->reportQueueState(code);
    }
}

zu::vor::Interface* PlugInManager::getInterface(InterfaceID) {
    return nullptr;
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu

// Exceptions never leave the entry: a failed construction is reported and gives no plug-in.
extern "C" zu::kestro::plugin::IPlugIn*
zu_kestro_plugin_WendoRTServer_GetPlugInInterface(zu::kestro::plugin::IPlugInRx* rx) {
    using namespace zu::kestro::plugin;
    // Settled before the socket startup, so returning null here needs no cleanup.
    IPlugInRx3* host = rx != nullptr ? WendoRTServer::HostOf(rx) : nullptr;
    if (host == nullptr) {
        return nullptr;
    }
    // Balanced on each path from here: by the manager's destructor after success, or by the catch
    // block when construction throws, as the destructor does not run then.
    WendoSocketStartup();
    try {
        return new WendoRTServer::PlugInManager(*host);
    } catch (...) {
        host->reportSystemEvent(zu::vor::osdep::EventLogger::Error,
                                zu::vor::WideString(u"Failed to start the protocol server plug-in"));
        WendoSocketCleanup();
        return nullptr;
    }
}
