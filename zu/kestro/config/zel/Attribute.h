// The attribute numbers under which the storage observer reports a changed property.
#pragma once

#include "zu/kestro/config/zel/Object.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

using Attribute = std::uint32_t;

// The attribute of the property for an object of that kind, 0 when the pair is not in the
// schema. Processes and monads fall back to the node properties; the other kinds do not.
Attribute getAttribute(Object::Type kind, std::uint32_t prop) noexcept;

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
