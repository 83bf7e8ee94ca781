/*
 * Starts and stops the client side of the real-time runtime and makes a ClientPoint for each path
 * it accepts. The exported entry starts the socket layer before constructing the plug-in, and the
 * constructor names the message queue before any point can exist to post to it. The manager's
 * real-time object is what points subscribe through.
 */
#include "zu/kestro/plugin/WendoRTClient/PlugInManager.h"

#include "zu/kestro/message/KestroMessageQueueMixin.h"
#include "zu/kestro/plugin/CarriedPlugIns.h"
#include "zu/kestro/plugin/IPlugInRx.h"
#include "zu/kestro/plugin/WendoRTClient/ClientPoint.h"
#include "zu/kestro/plugin/WendoRTClient/ClientPointManager.h"
#include "zu/kestro/sig/StreamInfo.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/EventLogger.h"

#include "WendoRuntime.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTClient {

PlugInManager::PlugInManager(IPlugInRx& host) {
    // Asked as the host expects; the client keeps neither.
    (void)host.getISecurity();
    (void)host.getAlarmSystemInterface();
    zu::kestro::message::IQueueFactory* factory = host.getIQueueFactory();
    const std::uint32_t queueID = host.getKestroQueueID();
    zu::kestro::message::KestroMessageQueueMixin::setQueueFactory(factory);
    zu::kestro::message::KestroMessageQueueMixin::setKestroQueueID(queueID);
    clientPoints = new ClientPointManager(*this);
}

PlugInManager::~PlugInManager() {
    // Callbacks must end before the socket layer goes. The manager is released last, because the
    // runtime may call it until its real-time object is released.
    clientPoints->releaseRealTime();
    WendoSocketCleanup();
    clientPoints->Release();
}

zu::vor::WideString PlugInManager::getName() {
    return zu::vor::WideString(u"WendoRTClient");
}

PlugInType PlugInManager::getType() {
    return k_RealTimeClientPlugIn;
}

void PlugInManager::release() {
    delete this;
}

IDataItem* PlugInManager::getDataItem(const zu::vor::WendoURL& path, StreamDataType& type,
                                      std::uint32_t& flags) {
    type = k_StreamVarData;
    flags = zu::kestro::sig::k_FlagInput | zu::kestro::sig::k_FlagOutput;
    IWendoRealTime* realTime = clientPoints->getRealTime();
    // A path needs at least three elements: a machine path with two is refused, one with three
    // gets a point. Type and flags are set by then, so the caller has them with a null result too.
    if (realTime == nullptr || path.getKind() != zu::vor::WendoURL::k_MachineURL ||
        path.getElementCount() <= 2) {
        return nullptr;
    }
    return new ClientPoint(*realTime, path);
}

} // namespace WendoRTClient
} // namespace plugin
} // namespace kestro
} // namespace zu

extern "C" zu::kestro::plugin::IPlugIn*
zu_kestro_plugin_WendoRTClient_GetPlugInInterface(zu::kestro::plugin::IPlugInRx* host) {
    using namespace zu::kestro::plugin;
    // Each start is matched by one cleanup: below for a null host, in the handler when
    // construction throws, and otherwise in the plug-in's destructor, which does not run for an
    // object whose constructor threw.
    WendoSocketStartup();
    if (host == nullptr) {
        WendoSocketCleanup();
        return nullptr;
    }
    try {
        return new WendoRTClient::PlugInManager(*host);
    } catch (...) {
        host->reportSystemEvent(zu::vor::osdep::EventLogger::Error,
                                zu::vor::WideString(u"Failed to start the protocol client plug-in"));
        WendoSocketCleanup();
        return nullptr;
    }
}
