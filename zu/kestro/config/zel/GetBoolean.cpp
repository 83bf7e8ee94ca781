/*
 * Reads a truth value that is stored as a 32-bit integer property.
 */
#include "zu/kestro/config/zel/Properties.h"

#include "zu/kestro/config/zel/CheckedCalls.h"
#include "zu/kestro/config/zel/CzelException.h"
#include "zu/kestro/config/zel/ZELException.h"

namespace zu {
namespace kestro {
namespace config {
namespace zel {

bool GetBoolean(const ObjectHolder& object, std::uint32_t prop) {
    try {
        // Only 1 counts as true: 0, 2 and -1 all give false, unlike a plain conversion to bool.
        return checked::GetI32(object.get(), prop) == 1;
    } catch (const CzelException& e) {
        ThrowConverted(e, "zu/kestro/config/zel/GetBoolean", __LINE__);
    }
}

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
