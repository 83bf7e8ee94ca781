// The protocol server plug-in. What the thread hop needs of it so far: the engine's message thread,
// on which it was made, and its XT control environment.
#pragma once

#include "zu/vor/WChar.h"
#include "zu/vor/osdep/Thread.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

class QRXXTControlEnvironment;
struct PlugInManagerTestAccess;

class PlugInManager {
public:
    // The name under which the classic control environment registers.
    static const zu::vor::WChar k_CTRL_ENV_NAME[];

    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    // The thread that made the plug-in: the engine's message thread.
    const zu::vor::osdep::ThreadID& getOwnerThread() const noexcept { return ownerThread; }
    // Null while the XT mode is off or failed to start.
    QRXXTControlEnvironment* getXTEnvironment() const noexcept { return xtEnvironment; }

private:
    friend struct PlugInManagerTestAccess;

    explicit PlugInManager(const zu::vor::osdep::ThreadID& owner) noexcept : ownerThread(owner) {}
    ~PlugInManager() = default;

    QRXXTControlEnvironment* xtEnvironment = nullptr;
    zu::vor::osdep::ThreadID ownerThread;
};

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
