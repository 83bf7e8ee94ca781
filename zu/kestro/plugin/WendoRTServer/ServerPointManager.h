// The classic control environment: registered with the protocol runtime as a control
// environment, it takes the runtime's calls (subscriptions, item states, client writes, access
// checks, browsing) and hands them to the thread hop; on the message thread it passes every
// report of its points to the runtime's real-time receiver.
//
// Threads: the runtime's operations (ICERealTime3) on the runtime's threads, touching only the
// message set and the atomic count; the IControlEnvironment operations, setServerStatus and
// disconnect on the message thread only, so the set of points needs no lock. Nothing thrown
// leaves into the runtime: a call that fails so answers 0x80004005.
#pragma once

#include "WendoRuntime.h"
#include "zu/kestro/plugin/WendoRTServer/IControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointSet.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/AtomicInt32.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

class CtrlEnvMessages;
struct ServerPointManagerTestAccess;

// The version text both environments register with.
extern const zu::vor::WChar k_CtrlEnvVersion[];

// Two words, low first, counting 100-ns units from 1601-01-01 00:00 UTC to time (rounded to
// the nearest, halves to even); both 0 without a time. A time before 1601 gives the words of
// its negative count.
FILETIME ToRuntimeTime(const zu::vor::AbsTime* time) noexcept;

class ServerPointManager : public ICERealTime3, public IControlEnvironment {
public:
    // Registers with the runtime under PlugInManager::k_CTRL_ENV_NAME. A refused registration
    // leaves the environment unregistered and silent; nothing is thrown.
    ServerPointManager(CtrlEnvMessages& messages, const zu::vor::WChar* serviceName);
    ServerPointManager(const ServerPointManager&) = delete;
    ServerPointManager& operator=(const ServerPointManager&) = delete;

    // ---- ICERealTime3, runtime threads.
    std::int32_t QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    std::int32_t NewBrowser(const zu::vor::WChar* folder, IWendoBrowserReceiver* receiver,
                            IWendoBrowser** browser) override;
    std::int32_t Subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle, const ITEMSTATE* state,
                           std::intptr_t* serverHandle) override;
    std::int32_t Unsubscribe(std::intptr_t serverHandle) override;
    std::int32_t RequestDataChange(std::intptr_t serverHandle, const VarData* value) override;
    std::int32_t SetState(std::intptr_t serverHandle, const ITEMSTATE* state) override;
    std::int32_t GetAccessRights(std::intptr_t serverHandle, std::uint32_t* rights,
                                 zu::security::IAccessToken* token, std::uint16_t* bits) override;
    std::int32_t OnConnectionChange(IHosts* hosts) override;
    std::int32_t getAccessRights(std::intptr_t serverHandle, zu::security::AccessTokenPtr token,
                                 std::uint16_t* bits) override;
    std::int32_t requestDataChange(std::intptr_t serverHandle, const VarData* value,
                                   zu::security::AccessTokenPtr token) override;

    // Destroys the points still held; they report nothing.
    virtual ~ServerPointManager();

    // ---- IControlEnvironment, message thread.
    void addPoint(ServerPoint& point) override;
    void removePoint(ServerPoint& point) override;
    ServerPoint* getPoint(std::intptr_t serverHandle) override;
    void onDataChange(std::intptr_t handle, std::uint32_t mask, const VarData* value, std::uint64_t quality,
                      std::uint32_t status, const zu::vor::AbsTime* time) override;
    void onAccessChange(std::intptr_t handle) override;
    void onAttributeChange(std::intptr_t handle, const ITEMDETAILS& details) override;
    void flush() override;

    // ---- Message thread, for the plug-in manager.
    // Brackets the status code between the registration's status-change operations.
    void setServerStatus(std::uint32_t code);
    // Destroys the remaining points (silently), then leaves the runtime: the registration is
    // closed and both runtime objects are released. Without a registration only the first.
    void disconnect();
    bool isRegistered() const noexcept { return registration != nullptr; }

private:
    friend struct ServerPointManagerTestAccess;
    // Takes over one reference to each of the two (either may be null).
    ServerPointManager(CtrlEnvMessages& messages, IWendoCERegistration* registration,
                       IWendoCEReceiver* receiver) noexcept;
    void releaseRuntimeObjects() noexcept;

    CtrlEnvMessages& messages;
    zu::vor::osdep::AtomicInt32 count;
    IWendoCERegistration* registration = nullptr;
    IWendoCEReceiver* receiver = nullptr;
    ServerPointSet points;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
