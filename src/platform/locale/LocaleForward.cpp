// The locale layer in the program: its calendars, dates, numbers and zones are ICU's work and call
// through the ICU module's table, loaded on first use.
#include "platform/locale/LocaleIcu.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvant {

namespace locale {

const IcuTable& icu() {
    static const IcuTable& table = checkedPart(icuApi().locale);
    return table;
}

}  // namespace locale

using locale::icu;

CalendarDays::CalendarDays() {
    icu().daysConstruct(this);
}
CalendarDays::~CalendarDays() = default;
double CalendarDays::now() {
    return icu().daysNow();
}
std::optional<double> CalendarDays::startOfDay(double seconds) const {
    return (this->*icu().daysStartOfDay)(seconds);
}
std::optional<double> CalendarDays::addDays(double day, std::int64_t days) const {
    return (this->*icu().daysAddDays)(day, days);
}
std::optional<double> CalendarDays::addMonths(double day, std::int64_t months) const {
    return (this->*icu().daysAddMonths)(day, months);
}
std::optional<double> CalendarDays::addYears(double day, std::int64_t years) const {
    return (this->*icu().daysAddYears)(day, years);
}
std::optional<std::int64_t> CalendarDays::daysBetween(double from, double to) const {
    return (this->*icu().daysBetween)(from, to);
}
std::optional<CalendarDays::Span> CalendarDays::span(double from, double to) const {
    return (this->*icu().daysSpan)(from, to);
}
std::optional<int> CalendarDays::year(double day) const {
    return (this->*icu().daysYear)(day);
}
std::optional<double> CalendarDays::withYear(double day, int year) const {
    return (this->*icu().daysWithYear)(day, year);
}
int CalendarDays::weekday(double day) const {
    return (this->*icu().daysWeekday)(day);
}
std::optional<double> CalendarDays::todayAt(int hour, int minute) const {
    return (this->*icu().daysTodayAt)(hour, minute);
}
std::string CalendarDays::fullDate(double day) const {
    return (this->*icu().daysFullDate)(day);
}

std::string DateFormat::userLocaleId() {
    return icu().userLocaleId();
}
std::string DateFormat::userTimeZoneId() {
    return icu().userTimeZoneId();
}
std::optional<double> DateFormat::parse(std::string_view text, std::string_view pattern,
                                        std::string_view localeId, std::string_view timeZoneId) {
    return icu().parse(text, pattern, localeId, timeZoneId);
}
std::string DateFormat::format(double seconds, std::string_view pattern, std::string_view localeId,
                               std::string_view timeZoneId) {
    return icu().format(seconds, pattern, localeId, timeZoneId);
}
std::string DateFormat::formatFullLong(double seconds) {
    return icu().formatFullLong(seconds);
}
std::string DateFormat::formatMediumMedium(double seconds) {
    return icu().formatMediumMedium(seconds);
}
std::string DateFormat::relative(double seconds, double reference) {
    return icu().relative(seconds, reference);
}
std::string DateFormat::relativeNamed(double seconds, double reference) {
    return icu().relativeNamed(seconds, reference);
}
std::string DateFormat::formatStyled(double seconds, Style date, Style time) {
    return icu().formatStyled(seconds, date, time);
}
std::string DateFormat::formatSkeleton(double seconds, std::string_view skeleton,
                                       std::string_view localeId, std::string_view timeZoneId) {
    return icu().formatSkeleton(seconds, skeleton, localeId, timeZoneId);
}
std::string DateFormat::relativeShort(double seconds, double reference) {
    return icu().relativeShort(seconds, reference);
}
int DateFormat::dayOfYear(double seconds) {
    return icu().dayOfYear(seconds);
}
int DateFormat::isoWeek(double seconds) {
    return icu().isoWeek(seconds);
}
std::optional<double> DateFormat::localDate(int year, int month, int day, int hour, int minute,
                                            int second) {
    return icu().localDate(year, month, day, hour, minute, second);
}
std::optional<double> DateFormat::localMoment(int year, int month, int day, int hour, int minute,
                                              int second) {
    return icu().localMoment(year, month, day, hour, minute, second);
}
DateFormat::LocalDay DateFormat::localDay(double seconds) {
    return icu().localDay(seconds);
}

