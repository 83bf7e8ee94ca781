// Test controls of the value library stand-in. Never called by product code.
#pragma once

#include <cstdint>

class VarData;

namespace valuelibTest {

// Value objects and dictionary iterators alive now, over all threads.
std::int32_t liveValueObjects();
std::int32_t liveIterators();

// The library's own total order of two values (the order of dictionary keys): negative, 0 or
// positive.
std::int32_t order(const VarData& a, const VarData& b);

} // namespace valuelibTest
