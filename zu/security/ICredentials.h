// A user's credentials as the security service holds them (the client user and the alarm
// user). The engine implements none; it holds them through a counted pointer and compares
// them.
//
// Declaration order is the order of the virtual table slots: credentials come from plug-ins
// built apart.
#pragma once

#include "zu/vor/Guid.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/SmartPtr.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace security {

class ICredentials : public vor::RefCountedInterface<ICredentials> {
public:
    virtual vor::WideString getName() const = 0;
    virtual vor::Guid getId() const = 0;
    virtual std::uint32_t getFlags() const = 0;
    // Two places in the table that the engine never calls.
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual vor::Vector<std::uint8_t> getData() const = 0;
    virtual std::uint32_t getKind() const = 0;
    virtual std::uint32_t getType() const = 0;

protected:
    ~ICredentials() = default;
};

using CredentialsPtr =
    vor::SmartPtr<ICredentials, vor::AddRefCopyPolicy<ICredentials>,
                  vor::RefCountedReleasePolicy<ICredentials>, vor::PointerSPStoragePolicy<ICredentials>>;

} // namespace security
} // namespace zu
