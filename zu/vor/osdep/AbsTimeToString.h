// An absolute time as display text, through strftime, in UTC or local time, with an optional
// decimal fraction of the second. The environment's locale is read once into a locale object of
// this module's own; the process-wide locale is never changed.
#pragma once

#include "zu/vor/AbsTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"

#include <cstdint>
#include <ctime>

namespace zu {
namespace vor {
namespace osdep {

// The text of time. dateFormat and timeFormat are strftime formats, null for the locale's
// "%x" and "%X", empty to leave that part out; the two parts are joined by one blank, the date
// first unless timeFirst. fractionDigits (0-3) decimal places follow every "%S" and "%#S" of
// the time format, behind the separator of decimalKind (1 ".", 2 ",", any other the locale's
// decimal point); a fraction that rounds up to a whole second moves the time on by one. Without
// a fraction the seconds are rounded to the nearest (ties to even), with one they are cut
// toward minus infinity. timeSuffix, when not empty, is appended to a non-empty time format
// after one blank. zone 0 shows UTC, any other value local time. AbsTime::min gives the empty
// text, and so does a text longer than 511 characters.
// Throws InvalidArgument for more than 3 digits (line 596) and OutOfRange for a time that the
// runtime library cannot convert (line 104 local, 143 UTC), file "zu/vor/osdep/AbsTimeToString".
WideString AbsTimeToString(AbsTime time, const WChar* dateFormat, const WChar* timeFormat,
                           std::uint32_t fractionDigits, std::int32_t zone, bool timeFirst,
                           const WChar* timeSuffix, std::int32_t decimalKind);

// "%x" and "%X"; the locale object exists once either has been called.
WideString GetLocaleDateFormat();
WideString GetLocaleTimeFormat();

// "." for 1, "," for 2, GetLocaleDecimalPoint() for any other kind.
WideString GetDecimalSeparator(std::int32_t decimalKind);
// The decimal point of the environment's locale.
WideString GetLocaleDecimalPoint();

// The broken-down time of time, in local time or UTC: its whole seconds since 1970 rounded to
// the nearest (ties to even) or toward minus infinity. The UTC form sets tm_isdst to -1.
// Throws OutOfRange (line 104 local, 143 UTC) when the runtime library cannot convert it.
void AbsTimeToLocalTm(std::tm& out, const AbsTime& time, bool roundToNearest);
void AbsTimeToUtcTm(std::tm& out, const AbsTime& time, bool roundToNearest);

// Writes fractionDigits (1-3; any other count changes nothing) decimal places of time's second,
// rounded to the nearest, behind the separator of decimalKind after every "%S" and "%#S" of
// timeFormat. A fraction that rounds up to a whole second adds one second to time and is
// written as zeros.
void AppendFractionToSeconds(WideString& timeFormat, AbsTime& time, std::uint32_t fractionDigits,
                             std::int32_t decimalKind);

} // namespace osdep
} // namespace vor
} // namespace zu
