// The protocol server plug-in: starts the runtime's socket layer (through its entry), hands the
// engine's services to the server's objects, builds the thread hop's message set, starts the
// control environments of the enabled protocol modes, registers the engine's processes with
// the runtime and reports the main queue's fill state to the clients as a server status.
//
// Threads: made, used and released on the engine's message thread only.
#pragma once

#include "zu/kestro/message/IMessageQueueStateReceiver.h"
#include "zu/kestro/plugin/IRealTimeServerPlugIn.h"
#include "zu/vor/WChar.h"
#include "zu/vor/osdep/Thread.h"

#include <cstdint>
#include <memory>

namespace zu {
namespace kestro {
namespace plugin {

class IPlugInRx3;

namespace WendoRTServer {

class CtrlEnvMessages;
class ProcessRegistry;
class QRXXTControlEnvironment;
class ServerPointManager;
struct PlugInManagerTestAccess;

class PlugInManager : public IRealTimeServerPlugIn, public zu::kestro::message::IMessageQueueStateReceiver {
public:
    // The name under which the classic control environment registers.
    static const zu::vor::WChar k_CTRL_ENV_NAME[];

    // On the message thread. What the environments fail at is reported, not thrown; a failure
    // of the host's services or of an allocation throws.
    explicit PlugInManager(IPlugInRx3& host);
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    // ---- IRealTimeServerPlugIn
    zu::vor::WideString getName() override;
    PlugInType getType() override;
    void release() override;
    // The duplicate exception of the runtime leaves, and nothing is added.
    void registerProcess(const zu::vor::WideString& processName) override;
    // The first registration whose name equals processName, ASCII case ignored; nothing for none.
    void unregisterProcess(const zu::vor::WideString& processName) override;

    ~PlugInManager() override;

    // ---- IMessageQueueStateReceiver: the classic environment hears it first.
    void stateChanged(unsigned int queueID, MessageQueueState state) override;
    zu::vor::Interface* getInterface(InterfaceID id) override;

    // The thread that made the plug-in: the engine's message thread.
    const zu::vor::osdep::ThreadID& getOwnerThread() const noexcept { return ownerThread; }
    // Null while the XT mode is off or failed to start.
    QRXXTControlEnvironment* getXTEnvironment() const noexcept { return xtEnvironment; }
    ServerPointManager* getClassicEnvironment() const noexcept { return classicEnvironment; }

private:
    friend struct PlugInManagerTestAccess;

    // For tests: a manager that owns nothing, made on a given message thread.
    explicit PlugInManager(const zu::vor::osdep::ThreadID& owner) noexcept;

    std::unique_ptr<ProcessRegistry> processes;
    std::unique_ptr<CtrlEnvMessages> messages;
    ServerPointManager* classicEnvironment = nullptr; // one reference
    QRXXTControlEnvironment* xtEnvironment = nullptr; // one reference, but for tests
    IPlugInRx3* host = nullptr;                       // not owned
    std::uint32_t kestroQueueID = 0;
    zu::vor::osdep::ThreadID ownerThread;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