MonthCalendar::MonthCalendar() {
    icu().monthConstruct(this);
}
MonthCalendar::~MonthCalendar() = default;
int MonthCalendar::firstWeekday() const {
    return (this->*icu().monthFirstWeekday)();
}
int MonthCalendar::weekday(double moment) const {
    return (this->*icu().monthWeekday)(moment);
}
int MonthCalendar::dayOfMonth(double moment) const {
    return (this->*icu().monthDayOfMonth)(moment);
}
int MonthCalendar::daysInMonth(double moment) const {
    return (this->*icu().monthDaysInMonth)(moment);
}
int MonthCalendar::weekOfYear(double moment) const {
    return (this->*icu().monthWeekOfYear)(moment);
}
double MonthCalendar::startOfDay(double moment) const {
    return (this->*icu().monthStartOfDay)(moment);
}
double MonthCalendar::startOfMonth(double moment) const {
    return (this->*icu().monthStartOfMonth)(moment);
}
double MonthCalendar::addDays(double moment, int days) const {
    return (this->*icu().monthAddDays)(moment, days);
}
double MonthCalendar::addMonths(double moment, int months) const {
    return (this->*icu().monthAddMonths)(moment, months);
}
bool MonthCalendar::sameDay(double a, double b) const {
    return (this->*icu().monthSameDay)(a, b);
}
std::vector<std::string> MonthCalendar::veryShortWeekdays() const {
    return (this->*icu().monthVeryShortWeekdays)();
}
std::string MonthCalendar::monthTitle(double moment) const {
    return (this->*icu().monthTitle)(moment);
}
std::string MonthCalendar::dayTitle(double moment) const {
    return (this->*icu().monthDayTitle)(moment);
}
std::string MonthCalendar::shortTime(double moment, std::string_view zoneId) const {
    return (this->*icu().monthShortTime)(moment, zoneId);
}
const std::vector<std::string>& MonthCalendar::zoneIds() {
    return icu().zoneIds();
}
std::optional<std::string> MonthCalendar::zoneForAbbreviation(std::string_view abbreviation) {
    return icu().zoneForAbbreviation(abbreviation);
}
bool MonthCalendar::knownZone(std::string_view id) {
    return icu().knownZone(id);
}

namespace locale {

namespace {

// The formatters' own failure, nothing, also when the module cannot be had.
template <typename Call>
auto orNothing(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> formatDecimal(double x, int maxFractionDigits,
                                         std::string_view localeId) {
    return orNothing([&] { return icu().formatDecimal(x, maxFractionDigits, localeId); });
}
std::optional<std::string> formatFixed(double x, int fractionDigits, std::string_view localeId) {
    return orNothing([&] { return icu().formatFixed(x, fractionDigits, localeId); });
}
std::optional<std::string> formatCurrency(double x, std::string_view currencyCode,
                                          std::string_view localeId) {
    return orNothing([&] { return icu().formatCurrency(x, currencyCode, localeId); });
}
double roundCurrency(double x, std::string_view currencyCode, std::string_view localeId) {
    return icu().roundCurrency(x, currencyCode, localeId);
}
std::string currencyCode(std::string_view localeId) {
    return icu().currencyCode(localeId);
}
std::string formatByteCount(std::int64_t bytes, std::string_view localeId) {
    return icu().formatByteCount(bytes, localeId);
}
std::string spellOut(double x, std::string_view localeId) {
    return icu().spellOutDouble(x, localeId);
}
std::string spellOut(std::int64_t x, std::string_view localeId) {
    return icu().spellOutWhole64(x, localeId);
}
std::optional<std::string> spellOutWhole(std::string_view digits, std::string_view localeId) {
    return icu().spellOutWhole(digits, localeId);
}
std::string userLanguage() {
    // The C and POSIX locales are ICU's "en_US_POSIX", found the way ICU looks: the messages
    // category, else LC_ALL, LC_MESSAGES and LANG, with any codeset or modifier left out. Every
    // other locale is ICU's to read.
    const char* id = std::setlocale(LC_MESSAGES, nullptr);
    auto posix = [](const char* name) {
        return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    };
    if (posix(id)) {
        id = std::getenv("LC_ALL");
        if (id == nullptr) id = std::getenv("LC_MESSAGES");
        if (id == nullptr) id = std::getenv("LANG");
    }
    if (id != nullptr) {
        const std::string_view name(id);
        const std::string_view bare = name.substr(0, name.find_first_of(".@"));
        if (bare != "C" && bare != "POSIX") return icu().userLanguage();
    }
    return "en";
}

}  // namespace locale

namespace timezones {

std::optional<std::string> find(std::string_view name) {
    return icu().findZone(name);
}
int offsetSeconds(const std::string& zoneId, double seconds) {
    return icu().offsetSeconds(zoneId, seconds);
}

}  // namespace timezones

}  // namespace quorvant
