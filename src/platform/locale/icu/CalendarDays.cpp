// ICU calendars behind CalendarDays.hpp. Each call works on its own copy of the calendar, so
// the object can be shared by threads once made.
#include "platform/locale/CalendarDays.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <limits>

#include "platform/locale/DateFormat.hpp"

namespace quorvant {

// Does day arithmetic in the user's calendar and zone, with moments passed as seconds since 1970
// and handed to ICU in milliseconds. The constructor sets up one calendar with its rules for
// skipped and repeated times; the calculations then move a copy placed at the given moment, which
// inherits those rules. Results that stand for a day are brought back to its first moment, so day
// lengths of 23 or 25 hours do not shift them. Where a result is optional, a moment or step that
// ICU refuses gives nothing.
struct CalendarDays::Impl {
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> calendar;

    // A working copy set to a moment; nothing when ICU refuses it.
    std::unique_ptr<icu::Calendar> at(double seconds) const {
        std::unique_ptr<icu::Calendar> cal(calendar->clone());
        UErrorCode status = U_ZERO_ERROR;
        cal->setTime(seconds * 1000.0, status);
        if (U_FAILURE(status)) return nullptr;
        return cal;
    }
};

namespace {

// Changes the calendar it is given. The calendar's skipped-time rule decides the result where
// midnight does not exist: if clocks jump from 00:00 to 01:00, the day starts at 01:00.
std::optional<double> midnight(icu::Calendar& cal) {
    UErrorCode status = U_ZERO_ERROR;
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    UDate date = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return date / 1000.0;
}

// ICU takes steps as 32-bit integers. Without this check 4294967297 days would be cast to 1 and
// give a plausible wrong date.
bool fitsInt32(std::int64_t n) {
    return n >= std::numeric_limits<std::int32_t>::min() &&
           n <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// The deleter is defined here, where Impl is a complete type, so holders of the pointer need not
// see its definition.
CalendarDays::CalendarDays() : impl_(new Impl(), [](Impl* impl) { delete impl; }) {
    impl_->locale = icu::Locale(DateFormat::userLocaleId().c_str());
    UErrorCode status = U_ZERO_ERROR;
    impl_->calendar.reset(
        icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), impl_->locale, status));
    if (U_FAILURE(status) || !impl_->calendar) {
        // ICU calls do nothing when handed a failed status, so it is reset before the second try.
        // The first call took over its zone even on failure, hence a new one.
        status = U_ZERO_ERROR;
        impl_->calendar.reset(icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(),
                                                            icu::Locale("en_US_POSIX"), status));
    }
    // The wall-time options below take effect only in a lenient calendar. Leniency also lets
    // out-of-range fields roll over, on which withYear and todayAt rely.
    impl_->calendar->setLenient(true);
    // A local midnight that a clock change skips is the first moment of that day.
    impl_->calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    impl_->calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    for (int day = UCAL_SUNDAY; day <= UCAL_SATURDAY; ++day) {
        status = U_ZERO_ERROR;
        UCalendarWeekdayType type =
            impl_->calendar->getDayOfWeekType(static_cast<UCalendarDaysOfWeek>(day), status);
        // Days on which the weekend begins or ends partway count as weekend too. Indexes run from
        // 1 (Sunday) to 7; a day ICU cannot classify counts as a weekday.
        weekend_[static_cast<std::size_t>(day)] = U_SUCCESS(status) && type != UCAL_WEEKDAY;
    }
}

CalendarDays::~CalendarDays() = default;

double CalendarDays::now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<double> CalendarDays::startOfDay(double seconds) const {
    auto cal = impl_->at(seconds);
    if (!cal) return std::nullopt;
    return midnight(*cal);
}

