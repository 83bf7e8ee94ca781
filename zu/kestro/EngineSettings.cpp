/*
 * Answers fixed values for the system folder and the queue fractions; only the queue bound is
 * looked up.
 */
#include "zu/kestro/EngineSettings.h"

#include "zu/vor/osdep/INIFileManager.h"

namespace zu {
namespace kestro {

zu::vor::WideString GetSystemDirectory() {
    return zu::vor::WideString(u"/c/zu-rt/system");
}

std::int32_t GetMessageQueueUpperBound() {
    zu::vor::osdep::INIFileManager ini(zu::vor::osdep::GetSystemIniPath(), zu::vor::NarrowString("ZFV"));
    std::int32_t bound = 10000000;
    ini.readInt(zu::vor::NarrowString("MessageQueueUpperBound"), bound);
    // Zero is tested before the floor, which would otherwise turn unbounded into 100. Negative
    // values get the floor too: -5 gives 100.
    if (bound == 0) {
        return -1;
    }
    return bound < 100 ? 100 : bound;
}

double GetQueueHighFraction() {
    return 0.9;
}

double GetQueueLowFraction() {
    return 0.05;
}

} // namespace kestro
} // namespace zu
