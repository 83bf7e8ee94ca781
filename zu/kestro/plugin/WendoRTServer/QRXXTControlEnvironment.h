// The control environment of the XT mode: it loads the XT server library, registers with it,
// and from then on takes the library's calls (subscriptions, writes, item states, access
// checks, flushes, browsing) on the library's threads, handing them to the thread hop; on the
// message thread it passes its points' reports to the library's registration.
//
// Threads: the library's operations (IQRXXTControlEnvironment3) on the library's threads,
// touching only the message set and the atomic count; initialize, reportQueueState, close, the
// IControlEnvironment operations and destruction on the message thread, so the set of points
// needs no lock. Nothing thrown leaves into the library: a call that fails so answers
// 0x80004005, or 0x8ABC5007 for subscribe and getAccessRights.
#pragma once

#include "IQRXXT3.h"
#include "IQRXXTControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointSet.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/SharedLibraryInterfaceLoader.h"
#include "zu/vor/StatusChain.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

class CtrlEnvMessages;
struct QRXXTControlEnvironmentTestAccess;

// Statuses the environment gives the library.
constexpr std::int32_t k_XTEngineRefused = zu::vor::exception::ErrorCode(0x8ABC5007u);

class QRXXTControlEnvironment
    : public zu::vor::RefCountedImplementation<zu::wendoXT::qrxServer::IQRXXTControlEnvironment3,
                                               zu::vor::RefCountedThreadSafePolicy>,
      public IControlEnvironment {
public:
    // Count 0: the creator takes the first reference.
    explicit QRXXTControlEnvironment(CtrlEnvMessages& messages) noexcept;
    QRXXTControlEnvironment(const QRXXTControlEnvironment&) = delete;
    QRXXTControlEnvironment& operator=(const QRXXTControlEnvironment&) = delete;

    // ---- Message thread, for the plug-in manager.
    // Loads the library and registers with it; a negative status on return is a failure, and
    // then nothing stays loaded: 0x8ABC7021 when no library gave the entry, 0x80004002 when the
    // entry answered no interface or one of another type.
    void initialize(const zu::vor::WideString& serviceName, zu::vor::StatusChain& status);
    // The engine queue's state: k_QueueNormalStatus, k_QueueCloseToOverflowStatus or
    // k_QueueOverflownStatus.
    void reportQueueState(std::uint32_t code);
    // Destroys the remaining points (silently), then closes the registration and forgets it.
    void close();

    // ---- IQRXXTControlEnvironment3, library threads.
    std::intptr_t subscribe(const zu::vor::WideString& url, std::intptr_t clientHandle,
                            const ITEMSTATE& state, zu::vor::StatusChain& status) override;
    void unsubscribe(std::intptr_t serverHandle, zu::vor::StatusChain& status) override;
    void requestDataChange(std::intptr_t serverHandle, const VarData& value,
                           zu::security::AccessTokenPtr token, zu::vor::StatusChain& status) override;
    void subscriptionAttributeChange(std::intptr_t serverHandle, const ITEMSTATE& state,
                                     zu::vor::StatusChain& status) override;
    std::uint16_t getAccessRights(std::intptr_t serverHandle, zu::security::AccessTokenPtr token,
                                  zu::vor::StatusChain& status) override;
    void requestFlush(zu::vor::StatusChain& status) override;
    IWendoBrowser* newBrowser(const zu::vor::WideString& folder, IWendoBrowserReceiver& receiver,
                              zu::vor::StatusChain& status) override;
    void onConnectionChange(zu::wendoXT::HostsPtr hosts, zu::vor::StatusChain& status) override;

    // Destroys the points still held, closes a registration still held, then unloads.
    ~QRXXTControlEnvironment() override;

    // ---- IControlEnvironment, message thread. The reports do nothing without a registration.
    void addPoint(ServerPoint& point) override;
    void removePoint(ServerPoint& point) override;
    ServerPoint* getPoint(std::intptr_t serverHandle) override;
    void onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value, std::uint64_t quality,
                      std::uint32_t status, const zu::vor::AbsTime* time) override;
    void onAccessChange(std::intptr_t handle) override;
    void onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) override;
    void flush() override;

private:
    friend struct QRXXTControlEnvironmentTestAccess;
    void endRegistration() noexcept;
    void unload() noexcept;

    CtrlEnvMessages& messages;
    // Declared before the registration, so that it outlives it.
    zu::vor::SharedLibraryInterface<zu::wendoXT::qrxServer::IQRXXT3> library;
    zu::wendoXT::qrxServer::RegistrationPtr registration;
    ServerPointSet points;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
