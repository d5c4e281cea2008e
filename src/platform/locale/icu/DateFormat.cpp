// ICU behind DateFormat.hpp. Every call builds its own formatter and calendar, so calls may run
// on any thread at once, and a changed TZ is seen by the next call.
#include "platform/locale/DateFormat.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace quorvant {

namespace {

// Turns moments into text and back through ICU, and answers calendar questions about a moment in
// the user's zone. Seconds since 1970 become ICU's milliseconds at the edge of each calculation.
// The user's locale comes from the environment, and an empty zone id stands for the host's zone.
// Parsing is strict first; a wall-clock time that the user's zone skips is then placed through
// localMoment, which in turn validates its date with localDate. The calendar-based relative texts
// share relativeIn, while relativeShort works from plain seconds. Failures surface as an empty
// string, nothing or 0, depending on the return type.
icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The caller owns the result and passes it to adoptTimeZone. For an id it does not know, ICU
// returns a zone that behaves like GMT rather than null, so a misspelt id does not show up as a
// failure here.
icu::TimeZone* makeZone(std::string_view id) {
    if (id.empty()) return icu::TimeZone::detectHostTimeZone();
    return icu::TimeZone::createTimeZone(fromUtf8(id));
}

icu::Locale userLocale() {
    return icu::Locale(DateFormat::userLocaleId().c_str());
}

// The calendar system follows the locale and need not be Gregorian; code that needs Gregorian
// fields builds its own calendar instead. Null when ICU cannot create it or refuses the moment.
std::unique_ptr<icu::Calendar> userCalendar(double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), userLocale(), status));
    if (U_FAILURE(status) || !cal) return nullptr;
    cal->setTime(seconds * 1000.0, status);
    if (U_FAILURE(status)) return nullptr;
    return cal;
}

}  // namespace

std::string DateFormat::userLocaleId() {
    const char* chosen = nullptr;
    // The first variable that is set and not empty wins, so an empty LC_ALL does not hide LC_TIME
    // or LANG.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            chosen = value;
            break;
        }
    }
    std::string id = chosen ? chosen : "";
    // "de_DE.UTF-8@euro" names the language and region before the encoding and modifier.
    id = id.substr(0, id.find_first_of(".@"));
    // Compared after the cut above, so "C.UTF-8" counts as the C locale too. StandardOrder and the
    // functions that build a locale from this id depend on this exact spelling.
    if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
}

std::string DateFormat::userTimeZoneId() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    zone->getID(id);
    return toUtf8(id);
}

// Accepts the text only when the pattern consumes it to the end. With "yyyy-MM-dd", "2024-01-05x"
// gives nothing.
std::optional<double> DateFormat::parse(std::string_view text, std::string_view pattern,
                                        std::string_view localeId, std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    // A string_view need not end in a zero byte, which the Locale constructor needs, hence the
    // temporary string.
    icu::Locale locale(std::string(localeId).c_str());
    icu::SimpleDateFormat formatter(fromUtf8(pattern), locale, status);
    if (U_FAILURE(status)) return std::nullopt;
    formatter.adoptTimeZone(makeZone(timeZoneId));
    // A lenient formatter would turn February 30 into a day in March instead of failing.
    formatter.setLenient(false);
    icu::UnicodeString subject = fromUtf8(text);
    icu::ParsePosition position(0);
    UDate date = formatter.parse(subject, position);
    if (position.getErrorIndex() < 0 && position.getIndex() == subject.length())
        return date / 1000.0;
    // With a named zone the first answer is final. This also ends the recursion, since the retry
    // below passes "UTC".
    if (!timeZoneId.empty()) return std::nullopt;
    // The strict calendar refuses a wall-clock time the user's zone skips. Read the same text in
    // a zone without clock changes to check its fields, then place that wall-clock time.
    auto wall = parse(text, pattern, localeId, "UTC");
    // Text that is wrong in itself, such as February 30, fails in UTC as well and ends here; what
    // passes was refused only because of the user's zone.
    if (!wall) return std::nullopt;
    status = U_ZERO_ERROR;
    icu::GregorianCalendar utc(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US_POSIX"),
                               status);
    // localMoment takes whole seconds, so the fraction is set aside and added back at the end.
    // Flooring keeps it positive before 1970: -0.25 splits into -1 and 0.75.
    const double wholeSeconds = std::floor(*wall);
    utc.setTime(wholeSeconds * 1000.0, status);
    if (U_FAILURE(status)) return std::nullopt;
    // ICU months start at 0 and localMoment's at 1. A skipped 02:30 comes back as the first valid
    // time after the gap, usually 03:00.
    auto local = localMoment(utc.get(UCAL_EXTENDED_YEAR, status), utc.get(UCAL_MONTH, status) + 1,
                             utc.get(UCAL_DATE, status), utc.get(UCAL_HOUR_OF_DAY, status),
                             utc.get(UCAL_MINUTE, status), utc.get(UCAL_SECOND, status));
    if (U_FAILURE(status) || !local) return std::nullopt;
    return *local + (*wall - wholeSeconds);
}

