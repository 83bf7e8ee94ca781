/*
 * Checks the conversion of a 128-bit time to text, and the steps it is made of: broken-down UTC
 * and local times, the fraction inserted behind the seconds field, and the locale's separator and
 * formats. The At helper turns a calendar date into an AbsTime by its own arithmetic, independent
 * of the runtime library, and Narrow turns the result into a plain string for comparison. The time
 * zone and the locale are state of the whole process, so a test that changes one sets it back to
 * UTC or "C" before it ends.
 */
#include "zu/vor/osdep/AbsTimeToString.h"

#include "zu/vor/ExceptionBase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

using zu::vor::AbsTime;
using zu::vor::WideString;
using zu::vor::osdep::AbsTimeToLocalTm;
using zu::vor::osdep::AbsTimeToString;
using zu::vor::osdep::AbsTimeToUtcTm;
using zu::vor::osdep::AppendFractionToSeconds;

namespace {

using Fixed = nZUSS100::tFixedPoint128<64u, true>;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the year before, so that a year starts in March and
    // the leap day is its last day.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round toward zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The days before a month, counted from 1 March, follow from (153 * k + 2) / 5 with March as k
    // = 0: April gives 155 / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 itself the year becomes 1969, era 4 and year 369 of it, day 306, so doe is
    // 135080 and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// A UTC time with a fraction of the second in [0, 1).
AbsTime At(long long y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, double fraction = 0.0) {
    const long long since1970 = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    // The 24107 days from 1904-01-01 to 1970-01-01 make 2082844800 seconds. Earlier dates come out
    // negative.
    AbsTime t(since1970 + 2082844800LL);
    // The fraction is added to the whole seconds, so before 1970 and 1904 too it counts forward
    // from the given second. A double holds 0.5 exactly, which the tie cases need.
    t += Fixed(fraction);
    return t;
}

std::string Narrow(const WideString& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.size(); ++i) {
        // A character outside ASCII becomes '?', so it shows up as a mismatch instead of being cut
        // to some other character.
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

// Sets TZ for the life of the object (the runtime reads it again in tzset).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        // Leaves UTC behind, not the zone that was set before, so scopes of this kind must not be
        // nested.
        setenv("TZ", "UTC0", 1);
        tzset();
    }
};

const char16_t* const kDate = u"%Y-%m-%d";
const char16_t* const kTime = u"%H:%M:%S";

} // namespace

