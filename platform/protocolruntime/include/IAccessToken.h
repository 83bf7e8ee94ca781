// The identity of a remote caller, handed over by the protocol runtime with each client
// request; the engine holds it through a counted pointer and never implements it.
#pragma once

#include "zu/vor/Guid.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/SmartPtr.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace security {

class IAccessToken : public vor::RefCountedInterface<IAccessToken> {
public:
    virtual vor::Guid getUserID() const = 0;
    virtual vor::Guid getDomainID() const = 0;
    virtual vor::Vector<vor::Guid> getGroupIDs() const = 0;
    // The caller's IPv4 address, the first part of the dotted text in the top byte.
    virtual std::uint32_t getAddress() const = 0;
    virtual ~IAccessToken() = default;
};

using AccessTokenPtr =
    vor::SmartPtr<IAccessToken, vor::AddRefCopyPolicy<IAccessToken>,
                  vor::RefCountedReleasePolicy<IAccessToken>, vor::PointerSPStoragePolicy<IAccessToken>>;

} // namespace security
} // namespace zu