std::string DateFormat::format(double seconds, std::string_view pattern, std::string_view localeId,
                               std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(std::string(localeId).c_str());
    icu::SimpleDateFormat formatter(fromUtf8(pattern), locale, status);
    if (U_FAILURE(status)) return {};
    formatter.adoptTimeZone(makeZone(timeZoneId));
    icu::UnicodeString out;
    formatter.format(seconds * 1000.0, out);
    return toUtf8(out);
}

std::string DateFormat::formatFullLong(double seconds) {
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kFull, icu::DateFormat::kLong, userLocale()));
    if (!formatter) return {};
    // ICU caches a default zone for the process, so a formatter left alone could miss a later
    // change of TZ.
    formatter->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString out;
    formatter->format(seconds * 1000.0, out);
    return toUtf8(out);
}

namespace {

icu::DateFormat::EStyle icuStyle(DateFormat::Style s) {
    switch (s) {
        case DateFormat::Style::none:
            return icu::DateFormat::kNone;
        case DateFormat::Style::shortStyle:
            return icu::DateFormat::kShort;
        case DateFormat::Style::medium:
            return icu::DateFormat::kMedium;
        case DateFormat::Style::longStyle:
            return icu::DateFormat::kLong;
    }
    // Reached only for a value outside the enumeration; the switch has no default, so compilers
    // can warn when a new style is not handled.
    return icu::DateFormat::kNone;
}

}  // namespace

std::string DateFormat::formatStyled(double seconds, Style date, Style time) {
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), userLocale()));
    if (!fmt) return {};
    fmt->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString out;
    fmt->format(seconds * 1000.0, out);
    return toUtf8(out);
}

// A skeleton lists the wanted fields and the locale picks their order and punctuation: "yMMMd"
// gives "Feb 3, 2026" in US English, with the day first in German. An empty locale id means the
// user's locale, as an empty zone id means the host's zone.
std::string DateFormat::formatSkeleton(double seconds, std::string_view skeleton,
                                       std::string_view localeId, std::string_view timeZoneId) {
    const icu::Locale locale =
        localeId.empty() ? userLocale() : icu::Locale(std::string(localeId).c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createInstanceForSkeleton(fromUtf8(skeleton), locale, status));
    if (U_FAILURE(status) || !fmt) return {};
    fmt->adoptTimeZone(makeZone(timeZoneId));
    icu::UnicodeString out;
    fmt->format(seconds * 1000.0, out);
    return toUtf8(out);
}

std::string DateFormat::relativeShort(double seconds, double reference) {
    const double secs = seconds - reference;
    const double mag = std::fabs(secs);
    double value = secs;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Picks the largest unit that fits at least once, using average lengths of 365.25 days for a
    // year and 30.44 for a month. Ten days is 864000 seconds, past the week's 604800, so the value
    // is about 1.43 weeks.
    if (mag >= 365.25 * 86400)
        value = secs / (365.25 * 86400), unit = UDAT_REL_UNIT_YEAR;
    else if (mag >= 30.44 * 86400)
        value = secs / (30.44 * 86400), unit = UDAT_REL_UNIT_MONTH;
    else if (mag >= 7 * 86400)
        value = secs / (7 * 86400), unit = UDAT_REL_UNIT_WEEK;
    else if (mag >= 86400)
        value = secs / 86400, unit = UDAT_REL_UNIT_DAY;
    else if (mag >= 3600)
        value = secs / 3600, unit = UDAT_REL_UNIT_HOUR;
    else if (mag >= 60)
        value = secs / 60, unit = UDAT_REL_UNIT_MINUTE;
    // Drops the fraction toward zero on both sides of the reference: 90 minutes ago is -1.5 hours
    // and reads as 1 hour ago, not 2.
    value = value < 0 ? -std::floor(-value) : std::floor(value);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter fmt(userLocale(), nullptr, UDAT_STYLE_SHORT,
                                       UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    fmt.formatNumeric(value, unit, out, status);
    return U_FAILURE(status) ? std::string() : toUtf8(out);
}

std::string DateFormat::formatMediumMedium(double seconds) {
    return formatStyled(seconds, Style::medium, Style::medium);
}

std::string DateFormat::relative(double seconds, double reference) {
    return relativeIn(seconds, reference, false);
}

std::string DateFormat::relativeNamed(double seconds, double reference) {
    return relativeIn(seconds, reference, true);
}

// Unlike relativeShort, this counts on the user's calendar, so months and years have their real
// lengths. `named` chooses wording such as "yesterday" over "1 day ago" where the locale has it.
std::string DateFormat::relativeIn(double seconds, double reference, bool named) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal = userCalendar(reference);
    if (!cal) return {};
    const UDate target = seconds * 1000.0;
    // Whole units from the reference toward the moment, largest first, as a calendar counts them.
    struct Step {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    // The order matters, because the loop stops at the first unit with a nonzero count. A smaller
    // unit placed earlier would describe a year as hundreds of days.
    const Step steps[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},      {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE}, {UCAL_SECOND, UDAT_REL_UNIT_SECOND}};
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        // The difference is negative when the moment lies before the reference, and the sign
        // carries through to the wording. A zero count leaves the calendar where it was for the
        // next unit.
        int32_t difference = cal->fieldDifference(target, step.field, status);
        if (U_FAILURE(status)) return {};
        if (difference == 0) continue;
        unit = step.unit;
        offset = difference;
        // Weeks are not a step of their own but come from the days left below a month. From
        // January 10 to January 27, 17 days become 17 / 7 = 2 weeks; integer division drops the
        // remainder, also for negative counts.
        if (step.field == UCAL_DATE && std::abs(difference) >= 7) {
            unit = UDAT_REL_UNIT_WEEK;
            offset = difference / 7;
        }
        break;
    }
    // If no unit differs, offset and unit keep their initial values and the text describes zero
    // seconds.
    icu::RelativeDateTimeFormatter formatter(userLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    if (named) {
        formatter.format(offset, unit, out, status);
    } else {
        formatter.formatNumeric(offset, unit, out, status);
    }
    return U_FAILURE(status) ? std::string() : toUtf8(out);
}

