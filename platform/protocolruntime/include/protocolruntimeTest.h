// For tests only, never used by product code: an access token whose identity a test sets. Counted
// thread-safely: a client's token travels with its requests to the runtime's and the engine's
// threads, as the runtime's own tokens do.
#pragma once

#include "IAccessToken.h"

#include <cstdint>
#include <vector>

namespace protocolruntimetest {

class AccessToken : public zu::vor::RefCountedImplementation<zu::security::IAccessToken,
                                                             zu::vor::RefCountedThreadSafePolicy> {
public:
    AccessToken(const zu::vor::Guid& domain, const zu::vor::Guid& user,
                const std::vector<zu::vor::Guid>& groups, std::uint32_t address)
        : domain_(domain), user_(user), groups_(groups), address_(address) {}

    // A counted pointer that holds the one reference to a new token.
    static zu::security::AccessTokenPtr make(const zu::vor::Guid& domain, const zu::vor::Guid& user,
                                             const std::vector<zu::vor::Guid>& groups,
                                             std::uint32_t address) {
        AccessToken* token = new AccessToken(domain, user, groups, address);
        token->addRef();
        return zu::security::AccessTokenPtr(token);
    }

    zu::vor::Guid getUserID() const override { return user_; }
    zu::vor::Guid getDomainID() const override { return domain_; }
    zu::vor::Vector<zu::vor::Guid> getGroupIDs() const override {
        return zu::vor::Vector<zu::vor::Guid>(groups_.begin(), groups_.end());
    }
    std::uint32_t getAddress() const override { return address_; }

private:
    zu::vor::Guid domain_;
    zu::vor::Guid user_;
    std::vector<zu::vor::Guid> groups_;
    std::uint32_t address_;
};

} // namespace protocolruntimetest
