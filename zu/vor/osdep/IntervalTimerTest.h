// Test controls of the interval timers and Sleep. Product code never calls these.
#pragma once

#include <cstdint>

namespace zu {
namespace vor {
namespace osdep {

// While set, Sleep calls the routine with its milliseconds instead of delaying the task, so
// that a test can move a pinned clock on by the slept time. Null restores the kernel delay.
// Set it only while no timer runs.
using SleepRoutine = void (*)(std::uint32_t milliseconds);
void SetSleepRoutineForTests(SleepRoutine routine) noexcept;

// The system clock ticks that Sleep hands to the kernel's task delay for that many milliseconds.
int SleepTicksForTests(std::uint32_t milliseconds) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
