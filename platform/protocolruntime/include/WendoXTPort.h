// How the XT server library stand-in hands an XT-mode control environment to the runtime, which
// routes subscriptions to it as to a classic one and takes its reports through the sink it gets.
#pragma once

#include "WendoRuntime.h"

namespace wendo {

// Implemented by the XT library stand-in; the runtime calls it on its threads only.
class IXTEnvironmentPort {
public:
    virtual std::int32_t subscribe(const zu::vor::WChar* url, std::intptr_t clientHandle,
                                   const ITEMSTATE& state, std::intptr_t& serverHandle) = 0;
    virtual void unsubscribe(std::intptr_t serverHandle) = 0;
    virtual void requestDataChange(std::intptr_t serverHandle, const VarData& value,
                                   zu::security::AccessTokenPtr token) = 0;
    virtual void setState(std::intptr_t serverHandle, const ITEMSTATE& state) = 0;
    virtual std::int32_t getAccessRights(std::intptr_t serverHandle, zu::security::AccessTokenPtr token,
                                         std::uint16_t& bits) = 0;
    // One reference for the caller; null when none can be made.
    virtual IWendoBrowser* newBrowser() = 0;
    // The runtime's reference goes: no call follows.
    virtual void releasePort() = 0;

protected:
    ~IXTEnvironmentPort() = default;
};

// The runtime's side, called by the stand-in on any thread.
class IXTEnvironmentSink {
public:
    virtual void onDataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                              std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime* time) = 0;
    virtual void onAccessChange(std::intptr_t clientHandle) = 0;
    virtual void onAttributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details) = 0;
    // Ends the registration: waits for calls in flight, then releases the port. No call on the
    // sink after that.
    virtual void close() = 0;

protected:
    ~IXTEnvironmentSink() = default;
};

// Registers an XT environment under its name; sink receives the runtime's side.
std::int32_t RegisterXTEnvironment(const zu::vor::WChar* environmentName, const zu::vor::WChar* serviceName,
                                   IXTEnvironmentPort* port, IXTEnvironmentSink** sink);

} // namespace wendo
