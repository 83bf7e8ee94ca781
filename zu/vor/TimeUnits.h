// Whole counts of fixed-point times: rounding to whole seconds, counts of a time unit, counts from an
// epoch. Failures are reported through a signed status word (0 or above is success) and never thrown;
// a status is written only while it is not yet negative, so the first error stays.
//
// Rounding modes: 1 to nearest with halves to even, 2 toward zero, 3 toward plus infinity, 4 toward minus
// infinity. Unit codes: 0x36CAD7B7 (10^-18 s), 0x36CAD7BA (10^-15 s), 0x36CAD7BD (10^-12 s), 0x36CAD7C0
// (10^-9 s), 0x36CAD7C2 (10^-7 s), 0x36CAD7C3 (10^-6 s), 0x36CAD7C6 (10^-3 s), 0x36CAD7C9 (1 s),
// 0x36CAD7CB (minute), 0x36CAD7CD (hour), 0x36CAD7CF (day). Epochs: 1 (0001-01-01), 1601 (1601-01-01),
// 1970 (1970-01-01), all 00:00:00 UTC.
#pragma once

#include "zu/vor/AbsTime.h"
#include "zu/vor/FixedPoint128.h"

#include <cstdint>

namespace nZUSS100 {

// A rounding mode, unit code or epoch that is not known.
constexpr std::int32_t k_StatusInvalidArgument = -50003;
// The result does not fit.
constexpr std::int32_t k_StatusOverflow = -50175;

// Rounds value in place to whole seconds. A result whose sign differs from the value's (except in mode 2)
// or that lies outside [least, greatest] sets k_StatusOverflow; the value is then not clamped. An unknown
// mode sets k_StatusInvalidArgument and leaves the value truncated toward zero.
void RoundToInteger(std::int32_t mode, const tFixedPoint128<>& greatest, const tFixedPoint128<>& least,
                    tFixedPoint128<>& value, std::int32_t& status) noexcept;

// value as a whole count of the unit, rounded by mode. Errors are not reported to the caller: an unknown
// unit counts seconds, an overflow returns the wrapped count.
std::int64_t TimeToUnitCount(const tFixedPoint128<>& value, std::uint32_t unit, std::int32_t mode) noexcept;

// time as a whole count of the unit since the epoch, rounded by mode. status may be null; it is not reset,
// only errors are written to it. An unknown epoch counts from 1904-01-01.
std::int64_t TimeToEpochCount(const zu::vor::AbsTime& time, std::uint32_t epoch, std::uint32_t unit,
                              std::int32_t mode, std::int32_t* status) noexcept;

} // namespace nZUSS100
