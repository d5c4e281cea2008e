// Dates through ICU: pattern reading and writing, the user's long forms, relative phrases and
// calendar fields. Moments are seconds since 1970-01-01T00:00:00Z, fractions kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

class DateFormat {
  public:
    // The user's locale from LC_ALL, LC_TIME or LANG, as an ICU id ("en_US_POSIX" for C and POSIX).
    static std::string userLocaleId();
    // The user's time zone (TZ or the system's), read afresh on every call.
    static std::string userTimeZoneId();

    // Reads the whole text with a date pattern, strictly (no out-of-range fields, nothing left
    // over). An empty zone id means the user's zone; there a wall-clock time the zone skips
    // (a midnight lost to a clock change) reads as the next moment that exists.
    static std::optional<double> parse(std::string_view text, std::string_view pattern,
                                       std::string_view localeId, std::string_view timeZoneId);
    // Writes a moment with a date pattern (the locale's calendar, Julian before 1582 in Gregorian).
    static std::string format(double seconds, std::string_view pattern, std::string_view localeId,
                              std::string_view timeZoneId);
    // Full date style and long time style in the user's locale and zone.
    static std::string formatFullLong(double seconds);
    // Medium date style and medium time style in the user's locale and zone.
    static std::string formatMediumMedium(double seconds);
    // The moment relative to `reference` in the user's locale with full unit names ("in 3 days",
    // "2 hours ago"): the largest calendar unit that differs.
    static std::string relative(double seconds, double reference);
    // The same with the locale's names where it has them ("now", "yesterday", "next week").
    static std::string relativeNamed(double seconds, double reference);
    // A moment in the user's locale and zone in the locale's own styles for its date and time
    // parts; a part with style none is left out.
    enum class Style { none, shortStyle, medium, longStyle };
    static std::string formatStyled(double seconds, Style date, Style time);
    // A moment with the locale's own pattern for the fields of an ICU skeleton ("yMMddjmmss":
    // year, two-digit month and day, the locale's hour with its AM/PM marker where it has one,
    // minute, second). An empty locale or zone id means the user's.
    static std::string formatSkeleton(double seconds, std::string_view skeleton,
                                      std::string_view localeId = {},
                                      std::string_view timeZoneId = {});
    // "5 min. ago", "in 2 hr." …: short units, the user's locale, the largest unit the distance
    // fills at least once, whole units toward the reference.
    static std::string relativeShort(double seconds, double reference);
    // Ordinal day of the year (1–366) in the user's calendar and zone; 0 when there is none.
    static int dayOfYear(double seconds);
    // ISO 8601 week of the year (Monday first, week 1 holds the first Thursday), user's zone.
    static int isoWeek(double seconds);
    // A local time of a calendar day in the user's zone (month 1–12); none when the day or time
    // does not exist.
    static std::optional<double> localDate(int year, int month, int day, int hour, int minute,
                                           int second = 0);
    // The same wall-clock time read the way people mean it: a time the zone skips is the next
    // moment that exists (the start of a day whose midnight is skipped), a repeated time its
    // first occurrence; none only when the day or time is not on the calendar or clock.
    static std::optional<double> localMoment(int year, int month, int day, int hour, int minute,
                                             int second = 0);
    // The local calendar day and clock time of a moment in the user's zone: year, month 1–12,
    // day, weekday (1 = Sunday … 7 = Saturday), hour, minute and second.
    struct LocalDay {
        int year, month, day, weekday, hour, minute, second;
    };
    static LocalDay localDay(double seconds);

  private:
    static std::string relativeIn(double seconds, double reference, bool named);
};

}  // namespace quorvant
