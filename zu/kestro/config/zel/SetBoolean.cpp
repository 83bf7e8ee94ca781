/*
 * Stores a flag as a signed 32-bit property, 1 for true and 0 for false, and converts a failed
 * store call at this function's own position.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

void SetBoolean(const ObjectHolder& object, std::uint32_t prop, bool value) {
    try {
        checked::SetI32(object.get(), prop, value ? 1 : 0);
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/SetBoolean", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
