/*
 * Joins the classic protocol runtime to the server's points. The constructor registers the object
 * and fetches the receiver; after that, subscriptions, writes, item states and rights checks
 * arrive on runtime threads and are handed to the message object with this manager as their
 * environment. On the message thread the points enter and leave the set here, and their reports go
 * on to the receiver. A manager that failed to register stays usable but silent, because the
 * reporting methods test for null. Call disconnect before giving up the creator's reference.
 */
#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"

#include "zu/kestro/plugin/WendoRTServer/Browser.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/GuardedCall.h"
#include "zu/kestro/plugin/WendoRTServer/PlugInManager.h"
#include "zu/kestro/plugin/WendoRTServer/RuntimeObject.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPoint.h"
#include "zu/vor/TimeUnits.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

const zu::vor::WChar k_CtrlEnvVersion[] = u"5.5.0.49152";

namespace {

constexpr std::uint32_t k_Epoch1601 = 1601;
constexpr std::uint32_t k_Unit100ns = 0x36CAD7C2u;
constexpr std::int32_t k_RoundToNearestEven = 1;
// The registration's kind and the status group its server status belongs to.
constexpr std::int32_t k_RegistrationKind = 1;
constexpr std::int32_t k_StatusGroup = 1;

} // namespace

// Gives a zero FILETIME for a null time. The count is split into halves: 0x100000002 becomes low 2
// and high 1, and -1 becomes 0xFFFFFFFF in both.
FILETIME ToRuntimeTime(const zu::vor::AbsTime* time) noexcept {
    FILETIME out{0, 0};
    if (time == nullptr) {
        return out;
    }
    const std::int64_t count =
        nZUSS100::TimeToEpochCount(*time, k_Epoch1601, k_Unit100ns, k_RoundToNearestEven, nullptr);
    // The count's two's-complement bits, split by arithmetic so both builds agree.
    const std::uint64_t bits = static_cast<std::uint64_t>(count);
    out.dwLowDateTime = static_cast<std::uint32_t>(bits & 0xFFFFFFFFu);
    out.dwHighDateTime = static_cast<std::uint32_t>(bits >> 32);
    return out;
}

// The count starts at 1 for the creator, so references the runtime takes and drops during
// registration cannot delete the object. Both messages and count are set before the object is
// handed out, as the runtime's calls need them.
ServerPointManager::ServerPointManager(CtrlEnvMessages& messages_, const zu::vor::WChar* serviceName)
    : messages(messages_), count(1) {
    try {
        IWendoCERegistration* made = nullptr;
        if (RegisterControlEnvTQ2(PlugInManager::k_CTRL_ENV_NAME, serviceName, k_CtrlEnvVersion, this, &made,
                                  k_RegistrationKind) >= 0 &&
            made != nullptr) {
            registration = made;
            IWendoCEReceiver* got = nullptr;
            if (GetRealTimeReceiver(registration, &got) >= 0 && got != nullptr) {
                receiver = got;
                return;
            }
            if (got != nullptr) {
                got->Release();
            }
            // Without a receiver nothing could be reported: the runtime must not route to it.
            registration->Close();
        } else if (made != nullptr) {
            // The status was a failure but an object came back: it is kept just long enough to be
            // released below, without a Close.
            registration = made;
        }
    } catch (const std::exception& e) {
        zu::vor::ReportUnexpectedException(&e, __FILE__, __LINE__);
    } catch (...) {
        zu::vor::ReportUnexpectedException(nullptr, __FILE__, __LINE__);
    }
    // Not registered: silent from here on, not retried.
    releaseRuntimeObjects();
}

// Takes over one reference to each object without adding its own; releaseRuntimeObjects gives them
// back later. Either pointer may be null.
ServerPointManager::ServerPointManager(CtrlEnvMessages& messages_, IWendoCERegistration* registration_,
                                       IWendoCEReceiver* receiver_) noexcept
    : messages(messages_), count(1), registration(registration_), receiver(receiver_) {}

ServerPointManager::~ServerPointManager() {
    // Each point calls back removePoint from its destructor, so the points must go while the
    // manager and its set are still whole.
    points.destroyAll();
    releaseRuntimeObjects();
}

// The members are cleared before the releases, so a call that comes back in meanwhile finds null
// and reports nothing. A second call has nothing left to release.
void ServerPointManager::releaseRuntimeObjects() noexcept {
    IWendoCEReceiver* oldReceiver = receiver;
    IWendoCERegistration* oldRegistration = registration;
    receiver = nullptr;
    registration = nullptr;
    if (oldReceiver != nullptr) {
        oldReceiver->Release();
    }
    if (oldRegistration != nullptr) {
        oldRegistration->Release();
    }
}

// ---- Runtime threads.

std::int32_t ServerPointManager::QueryInterface(const IID& iid, void** out) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        if (out == nullptr) {
            return wendo::k_Fail;
        }
        // The same pointer answers all three identifiers, as COM requires one stable identity for
        // IUnknown.
        if (iid == IID_IUnknown || iid == IID_ICEREALTIME || iid == IID_ICEREALTIME3) {
            *out = static_cast<ICERealTime3*>(this);
            AddRef();
            return wendo::k_OK;
        }
        *out = nullptr;
        return wendo::k_NoInterface;
    });
}

std::uint32_t ServerPointManager::AddRef() {
    return static_cast<std::uint32_t>(count.increment());
}