// Days count from 1 in the year of the locale's calendar, so 0 can only mean failure.
int DateFormat::dayOfYear(double seconds) {
    std::unique_ptr<icu::Calendar> cal = userCalendar(seconds);
    if (!cal) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t day = cal->get(UCAL_DAY_OF_YEAR, status);
    return U_FAILURE(status) ? 0 : day;
}

int DateFormat::isoWeek(double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::detectHostTimeZone(), icu::Locale("en_US_POSIX"),
                               status);
    if (U_FAILURE(status)) return 0;
    // These two settings make the ISO 8601 week, overriding the locale's Sunday start: weeks begin
    // on Monday, and the first week of a year has at least four of its days. January 1, 2027 is a
    // Friday with three days of its week in 2027, so it gives week 53.
    cal.setFirstDayOfWeek(UCAL_MONDAY);
    cal.setMinimalDaysInFirstWeek(4);
    cal.setTime(seconds * 1000.0, status);
    int32_t week = cal.get(UCAL_WEEK_OF_YEAR, status);
    return U_FAILURE(status) ? 0 : week;
}

std::optional<double> DateFormat::localDate(int year, int month, int day, int hour, int minute,
                                            int second) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::detectHostTimeZone(), icu::Locale("en_US_POSIX"),
                               status);
    if (U_FAILURE(status)) return std::nullopt;
    // Strict mode makes getTime fail for a date that does not exist and for a time skipped by a
    // clock change. localMoment needs the first check but not the second.
    cal.setLenient(false);
    // Clears the current time the calendar starts with; otherwise its milliseconds would leak into
    // the result.
    cal.clear();
    cal.set(year, month - 1, day, hour, minute, second);
    UDate date = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return date / 1000.0;
}

// Places a wall-clock time even where a clock change skips or repeats it. The date is checked at
// noon because a strict check at the requested hour would refuse the very times this method must
// place. The hour, minute and second need explicit ranges, since the lenient calendar would roll
// 24:00 into the next day.
std::optional<double> DateFormat::localMoment(int year, int month, int day, int hour, int minute,
                                              int second) {
    // The strict calendar checks the fields; only a skipped or repeated time is left to the
    // lenient one, which places it by the options below.
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || !localDate(year, month, day, 12, 0))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::detectHostTimeZone(), icu::Locale("en_US_POSIX"),
                               status);
    if (U_FAILURE(status)) return std::nullopt;
    cal.setLenient(true);
    // Both options need the lenient mode set above. With clocks going from 02:00 to 03:00, 02:30
    // becomes 03:00; when 01:30 occurs twice, the earlier one is taken.
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal.clear();
    cal.set(year, month - 1, day, hour, minute, second);
    UDate date = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return date / 1000.0;
}

DateFormat::LocalDay DateFormat::localDay(double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::detectHostTimeZone(), icu::Locale("en_US_POSIX"),
                               status);
    cal.setTime(seconds * 1000.0, status);
    // The extended year runs through zero without eras, so 1 BC is 0. Months are shifted to start
    // at 1, weekdays count from 1 for Sunday, and a fraction of a second is dropped.
    LocalDay day{cal.get(UCAL_EXTENDED_YEAR, status), cal.get(UCAL_MONTH, status) + 1,
                 cal.get(UCAL_DATE, status),          cal.get(UCAL_DAY_OF_WEEK, status),
                 cal.get(UCAL_HOUR_OF_DAY, status),   cal.get(UCAL_MINUTE, status),
                 cal.get(UCAL_SECOND, status)};
    return day;
}

}  // namespace quorvant
