// The interfaces that the interface loader's test obtains from a loaded module.
#pragma once

#include "zu/vor/RefCounted.h"

#include <cstdint>

namespace zu {
namespace vortest {

class ITestService : public vor::RefCountedInterface<ITestService> {
public:
    virtual std::int32_t answer() = 0;
    virtual ~ITestService() {}
};

class IOtherService : public vor::RefCountedInterface<IOtherService> {
public:
    virtual void other() = 0;
    virtual ~IOtherService() {}
};

// Interface id the module answers.
constexpr std::uint32_t k_TestServiceId = 2000;

} // namespace vortest
} // namespace zu
