// Test-only view of the storage library loader's file-wide state. Product code never
// includes this.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {
namespace test {

struct YomState {
    bool pathInitialized;
    bool initialized;         // modules loaded
    std::int32_t refCount;    // loads not yet matched by an unload
    bool newInitialized;      // service initialised
    std::int32_t newRefCount; // initialisations not yet matched by a finalisation
    bool utilsLoaded;
    bool configurationLoaded;
    std::uint32_t entryPoints; // how many of the eight are resolved
    int nesting;               // depth of the loader's lock
};

YomState yomState();

// Unloads what is loaded and clears every field, as at module load.
void resetYom();

} // namespace test
} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
