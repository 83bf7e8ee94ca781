// Test-only: the tree nodes and observer nodes alive now. Product code never includes this.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {

std::int32_t LiveTreeNodes() noexcept;
std::int32_t LiveObserverNodes() noexcept;

} // namespace config
} // namespace kestro
} // namespace zu
