// The XT server library "zuqrxxts": its entry, its root interface and the registration of a
// control environment. The library is loaded at run time; its entry is found by its mangled
// name in the system symbol table.
//
// Threads: the root interface and the registration are called on the engine's message thread;
// the library calls a registered environment on its own threads until the registration is
// closed, and after the close it calls nothing and holds no reference to it.
#pragma once

#include "IQRXXTControlEnvironment.h"
#include "WendoRuntime.h"
#include "wendo/qystatic/VarData.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/SmartPtr.h"
#include "zu/vor/StatusChain.h"
#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace wendoXT {
namespace qrxServer {

// The id that asks the entry for IQRXXT3.
constexpr std::uint32_t k_QRXXT3InterfaceID = 2000;
// zu::wendoXT::qrxServer::GetInterface(unsigned long, zu::vor::StatusChain&)
constexpr const char k_GetInterfaceSymbol[] =
    "_ZN2zu7wendoXT9qrxServer12GetInterfaceEmRNS_3vor11StatusChainE";

// An environment's registration with the library. Each operation sets its result chain.
class IQRXXTRegistration : public vor::RefCountedInterface<IQRXXTRegistration> {
public:
    // New data of a subscription; the status word travels as the code of status.
    virtual void dataChange(std::intptr_t clientHandle, std::uint32_t mask, const VarData* value,
                            std::uint64_t quality, const vor::StatusChain& status, const vor::AbsTime* time,
                            vor::StatusChain& result) = 0;
    virtual void attributeChange(std::intptr_t clientHandle, const ITEMDETAILS& details,
                                 vor::StatusChain& result) = 0;
    virtual void accessChange(std::intptr_t clientHandle, vor::StatusChain& result) = 0;
    // The server's state as the code of status: 0 normal, 0x0ABC7000 the engine queue close to
    // overflow, 0x0ABC7001 overflown.
    virtual void serverStatus(const vor::StatusChain& status, vor::StatusChain& result) = 0;
    virtual void unused6(vor::StatusChain& result) = 0;
    virtual void unused7(vor::StatusChain& result) = 0;
    virtual void unused8(vor::StatusChain& result) = 0;
    virtual void unused9(vor::StatusChain& result) = 0;
    // Ends the registration: waits for the library's calls into the environment in flight,
    // then gives up its reference to it.
    virtual void close(vor::StatusChain& result) = 0;
    // Delivers what is pending.
    virtual void flush(std::int32_t which, vor::StatusChain& result) = 0;
    virtual ~IQRXXTRegistration() = default;
};

using RegistrationPtr = vor::SmartPtr<IQRXXTRegistration, vor::AddRefCopyPolicy<IQRXXTRegistration>,
                                      vor::RefCountedReleasePolicy<IQRXXTRegistration>,
                                      vor::PointerSPStoragePolicy<IQRXXTRegistration>>;

class IQRXXT3 : public vor::RefCountedInterface<IQRXXT3> {
public:
    virtual void unused2(vor::StatusChain& status) = 0;
    virtual void unused3(vor::StatusChain& status) = 0;
    // Registers an environment under its name; the library keeps a reference to it until the
    // registration is closed. Null with a negative status when it cannot.
    virtual RegistrationPtr registerControlEnvironment(const vor::WideString& environmentName,
                                                       const vor::WideString& serviceName,
                                                       const vor::WideString& version,
                                                       ControlEnvironmentPtr environment,
                                                       vor::StatusChain& status) = 0;
    virtual ~IQRXXT3() = default;
};

// The library's entry: for id 2000 an IQRXXT3 (a new object, its count 0), else null; the
// status tells.
vor::IRefCounted* GetInterface(unsigned long interfaceId, vor::StatusChain& status);

} // namespace qrxServer
} // namespace wendoXT
} // namespace zu
