// The control environment as the XT server library sees it: the library calls these operations
// on its own threads, and every one answers through the status chain it is given (the library
// pre-sets it to 0x80004005).
#pragma once

#include "IAccessToken.h"
#include "WendoRuntime.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/SmartPtr.h"
#include "zu/vor/StatusChain.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace wendoXT {

// The hosts a connection change names; the environments ignore it.
class IHosts : public vor::RefCountedInterface<IHosts> {
protected:
    ~IHosts() = default;
};

using HostsPtr = vor::SmartPtr<IHosts, vor::AddRefCopyPolicy<IHosts>, vor::RefCountedReleasePolicy<IHosts>,
                               vor::PointerSPStoragePolicy<IHosts>>;

namespace qrxServer {

class IQRXXTControlEnvironment : public vor::RefCountedInterface<IQRXXTControlEnvironment> {
public:
    // A new subscription of url for the library's client handle; the server handle, 0 when
    // the status is negative.
    virtual std::intptr_t subscribe(const vor::WideString& url, std::intptr_t clientHandle,
                                    const ITEMSTATE& state, vor::StatusChain& status) = 0;
    virtual void unsubscribe(std::intptr_t serverHandle, vor::StatusChain& status) = 0;
    virtual void requestDataChange(std::intptr_t serverHandle, const VarData& value,
                                   security::AccessTokenPtr token, vor::StatusChain& status) = 0;
    virtual void subscriptionAttributeChange(std::intptr_t serverHandle, const ITEMSTATE& state,
                                             vor::StatusChain& status) = 0;
    // The protocol's access bits of the token's caller on the point.
    virtual std::uint16_t getAccessRights(std::intptr_t serverHandle, security::AccessTokenPtr token,
                                          vor::StatusChain& status) = 0;

protected:
    ~IQRXXTControlEnvironment() = default;
};

class IQRXXTControlEnvironment2 : public IQRXXTControlEnvironment {
public:
    virtual void requestFlush(vor::StatusChain& status) = 0;
    // A browser with one reference for the caller, or null.
    virtual IWendoBrowser* newBrowser(const vor::WideString& folder, IWendoBrowserReceiver& receiver,
                                      vor::StatusChain& status) = 0;

protected:
    ~IQRXXTControlEnvironment2() = default;
};

class IQRXXTControlEnvironment3 : public IQRXXTControlEnvironment2 {
public:
    virtual void onConnectionChange(HostsPtr hosts, vor::StatusChain& status) = 0;
    virtual ~IQRXXTControlEnvironment3() = default;
};

using ControlEnvironmentPtr =
    vor::SmartPtr<IQRXXTControlEnvironment3, vor::AddRefCopyPolicy<IQRXXTControlEnvironment3>,
                  vor::RefCountedReleasePolicy<IQRXXTControlEnvironment3>,
                  vor::PointerSPStoragePolicy<IQRXXTControlEnvironment3>>;

} // namespace qrxServer
} // namespace wendoXT
} // namespace zu
