// Pins the wall clock for tests that compare clock stamps exactly: the clock stands at a whole
// second of Unix time until the next pin or the end of the test.
#pragma once

#include "zuTimeServiceTest.h"

#include "zu/vor/AbsTime.h"

#include <cstdint>

namespace testsupport {

// Pins the clock at unixSeconds and answers the time the engine clock then reads (seconds since
// 1904), computed independently of the clock code.
inline zu::vor::AbsTime PinWallClock(std::int64_t unixSeconds) {
    zuTimeServiceTest::setWallClock(unixSeconds, 0);
    return zu::vor::AbsTime(static_cast<long long>(unixSeconds) + 2082844800LL);
}

} // namespace testsupport
