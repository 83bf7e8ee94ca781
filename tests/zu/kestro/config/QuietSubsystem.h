// A subsystem whose start makes no system process: without a configuration plug-in that makes
// "System", the start would make it, and the tests that need one make it themselves.
#pragma once

#include "zu/kestro/config/Subsystem.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace test {

class QuietSubsystem : public Subsystem {
public:
    explicit QuietSubsystem(plugin::IPlugInRx* host = nullptr, IPortOverlord* overlord = nullptr)
        : Subsystem(host, overlord) {}
    void loadSystemProcess(const VarData&, const zu::security::ACL&, std::uint32_t) override {}
};

} // namespace test
} // namespace config
} // namespace kestro
} // namespace zu
