// The bytes of a blob, read by size and then content. The read's status is not examined: the
// size starts at 0, so a failed size query reads as an empty blob, and no more is taken than
// the read reports or the buffer holds.
#pragma once

#include "zel.h"

#include <cstdint>
#include <vector>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

std::vector<std::uint8_t> ReadBlobBytes(IzelBlob* blob);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
