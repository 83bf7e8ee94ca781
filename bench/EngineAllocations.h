// Counts operator new calls and the module allocator's blocks together, for benchmarks whose work
// takes memory from both. Include it in exactly one file of a benchmark executable: it includes
// CountingNew.h, which defines the replacement operator new.
#pragma once

#include "CountingNew.h"

#include "zu/vor/DLLAllocedTest.h"

#include <atomic>
#include <cstdint>

namespace benchsupport {

inline std::uint64_t EngineAllocations() {
    return Allocations().load(std::memory_order_relaxed) + zu::vor::DLLAllocationsForTest();
}

} // namespace benchsupport
