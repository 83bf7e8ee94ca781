/*
 * Connects the XT protocol library to the engine's message set. initialize loads the library and
 * registers this object with it; from then on the library's requests go through messages and come
 * back as status codes, while values and other changes travel the other way through registration,
 * on the message thread. An empty registration means there is nobody to tell, and the outgoing
 * calls then do nothing. Shutdown keeps a fixed order of points, registration, library, since each
 * of them depends on the next.
 */
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"

#include "zu/kestro/main/ReportingFailures.h"
#include "zu/kestro/plugin/WendoRTServer/Browser.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/GuardedCall.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"

#include "WendoRuntime.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

using zu::vor::StatusChain;
using zu::vor::WideString;
namespace xt = zu::wendoXT::qrxServer;

namespace {

constexpr std::int32_t k_Fail = zu::vor::exception::k_GeneralFailure;
const zu::vor::WChar k_LibraryName[] = u"zuqrxxts";

} // namespace

QRXXTControlEnvironment::QRXXTControlEnvironment(CtrlEnvMessages& messages_) noexcept : messages(messages_) {}

// After close, the points and the registration are already gone and only the unloading is left.
// The full order serves an object that was not closed.
QRXXTControlEnvironment::~QRXXTControlEnvironment() {
    points.destroyAll();
    endRegistration();
    unload();
}

// ---- Message thread.

void QRXXTControlEnvironment::initialize(const WideString& serviceName, StatusChain& status) {
    try {
        library.load(WideString(k_LibraryName), xt::k_QRXXT3InterfaceID,
                     zu::vor::NarrowString(xt::k_GetInterfaceSymbol), status);
        if (status.getCode() >= 0 && library.get() == nullptr) {
            // The entry answered no interface, or one that is not the root: nothing to register with.
            status.reset(wendo::k_NoInterface);
        }
        if (status.getCode() >= 0) {
            // Preset to a failure, so that a registration call that leaves status untouched does
            // not count as a success.
            status.reset(k_Fail);
            // This reference is taken for self, the pointer through which the library receives the
            // object.
            addRef();
            const xt::ControlEnvironmentPtr self(this);
            xt::RegistrationPtr made = library.get()->registerControlEnvironment(
                WideString(PlugInManager::k_CTRL_ENV_NAME), serviceName, WideString(k_CtrlEnvVersion), self,
                status);
            registration = made;
        }
    } catch (const std::exception& e) {
        // The caller judges the start by status alone, so an exception has to end up there too.
        status.setCode(zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__));
    } catch (...) {
        status.setCode(zu::vor::ReportUnexpectedException(nullptr, __FILE__, __LINE__));
    }
    // A success code without a registration is turned into a failure; otherwise the environment
    // would look started while all its notifications were silently dropped.
    if (status.getCode() >= 0 && !registration) {
        status.reset(k_Fail);
    }
    if (status.getCode() < 0) {
        // Let go before the unload, because the registration object comes from the library and
        // must not outlive it.
        registration = xt::RegistrationPtr();
        unload();
    }
}

// The code travels as the code of a status chain, cast to signed. The result is not examined, so a
// report the library refuses is not repeated.
void QRXXTControlEnvironment::reportQueueState(std::uint32_t code) {
    if (!registration) {
        return;
    }
    const StatusChain state(static_cast<std::int32_t>(code));
    StatusChain result;
    registration->serverStatus(state, result);
}

// The caller must still hold its own reference. The library stays loaded after this; it is
// unloaded in the destructor. Without a registration, as after an earlier close, there is nothing
// to end.
void QRXXTControlEnvironment::close() {
    // Held over the close, in which the library gives up its reference.
    addRef();
    // The points go on this thread, while the registration they report to is still held.
    points.destroyAll();
    endRegistration();
    release();
}

void QRXXTControlEnvironment::endRegistration() noexcept {
    xt::RegistrationPtr ending;
    // Swapped out before the close call, so anything that reaches this object during the close
    // finds no registration, and a second call returns early.
    ending.swap(registration);
    if (!ending) {
        return;
    }
    // This function is noexcept, so an exception that escaped from close would terminate the
    // process.
    main::ReportingFailures(__FILE__, __LINE__, [&] {
        StatusChain result;
        ending->close(result);
    });
}

void QRXXTControlEnvironment::unload() noexcept {
    // The interface pointer goes first, since the code behind it disappears with the library.
    library.releaseInterface();
    main::ReportingFailures(__FILE__, __LINE__, [&] { library.library().unload(); });
}

// ---- Library threads.

std::intptr_t QRXXTControlEnvironment::subscribe(const WideString& url, std::intptr_t clientHandle,
                                                 const ITEMSTATE& state, StatusChain& status) {
    std::intptr_t handle = 0;
    // A false answer and an exception give the same status, k_XTEngineRefused. handle is a local,
    // so it has to be filled in before createServerPoint returns.
    const std::int32_t code = GuardedCall(__FILE__, __LINE__, k_XTEngineRefused, [&] {
        return messages.createServerPoint(url.c_str(), clientHandle, &state, &handle, *this)
                   ? 0
                   : k_XTEngineRefused;
    });
    status.reset(code);
    // On failure the result is 0 even if the call had already written a handle.
    return code < 0 ? 0 : handle;
}

