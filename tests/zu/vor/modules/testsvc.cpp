// A library with a C++ entry, found by its mangled name, that hands out an ITestService. The
// common library's functions it calls are those of the loading executable.
#include "TestService.h"

#include "zu/vor/StatusChain.h"

namespace zu {
namespace vortest {

namespace {

class Service : public vor::RefCountedImplementation<ITestService, vor::RefCountedThreadSafePolicy> {
public:
    std::int32_t answer() override { return 42; }
};

} // namespace

vor::IRefCounted* GetInterface(unsigned long interfaceId, vor::StatusChain& status) {
    if (interfaceId != k_TestServiceId) {
        status.setCode(vor::exception::ErrorCode(0x80004002u));
        return nullptr;
    }
    status.reset(0);
    return new Service;
}

} // namespace vortest
} // namespace zu
