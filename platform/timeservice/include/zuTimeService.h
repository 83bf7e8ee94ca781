// The controller's time service.
#pragma once

#include <cstdint>
#include <ctime>

extern "C" {

// A free-running, monotonic 64-bit counter and its constant frequency (counts per second).
std::uint64_t zuTimestamp64(void);
std::uint32_t zuTimestampFreq(void);

// A count that changes at every resynchronisation of the wall clock, and the last
// resynchronisation's change of the wall clock in 100-ns units (positive: moved forward).
std::uint32_t GetResynchFromTimeService(void);
std::int64_t GetResynchChange(void);

// The wall clock, as clock_gettime reads it.
int zuClockGetTime(clockid_t clockId, struct timespec* ts);
}
