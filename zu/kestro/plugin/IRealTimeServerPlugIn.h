// A real-time server plug-in: it publishes the processes of the configuration tree to network
// clients. The configuration subsystem announces each process by name.
#pragma once

#include "zu/kestro/plugin/IPlugIn.h"
#include "zu/vor/StringBase.h"

namespace zu {
namespace kestro {
namespace plugin {

class IRealTimeServerPlugIn : public IPlugIn {
public:
    virtual void registerProcess(const zu::vor::WideString& processName) = 0;
    virtual void unregisterProcess(const zu::vor::WideString& processName) = 0;

protected:
    ~IRealTimeServerPlugIn() = default;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
