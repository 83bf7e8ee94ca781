// For tests and benchmarks only, never called by product code: how many blocks the module
// allocator has handed out (allocate and reallocate) since the process started, modulo 2^32.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {

std::uint32_t DLLAllocationsForTest() noexcept;

} // namespace vor
} // namespace zu
