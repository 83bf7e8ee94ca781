// Wide text in the counted block that the protocol runtime takes over: one allocation from the
// module allocator (DLLAlloced) of 4 + 2 × (n + 1) bytes holding the unit count n as a
// std::uint32_t in host byte order, the n UTF-16 units and a terminating zero unit. The caller
// gets the address of the first unit, 4 bytes into the block; the count lies just before it.
// Whoever releases the block passes its start, the unit address less k_CountedWideStringHeader
// bytes, to DLLAlloced::deallocate.
#pragma once

#include "zu/vor/WChar.h"

#include <cstddef>

namespace zu {
namespace vor {
namespace osdep {

constexpr std::size_t k_CountedWideStringHeader = 4;

// A new block holding the units of text before its terminating zero; null for null. A size
// that does not fit 32 bits throws OutOfRange ("zu/vor/SafeInteger", line 125 for a sum, 163 for
// a product); a failed allocation throws std::bad_alloc.
WChar* AllocCountedWideString(const WChar* text);

} // namespace osdep
} // namespace vor
} // namespace zu