std::uint32_t ServerPointManager::Release() {
    return ReleaseRuntimeObject(this, count);
}

// The receiver parameter hides the member of that name: it is the client's receiver for browsing,
// not the one that takes the points' reports.
std::int32_t ServerPointManager::NewBrowser(const zu::vor::WChar*, IWendoBrowserReceiver* receiver,
                                            IWendoBrowser** browser) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        if (browser == nullptr) {
            return wendo::k_Fail;
        }
        *browser = nullptr;
        if (receiver == nullptr) {
            return wendo::k_Fail;
        }
        // The folder text is not used: the client sets its folder on the browser.
        *browser = new Browser(*receiver);
        return wendo::k_OK;
    });
}

std::int32_t ServerPointManager::Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                           const ITEMSTATE* state, std::intptr_t* serverHandle) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        return messages.createServerPoint(url, clientHandle, state, serverHandle, *this) ? wendo::k_OK
                                                                                         : wendo::k_Fail;
    });
}

// The k_OK answer tells only that the request was passed on; what became of the point is not
// reported here.
std::int32_t ServerPointManager::Unsubscribe(std::intptr_t serverHandle) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        messages.deleteServerPoint(serverHandle, *this);
        return wendo::k_OK;
    });
}

std::int32_t ServerPointManager::RequestDataChange(std::intptr_t serverHandle, const VarData* value) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        // Judged on the message thread as the anonymous caller.
        messages.requestDataChange(serverHandle, value, *this, zu::security::AccessTokenPtr());
        return wendo::k_OK;
    });
}

std::int32_t ServerPointManager::SetState(std::intptr_t serverHandle, const ITEMSTATE* state) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        messages.activateServerPoint(serverHandle, state, *this);
        return wendo::k_OK;
    });
}

// Leaves the output untouched; rights are answered by the getAccessRights overload below, which
// takes the token as an AccessTokenPtr.
std::int32_t ServerPointManager::GetAccessRights(std::intptr_t, std::uint32_t*, zu::security::IAccessToken*,
                                                 std::uint16_t*) {
    return wendo::k_NotImplemented;
}

std::int32_t ServerPointManager::OnConnectionChange(IHosts*) {
    return wendo::k_OK;
}

std::int32_t ServerPointManager::getAccessRights(std::intptr_t serverHandle,
                                                 zu::security::AccessTokenPtr token, std::uint16_t* bits) {
    const std::int32_t status = GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        return messages.checkAccessRights(serverHandle, token, bits, *this) ? wendo::k_OK : wendo::k_Fail;
    });
    // A failed check must read as no rights, even for a caller that looks at the bits and not at
    // the status.
    if (status < 0 && bits != nullptr) {
        *bits = 0;
    }
    return status;
}

std::int32_t ServerPointManager::requestDataChange(std::intptr_t serverHandle, const VarData* value,
                                                   zu::security::AccessTokenPtr token) {
    return GuardedCall(__FILE__, __LINE__, wendo::k_Fail, [&] {
        messages.requestDataChange(serverHandle, value, *this, token);
        return wendo::k_OK;
    });
}

// ---- Message thread.

void ServerPointManager::addPoint(ServerPoint& point) {
    if (registration != nullptr) {
        registration->ItemAdded(point.getHandle(), 1);
    }
    points.insert(point);
}

void ServerPointManager::removePoint(ServerPoint& point) {
    points.remove(point);
}

ServerPoint* ServerPointManager::getPoint(std::intptr_t serverHandle) {
    return points.find(serverHandle);
}

void ServerPointManager::onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value,
                                      std::uint64_t quality, std::uint32_t, const zu::vor::AbsTime* time) {
    if (receiver == nullptr) {
        return;
    }
    // ServerPoint passes a null time only with masks that lack k_DataTime, so the zero time sent
    // then is not marked as valid.
    const FILETIME converted = ToRuntimeTime(time);
    // The classic receiver takes no status word: 0 stands in its place whatever the mask says.
    receiver->OnDataChange(handle, mask, value, quality, 0, &converted);
}

void ServerPointManager::onAccessChange(std::intptr_t handle) {
    if (receiver != nullptr) {
        receiver->OnAccessChange(handle);
    }
}

void ServerPointManager::onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) {
    if (receiver != nullptr) {
        receiver->OnAttributeChange(handle, &details);
    }
}

// Each report has already gone straight to the receiver, so nothing is held back here.
void ServerPointManager::flush() {}

// The change is bracketed by begin and end calls for the same status group. Without a registration
// the code is dropped, not kept for later.
void ServerPointManager::setServerStatus(std::uint32_t code) {
    if (registration == nullptr) {
        return;
    }
    registration->BeginStatusChange(k_StatusGroup);
    registration->SetServerStatus(k_StatusGroup, code);
    registration->EndStatusChange(k_StatusGroup);
}

void ServerPointManager::disconnect() {
    // Held over the close, whose release of the runtime's reference may otherwise be the last.
    AddRef();
    // The points go on this thread, before the receiver they report to.
    points.destroyAll();
    if (registration != nullptr) {
        registration->Close();
        releaseRuntimeObjects();
    }
    // This may delete the object, so no member may be touched after it. A repeated disconnect,
    // while the caller still holds a reference, finds no points and no registration.
    Release();
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