TEST(AbsTimeToString, FormatsDateTimeAndFraction) {
    const AbsTime t = At(2001, 2, 3, 12, 0, 1, 0.2344);
    struct Case {
        AbsTime time;
        const char16_t* date;
        const char16_t* timeOfDay;
        // Digits of the fraction; they show only where the time format has a literal seconds
        // field.
        std::uint32_t digits;
        bool timeFirst;
        // Follows the time of day after a blank, even when the date comes last, and is dropped
        // when there is no time text.
        const char16_t* suffix;
        std::int32_t decimalKind;
        const char* expected;
    } cases[] = {
        {t, kDate, kTime, 3, false, nullptr, 1, "2001-02-03 12:00:01.234"},
        {At(2001, 2, 3, 12, 0, 1, 0.9996), kDate, kTime, 3, false, nullptr, 1, "2001-02-03 12:00:02.000"},
        {At(2001, 2, 3, 23, 59, 59, 0.9996), kDate, kTime, 3, false, nullptr, 1, "2001-02-04 00:00:00.000"},
        {t, kDate, kTime, 2, false, nullptr, 1, "2001-02-03 12:00:01.23"},
        {t, kDate, kTime, 1, false, nullptr, 1, "2001-02-03 12:00:01.2"},
        {At(2001, 2, 3, 12, 0, 1, 0.004), kDate, kTime, 3, false, nullptr, 1, "2001-02-03 12:00:01.004"},
        // The fraction follows every seconds field, also "%#S".
        {t, kDate, u"%H:%M:%#S", 3, false, nullptr, 1, "2001-02-03 12:00:01.234"},
        {t, u"", u"%S|%M|%S", 2, false, nullptr, 2, "01,23|00|01,23"},
        {t, u"", u"S%M", 3, false, nullptr, 1, "S00"},
        // The separator: 1 ".", 2 ",", anything else the locale's (C: ".").
        {t, u"", kTime, 3, false, nullptr, 2, "12:00:01,234"},
        {t, u"", kTime, 3, false, nullptr, 0, "12:00:01.234"},
        {t, u"", kTime, 3, false, nullptr, 7, "12:00:01.234"},
        // Without a fraction the seconds are rounded to the nearest, ties to even.
        {At(2001, 2, 3, 12, 0, 1, 0.5), kDate, kTime, 0, false, nullptr, 1, "2001-02-03 12:00:02"},
        {At(2001, 2, 3, 12, 0, 2, 0.5), kDate, kTime, 0, false, nullptr, 1, "2001-02-03 12:00:02"},
        {At(2001, 2, 3, 12, 0, 1, 0.4999), kDate, kTime, 0, false, nullptr, 1, "2001-02-03 12:00:01"},
        {At(2001, 2, 3, 23, 59, 59, 0.75), kDate, kTime, 0, false, nullptr, 1, "2001-02-04 00:00:00"},
        // Order, blanks and suffix.
        {t, kDate, kTime, 0, true, nullptr, 1, "12:00:01 2001-02-03"},
        {t, u"", kTime, 0, true, nullptr, 1, "12:00:01"},
        {t, kDate, u"", 0, true, nullptr, 1, "2001-02-03"},
        {t, kDate, u"", 3, false, nullptr, 1, "2001-02-03"},
        {t, kDate, kTime, 3, false, u"UTC", 1, "2001-02-03 12:00:01.234 UTC"},
        {t, kDate, kTime, 3, true, u"h", 1, "12:00:01.234 h 2001-02-03"},
        {t, kDate, kTime, 0, false, u"", 1, "2001-02-03 12:00:01"},
        {t, kDate, u"", 0, false, u"UTC", 1, "2001-02-03"},
        // The locale's formats (C: %m/%d/%y and %H:%M:%S): no literal seconds field, so no
        // fraction, but a fraction that rounds up still moves the second, and a smaller one is cut.
        {t, nullptr, nullptr, 3, false, nullptr, 0, "02/03/01 12:00:01"},
        {At(2001, 2, 3, 12, 0, 1, 0.9996), nullptr, nullptr, 3, false, nullptr, 0, "02/03/01 12:00:02"},
        {At(2001, 2, 3, 12, 0, 1, 0.75), nullptr, nullptr, 3, false, nullptr, 0, "02/03/01 12:00:01"},
        {t, nullptr, kTime, 0, false, nullptr, 0, "02/03/01 12:00:01"},
        {t, kDate, nullptr, 0, true, nullptr, 0, "12:00:01 2001-02-03"},
        // Before 1970 a shown fraction belongs to the second below the time.
        {At(1969, 12, 31, 23, 59, 59, 0.25), kDate, kTime, 3, false, nullptr, 1, "1969-12-31 23:59:59.250"},
        {At(1969, 12, 31, 23, 59, 59, 0.25), kDate, kTime, 0, false, nullptr, 1, "1969-12-31 23:59:59"},
        {At(1969, 12, 31, 23, 59, 59, 0.9996), kDate, kTime, 3, false, nullptr, 1, "1970-01-01 00:00:00.000"},
        {At(1969, 12, 31, 23, 59, 59, 0.75), kDate, kTime, 0, false, nullptr, 1, "1970-01-01 00:00:00"},
        {At(1960, 6, 15, 8, 30, 0, 0.5), kDate, kTime, 1, false, nullptr, 1, "1960-06-15 08:30:00.5"},
        // Before the 1904 epoch and before the 32-bit range of seconds since 1970.
        {At(1900, 1, 1, 0, 0, 0, 0.5), kDate, kTime, 1, false, nullptr, 1, "1900-01-01 00:00:00.5"},
        {At(1901, 12, 13, 20, 45, 51), kDate, kTime, 0, false, nullptr, 1, "1901-12-13 20:45:51"},
        // After 2038 and after the unsigned 32-bit range.
        {At(2038, 1, 19, 3, 14, 8), kDate, kTime, 0, false, nullptr, 1, "2038-01-19 03:14:08"},
        {At(2100, 3, 1, 0, 0, 0, 0.125), kDate, kTime, 3, false, nullptr, 1, "2100-03-01 00:00:00.125"},
        {At(2106, 2, 7, 6, 28, 16), u"%A %Y-%m-%d", kTime, 0, false, nullptr, 1,
         "Sunday 2106-02-07 06:28:16"},
        {At(9999, 12, 31, 23, 59, 59), kDate, kTime, 0, false, nullptr, 1, "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The fifth argument is the zone, 0 for UTC, so these results do not depend on the
        // machine's zone.
        EXPECT_EQ(c.expected, Narrow(AbsTimeToString(c.time, c.date, c.timeOfDay, c.digits, 0, c.timeFirst,
                                                     c.suffix, c.decimalKind)));
    }
}

TEST(AbsTimeToString, NoTimeAndTextsThatDoNotFitAreEmpty) {
    struct Case {
        const char16_t* date;
        const char16_t* timeOfDay;
        std::uint32_t digits;
        std::int32_t zone;
    } cases[] = {{kDate, kTime, 3, 0}, {nullptr, nullptr, 0, 1}, {u"", u"", 2, 7}};
    // AbsTime::min stands for no time: the result is empty whatever the formats, digits, zone or
    // suffix.
    for (const Case& c : cases) {
        EXPECT_TRUE(
            AbsTimeToString(AbsTime::min, c.date, c.timeOfDay, c.digits, c.zone, false, u"x", 1).empty());
    }

    // A valid time, so from here on an empty result comes from the texts and not from the time.
    const AbsTime t = At(2001, 2, 3, 12, 0, 1);
    EXPECT_TRUE(AbsTimeToString(t, u"", u"", 0, 0, false, nullptr, 1).empty());
    // Text without a percent sign is copied as it is, so the length of the format is the length of
    // the result. 511 characters are the most that fit, and the limit holds for the suffix as
    // well.
    const std::u16string fits(511, u'x');
    const std::u16string tooLong(512, u'x');
    EXPECT_EQ(511u, AbsTimeToString(t, u"", fits.c_str(), 0, 0, false, nullptr, 1).size());
    EXPECT_TRUE(AbsTimeToString(t, u"", tooLong.c_str(), 0, 0, false, nullptr, 1).empty());
    EXPECT_TRUE(AbsTimeToString(t, u"", u"%Y", 0, 0, false, tooLong.c_str(), 1).empty());
}

TEST(AbsTimeToString, Failures) {
    try {
        // The time is AbsTime::min, which otherwise gives an empty text, so this also fixes the
        // order: the digits are checked before the time.
        AbsTimeToString(AbsTime::min, kDate, kTime, 4, 0, false, nullptr, 1);
        ADD_FAILURE() << "4 digits accepted";
    } catch (const zu::vor::exception::InvalidArgument& e) {
        EXPECT_STREQ("zu/vor/osdep/AbsTimeToString", e.file);
        EXPECT_EQ(596u, e.line);
    }

    // Far beyond any year the runtime library can show.
    struct Case {
        AbsTime time;
        std::int32_t zone;
        std::uint32_t digits;
        // UTC and local conversion fail at different places, 143 for zone 0 and 104 for zone 1.
        std::uint32_t line;
    } cases[] = {
        {AbsTime::max, 0, 0, 143}, {AbsTime::max, 1, 3, 104}, {AbsTime(-0x7FFFFFFFFFFFFFFFLL), 0, 1, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            AbsTimeToString(c.time, kDate, kTime, c.digits, c.zone, false, nullptr, 1);
            ADD_FAILURE() << "converted";
        } catch (const zu::vor::exception::OutOfRange& e) {
            EXPECT_STREQ("zu/vor/osdep/AbsTimeToString", e.file);
            EXPECT_EQ(c.line, e.line);
        }
    }
}

TEST(AbsTimeToString, ZoneZeroIsUtcAndAnyOtherLocalTime) {
    // In a POSIX zone text the offset counts westward, so -1:30 lies an hour and a half east of
    // UTC: 23:00:01 becomes 00:30:01 of the next day.
    ZoneScope zone("<+0130>-1:30");
    const AbsTime t = At(2001, 2, 3, 23, 0, 1, 0.5);
    struct Case {
        std::int32_t zone;
        const char* expected;
    } cases[] = {{0, "2001-02-03 23:00:01.500"},
                 {1, "2001-02-04 00:30:01.500"},
                 {7, "2001-02-04 00:30:01.500"},
                 {-1, "2001-02-04 00:30:01.500"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Narrow(AbsTimeToString(t, kDate, kTime, 3, c.zone, false, nullptr, 1)))
            << c.zone;
    }
}

TEST(AbsTimeToString, BrokenDownTimes) {
    // Five hours behind UTC, four from March to November: 12:00 UTC is 8:00 in July and 7:00 in
    // January. The offset is a whole number of hours, so the same seconds are expected in both
    // results.
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    struct Case {
        AbsTime time;
        // True rounds to the nearest second, false cuts down to the second below, before 1970 as
        // well.
        bool nearest;
        int utcHour, utcSecond, localHour, localIsDst;
    } cases[] = {
        {At(2001, 7, 1, 12, 0, 1, 0.5), true, 12, 2, 8, 1},   // ties to even: 1.5 -> 2
        {At(2001, 7, 1, 12, 0, 2, 0.5), true, 12, 2, 8, 1},   // 2.5 -> 2
        {At(2001, 7, 1, 12, 0, 2, 0.75), false, 12, 2, 8, 1}, // toward minus infinity
        {At(2001, 1, 1, 12, 0, 0, 0.25), true, 12, 0, 7, 0},
        {At(1969, 12, 31, 23, 59, 59, 0.75), false, 23, 59, 18, 0},
    };
    for (const Case& c : cases) {
        std::tm utc{};
        AbsTimeToUtcTm(utc, c.time, c.nearest);
        EXPECT_EQ(c.utcHour, utc.tm_hour);
        EXPECT_EQ(c.utcSecond, utc.tm_sec);
        // The structure starts zeroed, so -1 proves that the UTC conversion sets the field itself.
        EXPECT_EQ(-1, utc.tm_isdst);
        std::tm local{};
        AbsTimeToLocalTm(local, c.time, c.nearest);
        EXPECT_EQ(c.localHour, local.tm_hour);
        EXPECT_EQ(c.utcSecond, local.tm_sec);
        EXPECT_EQ(c.localIsDst, local.tm_isdst);
    }
}

TEST(AbsTimeToString, FractionMovesTheTimeWhenItRoundsUp) {
    AbsTime t = At(2001, 2, 3, 12, 0, 1, 0.9996);
    WideString format(u"%S");
    AppendFractionToSeconds(format, t, 3, 2);
    EXPECT_EQ("%S,000", Narrow(format));
    // The time moves on by a whole second and keeps its fraction, .9996. The caller must therefore
    // cut, not round, when it breaks the time down, or the second would be counted twice.
    EXPECT_TRUE(t == At(2001, 2, 3, 12, 0, 2, 0.9996));

    AbsTime u = At(2001, 2, 3, 12, 0, 1, 0.25);
    WideString plain(u"%M");
    AppendFractionToSeconds(plain, u, 2, 1);
    EXPECT_EQ("%M", Narrow(plain));
    // Without a seconds field and without a carry both the format and the time stay as they were.
    EXPECT_TRUE(u == At(2001, 2, 3, 12, 0, 1, 0.25));
}

TEST(AbsTimeToString, SeparatorsAndLocaleFormats) {
    using namespace zu::vor::osdep;
    EXPECT_EQ(".", Narrow(GetDecimalSeparator(1)));
    EXPECT_EQ(",", Narrow(GetDecimalSeparator(2)));
    // Any kind but 1 and 2 asks the locale. The expected point holds because a C++ program starts
    // in the "C" locale and the test that changes it sets it back.
    EXPECT_EQ(".", Narrow(GetDecimalSeparator(0)));
    EXPECT_EQ(".", Narrow(GetDecimalSeparator(3)));
    EXPECT_EQ(".", Narrow(GetLocaleDecimalPoint()));
    EXPECT_EQ("%x", Narrow(GetLocaleDateFormat()));
    EXPECT_EQ("%X", Narrow(GetLocaleTimeFormat()));
}

TEST(AbsTimeToString, LeavesTheProcessLocaleAlone) {
    // A null result means that this locale is not installed; the current one is then unchanged and
    // nothing has to be undone.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no second locale to tell apart";
    }
    // Copied into a string at once, because a later setlocale call may overwrite the text it
    // returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const WideString text =
        AbsTimeToString(At(2001, 2, 3, 12, 0, 1), nullptr, nullptr, 3, 1, false, nullptr, 0);
    const std::string after = std::setlocale(LC_ALL, nullptr);
    // Goes back to "C" before the checks, so that the tests that follow do not run in the changed
    // locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(before, after);
    EXPECT_EQ("02/03/01 12:00:01", Narrow(text));
}