void QRXXTControlEnvironment::unsubscribe(std::intptr_t serverHandle, StatusChain& status) {
    // Status 0 says only that the call returned without throwing; whether the handle was known is
    // not reported. The same holds for requestDataChange and subscriptionAttributeChange.
    status.reset(GuardedCall(__FILE__, __LINE__, k_Fail, [&] {
        messages.deleteServerPoint(serverHandle, *this);
        return 0;
    }));
}

void QRXXTControlEnvironment::requestDataChange(std::intptr_t serverHandle, const VarData& value,
                                                zu::security::AccessTokenPtr token, StatusChain& status) {
    status.reset(GuardedCall(__FILE__, __LINE__, k_Fail, [&] {
        messages.requestDataChange(serverHandle, &value, *this, token);
        return 0;
    }));
}

void QRXXTControlEnvironment::subscriptionAttributeChange(std::intptr_t serverHandle, const ITEMSTATE& state,
                                                          StatusChain& status) {
    status.reset(GuardedCall(__FILE__, __LINE__, k_Fail, [&] {
        // Posts only with the flags valid.
        messages.activateServerPoint(serverHandle, &state, *this);
        return 0;
    }));
}

std::uint16_t QRXXTControlEnvironment::getAccessRights(std::intptr_t serverHandle,
                                                       zu::security::AccessTokenPtr token,
                                                       StatusChain& status) {
    std::uint16_t bits = 0;
    // Needs its answer within the call, as bits is a local that is returned directly.
    const std::int32_t code = GuardedCall(__FILE__, __LINE__, k_XTEngineRefused, [&] {
        return messages.checkAccessRights(serverHandle, token, &bits, *this) ? 0 : k_XTEngineRefused;
    });
    status.reset(code);
    // Bits written before a refusal are discarded: if bits held 3 and the check then failed, the
    // caller would get 0, meaning no rights.
    return code < 0 ? 0 : bits;
}

void QRXXTControlEnvironment::requestFlush(StatusChain& status) {
    // Only places the request, from a library thread; flush below is the step that calls the
    // library, on the message thread.
    status.reset(GuardedCall(__FILE__, __LINE__, k_Fail, [&] {
        messages.requestFlush();
        return 0;
    }));
}

IWendoBrowser* QRXXTControlEnvironment::newBrowser(const WideString&, IWendoBrowserReceiver& receiver,
                                                   StatusChain& status) {
    // Stays null when the construction throws, so the caller gets a null browser together with
    // k_Fail. The browser is made directly on the calling thread, without going through messages.
    IWendoBrowser* browser = nullptr;
    status.reset(GuardedCall(__FILE__, __LINE__, k_Fail, [&] {
        // The folder text is not used: the client sets its folder on the browser.
        browser = new Browser(receiver);
        return 0;
    }));
    return browser;
}

void QRXXTControlEnvironment::onConnectionChange(zu::wendoXT::HostsPtr, StatusChain& status) {
    // A change of hosts is acknowledged with success and changes nothing here: points and
    // registration stay as they are.
    status.reset(0);
}

// ---- Message thread.

void QRXXTControlEnvironment::addPoint(ServerPoint& point) {
    // points is used without a lock here and in the two methods below, so all three must stay on
    // the message thread.
    points.insert(point);
}

void QRXXTControlEnvironment::removePoint(ServerPoint& point) {
    points.remove(point);
}

ServerPoint* QRXXTControlEnvironment::getPoint(std::intptr_t serverHandle) {
    return points.find(serverHandle);
}

void QRXXTControlEnvironment::onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value,
                                           std::uint64_t quality, std::uint32_t status,
                                           const zu::vor::AbsTime* time) {
    // Values that arrive after endRegistration, or when the start failed, are dropped here.
    if (!registration) {
        return;
    }
    // Chains without a message or links: nothing is allocated per value.
    const StatusChain word(static_cast<std::int32_t>(status));
    StatusChain result;
    // result is not examined: a value the library refuses is neither kept nor sent again.
    registration->dataChange(handle, mask, value, quality, word, time, result);
}

void QRXXTControlEnvironment::onAccessChange(std::intptr_t handle) {
    // Follows the same rule as onDataChange, as do the two methods below: no registration, no
    // call, and the outcome in result is ignored.
    if (registration) {
        StatusChain result;
        registration->accessChange(handle, result);
    }
}

void QRXXTControlEnvironment::onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) {
    if (registration) {
        StatusChain result;
        registration->attributeChange(handle, details, result);
    }
}

void QRXXTControlEnvironment::flush() {
    if (registration) {
        StatusChain result;
        registration->flush(0, result);
    }
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
