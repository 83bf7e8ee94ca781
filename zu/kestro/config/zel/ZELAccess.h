// Keeps the storage libraries initialised while it exists, and asks them for the engine's two
// service interfaces.
#pragma once

#include "zel.h"
#include "zu/kestro/config/zel/ZelPtr.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class ZELAccess {
public:
    // Initialises the libraries; their status is not looked at (a failure shows at the request).
    ZELAccess();
    ~ZELAccess();
    ZELAccess(const ZELAccess&) = delete;
    ZELAccess& operator=(const ZELAccess&) = delete;

    // The storage and its transaction lock, one reference each. ZELKstCfgInterfaceNotFound when
    // the library has no configuration interface for this client, else ZELException; nothing is
    // held then. An empty name is not passed on.
    void getInterfaces(const vor::WideString& name, ZelPtr<IzelStorage>& storage,
                       ZelPtr<IzelSynchronizedConfiguration>& synchronized) const;

    static constexpr std::uint32_t k_NoInterfaceLine = 67;
    static constexpr std::uint32_t k_NoConfigurationLine = 69;
    static constexpr std::uint32_t k_NoSynchronizeLine = 77;
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
