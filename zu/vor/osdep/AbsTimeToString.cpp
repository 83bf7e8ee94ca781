/*
 * Formats an AbsTime as date and time text through strftime. The caller's or the locale's formats
 * are chosen, fraction digits are written into the time format as plain text, and only then is the
 * time broken into a std::tm and formatted. That order matters because rounding the fraction can
 * carry a second into the time. The functions share one locale handle, created on first use.
 */
#include "zu/vor/osdep/AbsTimeToString.h"

#include "zu/vor/ExceptionBase.h"
#include "zu/vor/TimeUnits.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace zu {
namespace vor {
namespace osdep {

namespace {

const char* const k_File = "zu/vor/osdep/AbsTimeToString";

// Dates after 2038 and before 1901 need it on the 32-bit build too.
static_assert(sizeof(std::time_t) >= 8, "time_t must be 64 bits");

using Fixed = nZUSS100::tFixedPoint128<64u, true>;

// Seconds from 1904-01-01 to 1970-01-01.
constexpr Fixed k_1970_TO_1904_BIAS(0, 2082844800u, 0u, 0u);
// The range of a signed 64-bit count of seconds.
constexpr Fixed k_GreatestSeconds(0x7FFFFFFF, 0xFFFFFFFFu, 0u, 0u);
constexpr Fixed k_LeastSeconds(static_cast<std::int32_t>(0x80000000u), 0u, 0u, 0u);

constexpr std::int32_t k_RoundNearest = 1;
constexpr std::int32_t k_RoundDown = 4;

// The environment's locale, made once and never changed, so that no call touches the
// process-wide locale that other threads use. Null only when not even "C" could be made; the
// global locale then serves.
locale_t TextLocale() {
    // Initialization of a local static runs once even when threads arrive together. The handle is
    // not freed, since later calls go on using it.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        if (made == static_cast<locale_t>(0)) {
            made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        }
        return made;
    }();
    return locale;
}

// Moves the time from the 1904 to the 1970 epoch, rounds it to whole seconds and breaks it into
// fields: 2082844801.25 becomes 1.25, and rounded down 1, which is 00:00:01 UTC on 1970-01-01.
void ToTm(std::tm& out, const AbsTime& time, bool roundToNearest, bool local) {
    Fixed seconds = time;
    seconds -= k_1970_TO_1904_BIAS;
    // Nothing is clamped: a time outside the range fails in the runtime library's conversion.
    std::int32_t status = 0;
    nZUSS100::RoundToInteger(roundToNearest ? k_RoundNearest : k_RoundDown, k_GreatestSeconds, k_LeastSeconds,
                             seconds, status);
    std::uint32_t high, low, fraction0, fraction1;
    seconds.getWords(high, low, fraction0, fraction1);
    // The two upper words together are a signed count: both 0xFFFFFFFF give -1, the second before
    // 1970.
    const std::time_t whole =
        static_cast<std::time_t>(static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low));
    if (local) {
        // The _r forms fill the caller's structure instead of a shared static one. They return
        // null when the year does not fit its field.
        if (localtime_r(&whole, &out) == nullptr) {
            throw exception::OutOfRange(k_File, 104u);
        }
    } else {
        if (gmtime_r(&whole, &out) == nullptr) {
            throw exception::OutOfRange(k_File, 143u);
        }
        // gmtime_r sets this to 0; a negative value marks daylight saving as unknown.
        out.tm_isdst = -1;
    }
}

// The space appears only between two nonempty parts, so a missing date or time leaves no stray
// blank.
WideString Joined(const WideString& first, const WideString& second) {
    if (first.empty()) {
        return second;
    }
    if (second.empty()) {
        return first;
    }
    WideString joined(first);
    joined += u" ";
    return joined + second;
}

} // namespace

// The text is the same for every locale; %x takes its meaning when AbsTimeToString formats with
// the locale of TextLocale.
WideString GetLocaleDateFormat() {
    TextLocale();
    return WideString(u"%x");
}

WideString GetLocaleTimeFormat() {
    TextLocale();
    return WideString(u"%X");
}

WideString GetLocaleDecimalPoint() {
    const locale_t locale = TextLocale();
    const char* point =
        locale != static_cast<locale_t>(0) ? nl_langinfo_l(RADIXCHAR, locale) : nl_langinfo(RADIXCHAR);
    return WideString(point);
}

// Kinds 1 and 2 are fixed; any other number, 0 included, follows the locale.
WideString GetDecimalSeparator(std::int32_t decimalKind) {
    switch (decimalKind) {
    case 1:
        return WideString(u".");
    case 2:
        return WideString(u",");
    default:
        return GetLocaleDecimalPoint();
    }
}

