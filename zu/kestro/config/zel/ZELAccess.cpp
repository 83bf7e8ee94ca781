/*
 * Ties the storage service's initialisation to an object's lifetime and fetches the storage
 * interface together with its transaction lock. The constructor and destructor make one matching
 * pair of loader calls. The request goes through the loader, and the lock interface is then
 * queried from the storage it returned.
 */
#include "zu/kestro/config/zel/ZELAccess.h"

#include "zu/kestro/config/zel/SharedLock.h"
#include "zu/kestro/config/zel/YomInitialize.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

namespace {

const char* const k_SourceFile = "zu/kestro/config/zel/ZELAccess";

} // namespace

ZELAccess::ZELAccess() {
    YomInitialize();
}

ZELAccess::~ZELAccess() {
    YomUninitialize();
}

void ZELAccess::getInterfaces(const vor::WideString& name, ZelPtr<IzelStorage>& storage,
                              ZelPtr<IzelSynchronizedConfiguration>& synchronized) const {
    ZELCONFIGREQUEST request{};
    request.size = sizeof request;
    request.flags = 0x22;
    // The request starts zeroed, so an empty name leaves the pointer null and the flags at 0x22; a
    // given name makes them 0x23. The request borrows the characters of name for the call.
    if (!name.empty()) {
        request.flags |= 0x1;
        request.name = name.c_str();
    }
    request.value = 0x1840;
    request.group = SharedLock::GroupName;

    std::int32_t status = ZEL_E_FAIL;
    // Adopted before the status is looked at, so an interface that arrives with a failure is
    // released on the way out.
    const ZelPtr<IzelStorage> handed = ZelPtr<IzelStorage>::adopt(YomGetConfigurationEx(&request, &status));
    if (!handed || status < 0) {
        if (status == ZEL_E_NOCONFIGURATION)
            throw ZELKstCfgInterfaceNotFound(k_SourceFile, k_NoInterfaceLine);
        ThrowStatus("Failed to get YOM Configuration interface for Kestro", status < 0 ? status : ZEL_E_FAIL,
                    k_SourceFile, k_NoConfigurationLine);
    }

    void* sync = nullptr;
    status = handed->QueryInterface(IID_IzelSynchronizedConfiguration, &sync);
    const ZelPtr<IzelSynchronizedConfiguration> lock =
        ZelPtr<IzelSynchronizedConfiguration>::adopt(static_cast<IzelSynchronizedConfiguration*>(sync));
    if (status < 0 || !lock)
        ThrowStatus("Failed to get YOM Synchronize Interface", status < 0 ? status : ZEL_E_FAIL, k_SourceFile,
                    k_NoSynchronizeLine);

    // The outputs are assigned only once both interfaces are there, so a throw above leaves the
    // caller's pointers unchanged.
    storage = handed;
    synchronized = lock;
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
