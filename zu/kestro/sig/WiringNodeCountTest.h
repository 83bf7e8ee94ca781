// Test-only: the wiring nodes alive now. Product code never includes this.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace sig {

std::int32_t LiveWiringNodes() noexcept;

} // namespace sig
} // namespace kestro
} // namespace zu
