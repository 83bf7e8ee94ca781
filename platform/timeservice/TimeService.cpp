#include "zuTimeService.h"
#include "zuTimeServiceTest.h"

#include <atomic>

namespace {

// 25 MHz: a counter that does not run in nanoseconds, so conversions really divide.
constexpr std::uint32_t k_Frequency = 25000000;
constexpr std::uint64_t k_NanosecondsPerCount = 1000000000u / k_Frequency;

std::atomic<bool> counterPinned{false};
std::atomic<std::uint64_t> pinnedCounter{0};
std::atomic<bool> wallPinned{false};
std::atomic<std::int64_t> pinnedWallSeconds{0};
std::atomic<std::int32_t> pinnedWallNanoseconds{0};
std::atomic<std::uint32_t> resynchCount{0};
std::atomic<std::int64_t> resynchChange{0};

} // namespace

extern "C" {

std::uint64_t zuTimestamp64(void) {
    if (counterPinned.load()) {
        return pinnedCounter.load();
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ns = std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
    return ns / k_NanosecondsPerCount;
}

std::uint32_t zuTimestampFreq(void) {
    return k_Frequency;
}

std::uint32_t GetResynchFromTimeService(void) {
    return resynchCount.load();
}

std::int64_t GetResynchChange(void) {
    return resynchChange.load();
}

int zuClockGetTime(clockid_t clockId, struct timespec* ts) {
    if (clockId == CLOCK_REALTIME && wallPinned.load() && ts != nullptr) {
        ts->tv_sec = static_cast<time_t>(pinnedWallSeconds.load());
        ts->tv_nsec = pinnedWallNanoseconds.load();
        return 0;
    }
    return clock_gettime(clockId, ts);
}
}

namespace zuTimeServiceTest {

void setCounter(std::uint64_t counts) {
    pinnedCounter.store(counts);
    counterPinned.store(true);
}

void advanceCounter(std::uint64_t counts) {
    if (!counterPinned.load()) {
        setCounter(zuTimestamp64());
    }
    pinnedCounter.fetch_add(counts);
}

void releaseCounter() {
    counterPinned.store(false);
}

void setWallClock(std::int64_t seconds, std::int32_t nanoseconds) {
    pinnedWallSeconds.store(seconds);
    pinnedWallNanoseconds.store(nanoseconds);
    wallPinned.store(true);
}

void releaseWallClock() {
    wallPinned.store(false);
}

void resynchronise(std::int64_t change100ns) {
    resynchChange.store(change100ns);
    resynchCount.fetch_add(1);
}

void reset() {
    releaseCounter();
    releaseWallClock();
    resynchCount.store(0);
    resynchChange.store(0);
}

} // namespace zuTimeServiceTest
