#include "zu/kestro/plugin/WendoRTServer/AnonymousAccessToken.h"

#include "zu/vor/Guid.h"
#include "zu/vor/RefCounted.h"
#include "zu/vor/Vector.h"

namespace zu {
namespace kestro {
namespace plugin {
namespace WendoRTServer {

namespace {

class Anonymous final
    : public vor::RefCountedImplementation<security::IAccessToken, vor::RefCountedThreadSafePolicy> {
public:
    vor::Guid getUserID() const override { return vor::Guid(); }
    vor::Guid getDomainID() const override { return vor::Guid(); }
    vor::Vector<vor::Guid> getGroupIDs() const override { return vor::Vector<vor::Guid>(); }
    std::uint32_t getAddress() const override { return 0; }
};

// Holds a reference of its own that is never given back, so the token outlives every holder, also
// those released by other files' static destructors.
Anonymous* Instance() {
    static Anonymous* const instance = [] {
        Anonymous* token = new Anonymous;
        token->addRef();
        return token;
    }();
    return instance;
}

} // namespace

const security::AccessTokenPtr& AnonymousAccessToken() noexcept {
    static const security::AccessTokenPtr token = [] {
        Anonymous* anonymous = Instance();
        anonymous->addRef();
        return security::AccessTokenPtr(anonymous);
    }();
    return token;
}

const security::AccessTokenPtr& TokenOrAnonymous(const security::AccessTokenPtr& token) noexcept {
    return token ? token : AnonymousAccessToken();
}

} // namespace WendoRTServer
} // namespace plugin
} // namespace kestro
} // namespace zu
