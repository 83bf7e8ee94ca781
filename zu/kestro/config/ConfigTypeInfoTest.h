// For tests only, never called by product code: the settings and the registry of configuration
// types exist once per module; a test that varies the settings file or needs an empty registry
// starts them again.
#pragma once

#include "zu/kestro/config/ConfigTypeInfo.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {

struct ConfigTypeInfoTestAccess {
    // Empties the registry and reads the two settings again, in the order of module load.
    static void reset();
    static std::uint32_t preferredType();
    static ConfigPreferenceMethod preferenceMethod();
    // The updating flag of a type; false for an unregistered id.
    static bool updating(std::uint32_t typeId);
};

} // namespace config
} // namespace kestro
} // namespace zu