std::optional<double> CalendarDays::addDays(double day, std::int64_t days) const {
    auto cal = impl_->at(day);
    if (!cal || !fitsInt32(days)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Adds calendar days, not 86400 seconds apiece, so the local date advances by exactly `days`
    // across a clock change.
    cal->add(UCAL_DATE, static_cast<std::int32_t>(days), status);
    if (U_FAILURE(status)) return std::nullopt;
    return midnight(*cal);
}

std::optional<double> CalendarDays::addMonths(double day, std::int64_t months) const {
    auto cal = impl_->at(day);
    if (!cal || !fitsInt32(months)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU pins the day to the length of the target month: January 31 plus one month is the last
    // day of February.
    cal->add(UCAL_MONTH, static_cast<std::int32_t>(months), status);
    if (U_FAILURE(status)) return std::nullopt;
    return midnight(*cal);
}

std::optional<double> CalendarDays::addYears(double day, std::int64_t years) const {
    auto cal = impl_->at(day);
    if (!cal || !fitsInt32(years)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->add(UCAL_YEAR, static_cast<std::int32_t>(years), status);
    if (U_FAILURE(status)) return std::nullopt;
    return midnight(*cal);
}

// Counts whole calendar steps from `from`, negative when `to` is earlier. Two midnights around a
// 23-hour day are 1 apart, where dividing 82800 by 86400 would give 0. The time of day matters:
// 18:00 to 09:00 the next day counts 0.
std::optional<std::int64_t> CalendarDays::daysBetween(double from, double to) const {
    auto cal = impl_->at(from);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t days = cal->fieldDifference(to * 1000.0, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

std::optional<CalendarDays::Span> CalendarDays::span(double from, double to) const {
    auto cal = impl_->at(from);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Each difference moves the calendar forward by what it counted.
    std::int32_t years = cal->fieldDifference(to * 1000.0, UCAL_YEAR, status);
    // The order must stay largest first. From January 15, 2024 to March 20, 2025, one year leads
    // to January 15, 2025, two months to March 15, and 5 days remain. The single status check
    // below covers the three calls.
    std::int32_t months = cal->fieldDifference(to * 1000.0, UCAL_MONTH, status);
    std::int32_t days = cal->fieldDifference(to * 1000.0, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return Span{years, months, days};
}

std::optional<int> CalendarDays::year(double day) const {
    auto cal = impl_->at(day);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The year in the locale's own calendar, which need not be Gregorian: a Thai locale counts
    // Buddhist years. withYear takes the same numbering.
    int year = cal->get(UCAL_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    return year;
}

std::optional<double> CalendarDays::withYear(double day, int year) const {
    auto cal = impl_->at(day);
    if (!cal) return std::nullopt;
    // Setting the year keeps month and day and lets an impossible date roll over: February 29 put
    // into 2023 becomes March 1, whereas addYears would pin it to February 28.
    cal->set(UCAL_YEAR, year);
    return midnight(*cal);
}

// Failure also reads as Sunday, so callers cannot tell the two apart.
int CalendarDays::weekday(double day) const {
    auto cal = impl_->at(day);
    if (!cal) return UCAL_SUNDAY;
    UErrorCode status = U_ZERO_ERROR;
    int weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    return U_SUCCESS(status) && weekday >= 1 && weekday <= 7 ? weekday : UCAL_SUNDAY;
}

std::optional<double> CalendarDays::todayAt(int hour, int minute) const {
    auto cal = impl_->at(now());
    if (!cal) return std::nullopt;
    // Lenient fields roll over, so hour 24 with minute 0 is the start of tomorrow. A time skipped
    // today becomes the next valid one.
    cal->set(UCAL_HOUR_OF_DAY, hour);
    cal->set(UCAL_MINUTE, minute);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    UDate date = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return date / 1000.0;
}

std::string CalendarDays::fullDate(double day) const {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kFull, impl_->locale));
    if (!formatter) return {};
    // The formatter copies this calendar, and with it the zone found at construction, so the text
    // names the same day as the other methods.
    formatter->setCalendar(*impl_->calendar);
    icu::UnicodeString out;
    formatter->format(day * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace quorvant
