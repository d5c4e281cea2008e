// ICU behind MonthCalendar.hpp.
#include "platform/locale/MonthCalendar.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

#include <cmath>

#include "platform/locale/DateFormat.hpp"
#include "platform/locale/TimeZones.hpp"

namespace quorvant {

namespace {

// The length is passed explicitly, so the view need not end in a null character.
icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// toUTF8String appends to its target, which is why `out` starts out empty.
std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// Holds the locale and one calendar that serves as a template. Calculations work on a clone of it,
// so the const methods of MonthCalendar leave no moment behind for the next call.
struct MonthCalendar::Impl {
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> calendar;

    std::unique_ptr<icu::Calendar> at(double moment) const {
        std::unique_ptr<icu::Calendar> cal(calendar->clone());
        UErrorCode status = U_ZERO_ERROR;
        // Moments are seconds and ICU counts milliseconds since the same epoch, so 1.5 becomes
        // 1500.
        cal->setTime(moment * 1000.0, status);
        return cal;
    }
    int field(double moment, UCalendarDateFields f) const {
        UErrorCode status = U_ZERO_ERROR;
        const int value = at(moment)->get(f, status);
        // The fields read through here (weekday, day of month, week of year) count from 1, so 0 is
        // distinct from a real value.
        return U_SUCCESS(status) ? value : 0;
    }
    // ICU recomputes the time from any fields set before this call, so the setters must come
    // first. The result is converted back to seconds.
    static double time(icu::Calendar& cal) {
        UErrorCode status = U_ZERO_ERROR;
        const UDate date = cal.getTime(status);
        return date / 1000.0;
    }
    // A skeleton only lists the wanted fields; the locale decides their order, wording and
    // punctuation. A null `zone` means the calendar's zone, and a failure gives an empty string.
    std::string pattern(double moment, const char* skeleton, const icu::TimeZone* zone) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateFormat> format(
            icu::DateFormat::createInstanceForSkeleton(skeleton, locale, status));
        if (U_FAILURE(status) || !format) return {};
        // A new formatter starts with ICU's default zone, which may differ from the user's.
        // setTimeZone copies its argument, so ownership stays with the caller.
        format->setTimeZone(zone ? *zone : calendar->getTimeZone());
        icu::UnicodeString out;
        format->format(moment * 1000.0, out);
        return toUtf8(out);
    }
};

// The deleter is supplied here, where Impl is a complete type. Locale and zone are read once, so a
// later change of the user's settings does not reach an existing object.
MonthCalendar::MonthCalendar() : impl_(new Impl(), [](Impl* impl) { delete impl; }) {
    impl_->locale = icu::Locale(DateFormat::userLocaleId().c_str());
    // For an id it does not know, ICU hands back a zone that behaves as GMT rather than null.
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(fromUtf8(DateFormat::userTimeZoneId())));
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone it is given, so each attempt gets its own clone and
    // the original remains for the second try.
    impl_->calendar.reset(icu::Calendar::createInstance(zone->clone(), impl_->locale, status));
    if (U_FAILURE(status) || !impl_->calendar) {
        // ICU calls do nothing when handed a failed status, so it must be reset before the
        // fallback. Only the calendar falls back; impl_->locale keeps the user's choice for texts.
        status = U_ZERO_ERROR;
        impl_->calendar.reset(
            icu::Calendar::createInstance(zone->clone(), icu::Locale("en_US_POSIX"), status));
    }
}

MonthCalendar::~MonthCalendar() = default;

// Numbered as ICU does, Sunday 1 to Saturday 7, so a week starting on Monday gives 2.
int MonthCalendar::firstWeekday() const {
    return impl_->calendar->getFirstDayOfWeek();
}

int MonthCalendar::weekday(double moment) const {
    return impl_->field(moment, UCAL_DAY_OF_WEEK);
}

int MonthCalendar::dayOfMonth(double moment) const {
    return impl_->field(moment, UCAL_DATE);
}

// Depends on the month that contains the moment: in the Gregorian calendar, 29 for February 2024
// and 28 for February 2023.
int MonthCalendar::daysInMonth(double moment) const {
    UErrorCode status = U_ZERO_ERROR;
    const int days = impl_->at(moment)->getActualMaximum(UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

// Follows the week rules of the calendar's locale, so the last days of December can already belong
// to week 1.
int MonthCalendar::weekOfYear(double moment) const {
    return impl_->field(moment, UCAL_WEEK_OF_YEAR);
}

double MonthCalendar::startOfDay(double moment) const {
    auto cal = impl_->at(moment);
    // HOUR_OF_DAY is the 24-hour field; setting the 12-hour one would leave afternoons at noon.
    // Milliseconds are cleared too, since sameDay relies on two moments of a day giving the
    // identical result.
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    return Impl::time(*cal);
}

double MonthCalendar::startOfMonth(double moment) const {
    auto cal = impl_->at(moment);
    cal->set(UCAL_DATE, 1);
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    return Impl::time(*cal);
}

// Moves by calendar days, not by 86400 seconds, so the clock time is kept when a day has 23 or 25
// hours.
double MonthCalendar::addDays(double moment, int days) const {
    auto cal = impl_->at(moment);
    UErrorCode status = U_ZERO_ERROR;
    cal->add(UCAL_DATE, days, status);
    return Impl::time(*cal);
}

// ICU pulls the day back when the target month is shorter: January 31 plus one month is the last
// day of February.
double MonthCalendar::addMonths(double moment, int months) const {
    auto cal = impl_->at(moment);
    UErrorCode status = U_ZERO_ERROR;
    cal->add(UCAL_MONTH, months, status);
    return Impl::time(*cal);
}

// Exact comparison of doubles works because both sides come from the same steps, with the fraction
// cleared. The day is that of the calendar's zone.
bool MonthCalendar::sameDay(double a, double b) const {
    return startOfDay(a) == startOfDay(b);
}

std::vector<std::string> MonthCalendar::veryShortWeekdays() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(impl_->locale, status);
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::NARROW);
    std::vector<std::string> out;
    // ICU's list starts with an empty entry at index 0; Sunday is 1.
    for (int32_t i = 1; i < count && out.size() < 7; ++i) out.push_back(toUtf8(names[i]));
    // Pads with empty strings if ICU gave fewer names, so callers can index 0 to 6.
    out.resize(7);
    return out;
}

