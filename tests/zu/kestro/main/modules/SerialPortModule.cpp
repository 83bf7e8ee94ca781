// pvserial.out: a serial-port module whose entry answers an overlord that tells the test of its
// calls and of its release.
#include "zu/kestro/IPortOverlord.h"

#include <cstdint>
#include <cstdio>

namespace zu {
namespace kestro {
namespace plugin {
class IPlugInRx;
} // namespace plugin
} // namespace kestro
} // namespace zu

// Exported by the test.
extern "C" void zuSerialTestLog(const char* event);

namespace {

// The address the test expects as the port factory.
char g_portFactory;

class Overlord final : public zu::kestro::IPortOverlord {
public:
    zu::kestro::IPortFactory* getPortFactory() override {
        zuSerialTestLog("getPortFactory");
        return reinterpret_cast<zu::kestro::IPortFactory*>(&g_portFactory);
    }
    void release() override {
        zuSerialTestLog("release");
        delete this;
    }
};

} // namespace

extern "C" zu::kestro::IPortOverlord*
zu_kestro_pelvo_serial_GetPortOverlord(zu::kestro::plugin::IPlugInRx* host, std::uint32_t selector) {
    // No std::string here: its number formatting would make the module one that cannot be
    // unloaded, and a case without the module would still find it.
    char event[64];
    std::snprintf(event, sizeof event, "entry host=%s selector=%lu", host != nullptr ? "yes" : "no",
                  static_cast<unsigned long>(selector));
    zuSerialTestLog(event);
    return new Overlord;
}

extern "C" void* zuSerialTestPortFactory() {
    return &g_portFactory;
}
