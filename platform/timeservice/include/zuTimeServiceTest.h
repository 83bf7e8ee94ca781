// Test controls of the time service stand-in. Never called by product code.
#pragma once

#include <cstdint>
#include <ctime>

namespace zuTimeServiceTest {

// Pins the counter at a value (until released) or lets it run on the monotonic clock again.
void setCounter(std::uint64_t counts);
void advanceCounter(std::uint64_t counts);
void releaseCounter();

// Pins the wall clock at a value (until released).
void setWallClock(std::int64_t seconds, std::int32_t nanoseconds);
void releaseWallClock();

// Reports one resynchronisation of the wall clock that moved it by change100ns.
void resynchronise(std::int64_t change100ns);

// Back to the running clocks and no resynchronisation.
void reset();

} // namespace zuTimeServiceTest