std::string MonthCalendar::monthTitle(double moment) const {
    return impl_->pattern(moment, "yMMMM", nullptr);
}

// In US English this gives a text like "Friday, March 1", without the year.
std::string MonthCalendar::dayTitle(double moment) const {
    return impl_->pattern(moment, "MMMMEEEEd", nullptr);
}

// Uses the locale's own short time style rather than a skeleton, which also settles the 12- or
// 24-hour form.
std::string MonthCalendar::shortTime(double moment, std::string_view zoneId) const {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, impl_->locale));
    if (!format) return {};
    if (zoneId.empty()) {
        format->setTimeZone(impl_->calendar->getTimeZone());
    } else {
        // adoptTimeZone takes ownership of the new zone, so nothing is freed here.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(fromUtf8(zoneId)));
    }
    icu::UnicodeString out;
    format->format(moment * 1000.0, out);
    return toUtf8(out);
}

// Built on the first call and then shared, so the reference stays valid for the rest of the
// program. An empty list after a failed enumeration is kept as well.
const std::vector<std::string>& MonthCalendar::zoneIds() {
    static const std::vector<std::string> ids = [] {
        // The regional names people type; ICU's old aliases (US/…, Etc/…, EST5EDT) stay out.
        static const std::string_view regions[] = {"Africa/", "America/",  "Antarctica/", "Arctic/",
                                                   "Asia/",   "Atlantic/", "Australia/",  "Europe/",
                                                   "Indian/", "Pacific/"};
        std::vector<std::string> out;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createTimeZoneIDEnumeration(
            UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
        if (U_FAILURE(status) || !all) return out;
        while (const icu::UnicodeString* id = all->snext(status)) {
            if (U_FAILURE(status)) break;
            // The string ICU returns is only good until the next snext, hence the copy.
            const std::string s = toUtf8(*id);
            // "GMT" is the one id accepted without a region. The rfind at position 0 is a prefix
            // test: "Asia/Tokyo" passes.
            bool regional = s == "GMT";
            for (auto region : regions) regional = regional || s.rfind(region, 0) == 0;
            if (regional) out.push_back(s);
        }
        return out;
    }();
    return ids;
}

// Tries metazone names, then the short names of single zones, then timezones::find; the first hit
// wins. The ICU comparisons are exact, so "pst" does not match "PST" there.
std::optional<std::string> MonthCalendar::zoneForAbbreviation(std::string_view abbreviation) {
    if (abbreviation.empty()) return std::nullopt;
    const icu::UnicodeString wanted = fromUtf8(abbreviation);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(
        icu::TimeZoneNames::createInstance(icu::Locale("en"), status));
    if (U_SUCCESS(status) && names) {
        // A metazone's short name ("PST" for Pacific time) names its reference zone.
        std::unique_ptr<icu::StringEnumeration> zones(names->getAvailableMetaZoneIDs(status));
        while (U_SUCCESS(status) && zones) {
            const icu::UnicodeString* mz = zones->snext(status);
            if (!mz) break;
            for (UTimeZoneNameType type : {UTZNM_SHORT_STANDARD, UTZNM_SHORT_DAYLIGHT}) {
                icu::UnicodeString name;
                names->getMetaZoneDisplayName(*mz, type, name);
                if (!name.isBogus() && name == wanted) {
                    icu::UnicodeString zone;
                    // "001" is the region code for the world and asks for the metazone's main
                    // zone, so "PST" leads to America/Los_Angeles.
                    names->getReferenceZoneID(*mz, "001", zone);
                    if (!zone.isBogus() && !zone.isEmpty()) return toUtf8(zone);
                }
            }
        }
        // Zones with a short name of their own ("BST" for London's summer).
        for (const std::string& id : zoneIds()) {
            // When several zones share a short name, the one that comes first in zoneIds is
            // returned.
            for (UTimeZoneNameType type : {UTZNM_SHORT_STANDARD, UTZNM_SHORT_DAYLIGHT}) {
                icu::UnicodeString name;
                names->getTimeZoneDisplayName(fromUtf8(id), type, name);
                if (!name.isBogus() && name == wanted) return id;
            }
        }
    }
    // The common abbreviations the locale data leaves out ("CET", "JST").
    if (auto zone = timezones::find(abbreviation); zone && *zone != abbreviation) return zone;
    return std::nullopt;
}

// True only if the lookup gives back the very same spelling. An input that it maps to a different
// id is not counted as known.
bool MonthCalendar::knownZone(std::string_view id) {
    const auto found = timezones::find(id);
    return found && *found == id;
}

}  // namespace quorvant
