// Test controls of the INI parser's heap. Product code never calls these.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// Makes the n-th allocation or resize from now fail (1: the next one); 0 lets all succeed.
// Also restarts the count below.
void IniMemFailAllocation(std::uint32_t n) noexcept;

// Allocations and resizes attempted since the last IniMemFailAllocation.
std::uint32_t IniMemAllocationCount() noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