void AbsTimeToLocalTm(std::tm& out, const AbsTime& time, bool roundToNearest) {
    ToTm(out, time, roundToNearest, true);
}

void AbsTimeToUtcTm(std::tm& out, const AbsTime& time, bool roundToNearest) {
    ToTm(out, time, roundToNearest, false);
}

// Both arguments are changed: the format receives the digits, and the time gains a second when
// they round up to a full one. A digit count of 0 or above 3 leaves both alone.
void AppendFractionToSeconds(WideString& timeFormat, AbsTime& time, std::uint32_t fractionDigits,
                             std::int32_t decimalKind) {
    if (fractionDigits == 0 || fractionDigits > 3) {
        return;
    }
    const double scale = fractionDigits == 1 ? 10.0 : fractionDigits == 2 ? 100.0 : 1000.0;
    // Adding 0.5 and cutting off later rounds to nearest. With three digits, 12.9996 gives 1000.1,
    // so the time becomes 13.9996 and the digits 000; the caller must then round down to get 13.
    double value = AbsTime::getFractionalSeconds(time) * scale + 0.5;
    if (value >= scale) {
        time += Fixed(1);
        value = 0.0;
    }
    char digits[8];
    // The zero padding keeps the place value: 0.05 with three digits must read 050, not 50.
    std::snprintf(digits, sizeof digits, "%0*u", static_cast<int>(fractionDigits),
                  static_cast<unsigned>(value));
    WideString fraction = GetDecimalSeparator(decimalKind);
    fraction.append(WideString(static_cast<const char*>(digits)));

    // After every "%S" and "%#S"; the search goes on behind the inserted text.
    const WChar* format = timeFormat.c_str();
    const std::uint32_t length = timeFormat.size();
    // Built separately because format points into timeFormat. With .250, %H:%M:%S becomes
    // %H:%M:%S.250.
    WideString result;
    for (std::uint32_t i = 0; i < length; ++i) {
        result.append(format + i, 1);
        if (format[i] == u'S' && ((i >= 1 && format[i - 1] == u'%') ||
                                  (i >= 2 && format[i - 1] == u'#' && format[i - 2] == u'%'))) {
            result.append(fraction);
        }
    }
    timeFormat.swap(result);
}

WideString AbsTimeToString(AbsTime time, const WChar* dateFormat, const WChar* timeFormat,
                           std::uint32_t fractionDigits, std::int32_t zone, bool timeFirst,
                           const WChar* timeSuffix, std::int32_t decimalKind) {
    if (fractionDigits > 3) {
        throw exception::InvalidArgument(k_File, 596u);
    }
    // The least time stands for no time and gives empty text, but a bad digit count throws even
    // then.
    if (time == AbsTime::min) {
        return WideString();
    }
    const WideString date = dateFormat != nullptr ? WideString(dateFormat) : GetLocaleDateFormat();
    WideString timeOfDay = timeFormat != nullptr ? WideString(timeFormat) : GetLocaleTimeFormat();
    // The suffix becomes part of the format, so a percent sign in it starts a conversion. It is
    // dropped when there is no time part.
    if (timeSuffix != nullptr && timeSuffix[0] != 0 && !timeOfDay.empty()) {
        timeOfDay += u" ";
        timeOfDay += timeSuffix;
    }
    // Must run before ToTm, which has to see the carried second. time is a copy, so the caller's
    // stays unchanged.
    if (fractionDigits != 0 && !timeOfDay.empty()) {
        AppendFractionToSeconds(timeOfDay, time, fractionDigits, decimalKind);
    }
    const WideString format = timeFirst ? Joined(timeOfDay, date) : Joined(date, timeOfDay);

    // With a fraction shown the whole seconds must be those below the time, also before 1970.
    std::tm broken{};
    // At 0.25 seconds before 1970 the fraction is .75, which belongs to 23:59:59; rounding to
    // nearest would pair it with 00:00:00.
    ToTm(broken, time, fractionDigits == 0, zone != 0);

    const NarrowString narrowFormat(format);
    char buffer[512];
    const locale_t locale = TextLocale();
    // strftime_l needs a valid handle, so a null one leads to the form that uses the global
    // locale.
    const std::size_t written = locale != static_cast<locale_t>(0)
                                    ? strftime_l(buffer, sizeof buffer, narrowFormat.c_str(), &broken, locale)
                                    : std::strftime(buffer, sizeof buffer, narrowFormat.c_str(), &broken);
    // 0 is also strftime's answer for a text that does not fit.
    if (written == 0) {
        // An empty format, left when both parts are empty, also ends here.
        return WideString();
    }
    return WideString(NarrowString(buffer, static_cast<std::uint32_t>(written)));
}

} // namespace osdep
} // namespace vor
} // namespace zu
