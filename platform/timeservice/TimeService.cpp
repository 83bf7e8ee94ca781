/*
 * Serves a monotonic counter and a wall clock that follow the system clocks until a test pins
 * them. The test controls store a value and raise a flag; the readers look at the flag first and
 * turn to clock_gettime when it is clear. Resynchronisations are only reported, as a count and the
 * last change, and do not move either clock. All of this state is shared between threads and is
 * touched only under one mutex.
 */
#include "zuTimeService.h"
#include "zuTimeServiceTest.h"

#include <mutex>

namespace {

// 25 MHz: a counter that does not run in nanoseconds, so conversions really divide.
constexpr std::uint32_t k_Frequency = 25000000;
// 1000000000 / 25000000 = 40 exactly. A frequency that does not divide a second's nanoseconds
// would be cut here, and the counter would drift from the frequency it reports.
constexpr std::uint64_t k_NanosecondsPerCount = 1000000000u / k_Frequency;

// The controller has no lock-free 64-bit atomics, and neither has the 32-bit build: one
// small lock guards the controls (they change only in tests).
std::mutex controlLock;
bool counterPinned = false;
std::uint64_t pinnedCounter = 0;
bool wallPinned = false;
std::int64_t pinnedWallSeconds = 0;
std::int32_t pinnedWallNanoseconds = 0;
std::uint32_t resynchCount = 0;
std::int64_t resynchChange = 0;

std::uint64_t monotonicCounts() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened to 64 bits before multiplying, so a 32-bit time_t cannot overflow. 2 s and 100 ns
    // give 2000000100 ns, which is 50000002 counts with the half count dropped.
    const std::uint64_t ns = std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
    return ns / k_NanosecondsPerCount;
}

} // namespace

extern "C" {

std::uint64_t zuTimestamp64(void) {
    {
        std::lock_guard<std::mutex> guard(controlLock);
        if (counterPinned) {
            return pinnedCounter;
        }
    }
    return monotonicCounts();
}

std::uint32_t zuTimestampFreq(void) {
    return k_Frequency;
}

std::uint32_t GetResynchFromTimeService(void) {
    std::lock_guard<std::mutex> guard(controlLock);
    return resynchCount;
}

std::int64_t GetResynchChange(void) {
    std::lock_guard<std::mutex> guard(controlLock);
    return resynchChange;
}

int zuClockGetTime(clockid_t clockId, struct timespec* ts) {
    // Only the real-time clock can be pinned. Other clock ids, CLOCK_MONOTONIC among them, read
    // the system even while the counter is pinned.
    if (clockId == CLOCK_REALTIME && ts != nullptr) {
        std::lock_guard<std::mutex> guard(controlLock);
        if (wallPinned) {
            ts->tv_sec = static_cast<time_t>(pinnedWallSeconds);
            ts->tv_nsec = pinnedWallNanoseconds;
            return 0;
        }
    }
    return clock_gettime(clockId, ts);
}
}

namespace zuTimeServiceTest {

void setCounter(std::uint64_t counts) {
    std::lock_guard<std::mutex> guard(controlLock);
    pinnedCounter = counts;
    counterPinned = true;
}

void advanceCounter(std::uint64_t counts) {
    std::lock_guard<std::mutex> guard(controlLock);
    // A running counter is frozen at its present reading first, so the step starts from now. The
    // reading comes from monotonicCounts because zuTimestamp64 would take controlLock a second
    // time. Advancing by 25000000 is one second.
    if (!counterPinned) {
        pinnedCounter = monotonicCounts();
        counterPinned = true;
    }
    pinnedCounter += counts;
}

void releaseCounter() {
    std::lock_guard<std::mutex> guard(controlLock);
    counterPinned = false;
}

void setWallClock(std::int64_t seconds, std::int32_t nanoseconds) {
    std::lock_guard<std::mutex> guard(controlLock);
    pinnedWallSeconds = seconds;
    pinnedWallNanoseconds = nanoseconds;
    wallPinned = true;
}

void releaseWallClock() {
    std::lock_guard<std::mutex> guard(controlLock);
    wallPinned = false;
}

void resynchronise(std::int64_t change100ns) {
    std::lock_guard<std::mutex> guard(controlLock);
    // The change replaces the earlier one and is not summed. A test that wants the wall clock to
    // show the move sets it with setWallClock as well.
    resynchChange = change100ns;
    ++resynchCount;
}

void reset() {
    std::lock_guard<std::mutex> guard(controlLock);
    counterPinned = false;
    wallPinned = false;
    resynchCount = 0;
    resynchChange = 0;
}

} // namespace zuTimeServiceTest
