// The locale layer in the program: its calendars, dates, numbers and zones are ICU's work and call
// through the ICU module's table (platform/icu/IcuAbi.h), loaded on first use.
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/icu/IcuModule.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/MonthCalendar.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/locale/TimeZones.hpp"
#include "platform/locale/UserLanguage.hpp"

namespace quorvant {

namespace {

// Turns the program's date, number and zone calls into calls through the ICU module's function
// table. The usual path is the same: a public method picks an operation code, a helper makes an
// icu::Call, passes its message and text slots to a table entry, runs the status through check,
// and then reads the result. Results come back in zero-filled structs, plain out values or the
// Call's own text, so check has to come before any read. Calendar objects hold a module handle
// that goes back as the first argument and is closed through the same table. The table reference
// is looked up once and kept.
const QuorvantIcuLocale& localeIcu() {
    static const QuorvantIcuLocale& part = icu::part(&QuorvantIcuTable::locale);
    return part;
}

// Serves the CalendarDays operations that share one argument shape; the code in which decides what
// other and count mean. Unused arguments stay 0. The caller then reads the field its operation
// fills: moment for a date, whole for counts and calendar numbers.
QuorvantIcuAnswer daysCalc(const void* days, int which, double moment, double other = 0,
                           std::int64_t count = 0) {
    icu::Call call;
    QuorvantIcuAnswer answer{};
    call.check(localeIcu().days_calc(days, which, moment, other, count, &answer, call.message()));
    return answer;
}
// Turns the module's has flag into an empty optional, so a step that leaves the calendar is not
// mistaken for moment 0, which is a real date (1 January 1970 UTC).
std::optional<double> moment(const QuorvantIcuAnswer& answer) {
    if (!answer.has) return std::nullopt;
    return answer.moment;
}

// The month counterpart of daysCalc, with the same slots: other carries a second moment, count a
// number of days or months. Callers take the one field they need from the answer.
QuorvantIcuAnswer monthCalc(const void* month, int which, double moment = 0, double other = 0,
                            std::int64_t count = 0) {
    icu::Call call;
    QuorvantIcuAnswer answer{};
    call.check(localeIcu().month_calc(month, which, moment, other, count, &answer, call.message()));
    return answer;
}
int monthWhole(const void* month, int which, double moment) {
    return static_cast<int>(monthCalc(month, which, moment).whole[0]);
}
// Suits the operations that give a single text. The zone matters to shortTime; the titles leave it
// empty.
std::string monthText(const void* month, int which, double moment, std::string_view zone = {}) {
    icu::Call call;
    call.check(localeIcu().month_text(month, which, moment, layer::span(zone), call.out(),
                                      call.message()));
    return call.text();
}

// The code selects which of the user's settings is asked for: locale, time zone or language.
std::string userId(int which) {
    icu::Call call;
    call.check(localeIcu().user_id(which, call.out(), call.message()));
    return call.text();
}

// Shared by patterns and skeletons: the text goes through the same pattern argument and which
// tells the module how to read it.
std::string dateFormat(int which, double seconds, std::string_view pattern,
                       std::string_view localeId, std::string_view timeZoneId) {
    icu::Call call;
    call.check(localeIcu().date_format(which, seconds, layer::span(pattern), layer::span(localeId),
                                       layer::span(timeZoneId), call.out(), call.message()));
    return call.text();
}

// Covers the forms in the user's own locale and zone, so it takes no ids. The reference counts for
// the relative phrases, the two styles for formatStyled; other callers leave them 0.
std::string dateText(int which, double seconds, double reference = 0, int dateStyle = 0,
                     int timeStyle = 0) {
    icu::Call call;
    call.check(localeIcu().date_text(which, seconds, reference, dateStyle, timeStyle, call.out(),
                                     call.message()));
    return call.text();
}

// The flag crosses the table as 1 or 0: 1 asks for the ISO week, 0 for the day of the year.
int dateNumber(double seconds, bool isoWeek) {
    icu::Call call;
    std::int32_t value = 0;
    call.check(localeIcu().date_number(seconds, isoWeek ? 1 : 0, &value, call.message()));
    return value;
}

// Backs both localDate and localMoment; the code alone decides how a skipped or repeated time is
// treated.
std::optional<double> wallClock(int which, int year, int month, int day, int hour, int minute,
                                int second) {
    icu::Call call;
    // Filled by position, so the order must match the struct. The 0 stands in the weekday place,
    // since the weekday follows from the date and is not an input.
    const QuorvantIcuDay wanted{year, month, day, 0, hour, minute, second};
    QuorvantIcuAnswer answer{};
    call.check(localeIcu().local_moment(which, &wanted, &answer, call.message()));
    return moment(answer);
}

// Keeps "not found" apart from the text itself: the flag is tested before the text is read.
std::optional<std::string> zoneLookup(int which, std::string_view name) {
    icu::Call call;
    int found = 0;
    call.check(
        localeIcu().zone_lookup(which, layer::span(name), &found, call.out(), call.message()));
    if (!found) return std::nullopt;
    return call.text();
}

// One entry for all number forms: x carries fractional values, whole carries 64-bit integers,
// digits the fraction digits, and text a currency code or a string of digits. Callers fill the
// slot their code uses and leave the others at their defaults.
std::optional<std::string> numberText(int which, std::string_view localeId, double x = 0,
                                      std::int64_t whole = 0, int digits = 0,
                                      std::string_view text = {}) {
    icu::Call call;
    int has = 0;
    call.check(localeIcu().number_text(which, x, whole, digits, layer::span(text),
                                       layer::span(localeId), &has, call.out(), call.message()));
    if (!has) return std::nullopt;
    return call.text();
}

}  // namespace

// Opens the module's calendar and takes the weekend days in the same call, so weekendDays and
// isWeekend need no further request for them.
CalendarDays::CalendarDays() {
    icu::Call call;
    void* made = nullptr;
    unsigned char weekend[8] = {};
    // The status is checked before the pointer is wrapped, so impl_ takes ownership after a
    // successful open. The weekend flags cross as bytes and become bool below.
    call.check(localeIcu().days_open(&made, weekend, call.message()));
    // The module's calendar, never read here: only handed back to the module.
    impl_ = std::unique_ptr<Impl, void (*)(Impl*)>(
        static_cast<Impl*>(made), [](Impl* impl) { localeIcu().days_close(impl); });
    // Copies by index without shifting: weekday() gives 1 for Sunday and 7 for Saturday, so a
    // Saturday reads weekend_[7]. Index 0 is there to keep that numbering.
    for (std::size_t day = 0; day < weekend_.size(); ++day) weekend_[day] = weekend[day] != 0;
}
// Destroying impl_ runs the stored deleter, which hands the calendar to days_close. Impl can stay
// undefined here because the deleter is a plain function pointer and nothing calls delete on it.
CalendarDays::~CalendarDays() = default;
// Comes from the system clock without the ICU module; the double keeps the fraction of a second.
double CalendarDays::now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
std::optional<double> CalendarDays::startOfDay(double seconds) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_START_OF_DAY, seconds));
}
// The 0 fills the slot for a second moment, so that days lands in count. The month, year and
// withYear calls do the same.
std::optional<double> CalendarDays::addDays(double day, std::int64_t days) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_ADD_DAYS, day, 0, days));
}
std::optional<double> CalendarDays::addMonths(double day, std::int64_t months) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_ADD_MONTHS, day, 0, months));
}
std::optional<double> CalendarDays::addYears(double day, std::int64_t years) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_ADD_YEARS, day, 0, years));
}
// The order of the arguments sets the sign: from goes in as moment and to as other.
std::optional<std::int64_t> CalendarDays::daysBetween(double from, double to) const {
    const auto answer = daysCalc(impl_.get(), QUORVANT_ICU_DAYS_BETWEEN, from, to);
    if (!answer.has) return std::nullopt;
    return answer.whole[0];
}
// The three whole values come in the order years, months, days. From 15 January 2024 to 20 March
// 2026 they are 2, 2 and 5.
std::optional<CalendarDays::Span> CalendarDays::span(double from, double to) const {
    const auto answer = daysCalc(impl_.get(), QUORVANT_ICU_DAYS_SPAN, from, to);
    if (!answer.has) return std::nullopt;
    return Span{answer.whole[0], answer.whole[1], answer.whole[2]};
}
std::optional<int> CalendarDays::year(double day) const {
    const auto answer = daysCalc(impl_.get(), QUORVANT_ICU_DAYS_YEAR, day);
    if (!answer.has) return std::nullopt;
    return static_cast<int>(answer.whole[0]);
}
// The wanted year travels in count as an absolute year, not as a number of years to add.
std::optional<double> CalendarDays::withYear(double day, int year) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_WITH_YEAR, day, 0, year));
}
// isWeekend uses this value directly as an index into the eight weekend flags, so it has to stay
// within 0 to 7.
int CalendarDays::weekday(double day) const {
    return static_cast<int>(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_WEEKDAY, day).whole[0]);
}
// The slots are reused here: minute goes in other and hour in count, the reverse of the parameter
// order. For 14:30, other is 30 and count is 14. The moment is 0 because the day is always today.
std::optional<double> CalendarDays::todayAt(int hour, int minute) const {
    return moment(daysCalc(impl_.get(), QUORVANT_ICU_DAYS_TODAY_AT, 0, minute, hour));
}
std::string CalendarDays::fullDate(double day) const {
    icu::Call call;
    call.check(localeIcu().days_full_date(impl_.get(), day, call.out(), call.message()));
    return call.text();
}

std::string DateFormat::userLocaleId() {
    return userId(QUORVANT_ICU_USER_LOCALE);
}
std::string DateFormat::userTimeZoneId() {
    return userId(QUORVANT_ICU_USER_TIME_ZONE);
}
// Text that does not match comes back as an answer without has, and so as nothing, apart from a
// failed call, which check handles.
std::optional<double> DateFormat::parse(std::string_view text, std::string_view pattern,
                                        std::string_view localeId, std::string_view timeZoneId) {
    icu::Call call;
    QuorvantIcuAnswer answer{};
    call.check(localeIcu().date_parse(layer::span(text), layer::span(pattern),
                                      layer::span(localeId), layer::span(timeZoneId), &answer,
                                      call.message()));
    return moment(answer);
}
std::string DateFormat::format(double seconds, std::string_view pattern, std::string_view localeId,
                               std::string_view timeZoneId) {
    return dateFormat(QUORVANT_ICU_DATE_PATTERN, seconds, pattern, localeId, timeZoneId);
}
std::string DateFormat::formatFullLong(double seconds) {
    return dateText(QUORVANT_ICU_DATE_FULL_LONG, seconds);
}
std::string DateFormat::formatMediumMedium(double seconds) {
    return dateText(QUORVANT_ICU_DATE_MEDIUM_MEDIUM, seconds);
}
std::string DateFormat::relative(double seconds, double reference) {
    return dateText(QUORVANT_ICU_DATE_RELATIVE, seconds, reference);
}
std::string DateFormat::relativeNamed(double seconds, double reference) {
    return dateText(QUORVANT_ICU_DATE_RELATIVE_NAMED, seconds, reference);
}
// The styles cross as their enumerator numbers: none 0, shortStyle 1, medium 2, longStyle 3.
// Reordering the enum would change what the module is asked for.
std::string DateFormat::formatStyled(double seconds, Style date, Style time) {
    return dateText(QUORVANT_ICU_DATE_STYLED, seconds, 0, static_cast<int>(date),
                    static_cast<int>(time));
}
std::string DateFormat::formatSkeleton(double seconds, std::string_view skeleton,
                                       std::string_view localeId, std::string_view timeZoneId) {
    return dateFormat(QUORVANT_ICU_DATE_SKELETON, seconds, skeleton, localeId, timeZoneId);
}
std::string DateFormat::relativeShort(double seconds, double reference) {
    return dateText(QUORVANT_ICU_DATE_RELATIVE_SHORT, seconds, reference);
}
int DateFormat::dayOfYear(double seconds) {
    return dateNumber(seconds, false);
}
int DateFormat::isoWeek(double seconds) {
    return dateNumber(seconds, true);
}
std::optional<double> DateFormat::localDate(int year, int month, int day, int hour, int minute,
                                            int second) {
    return wallClock(QUORVANT_ICU_LOCAL_DATE, year, month, day, hour, minute, second);
}
std::optional<double> DateFormat::localMoment(int year, int month, int day, int hour, int minute,
                                              int second) {
    return wallClock(QUORVANT_ICU_LOCAL_MOMENT, year, month, day, hour, minute, second);
}
// LocalDay is filled by position, so this list must keep the order of its members: weekday comes
// between day and hour.
DateFormat::LocalDay DateFormat::localDay(double seconds) {
    icu::Call call;
    QuorvantIcuDay d{};
    call.check(localeIcu().local_day(seconds, &d, call.message()));
    return {d.year, d.month, d.day, d.weekday, d.hour, d.minute, d.second};
}

// Same ownership as in CalendarDays: check first, then wrap the handle with the deleter that
// closes it through the table.
MonthCalendar::MonthCalendar() {
    icu::Call call;
    void* made = nullptr;
    call.check(localeIcu().month_open(&made, call.message()));
    // The module's calendar, never read here: only handed back to the module.
    impl_ = std::unique_ptr<Impl, void (*)(Impl*)>(
        static_cast<Impl*>(made), [](Impl* impl) { localeIcu().month_close(impl); });
}
MonthCalendar::~MonthCalendar() = default;
// The first weekday belongs to the calendar and not to a date, so the moment is just a 0 filler.
int MonthCalendar::firstWeekday() const {
    return monthWhole(impl_.get(), QUORVANT_ICU_MONTH_FIRST_WEEKDAY, 0);
}
int MonthCalendar::weekday(double moment) const {
    return monthWhole(impl_.get(), QUORVANT_ICU_MONTH_WEEKDAY, moment);
}
int MonthCalendar::dayOfMonth(double moment) const {
    return monthWhole(impl_.get(), QUORVANT_ICU_MONTH_DAY_OF_MONTH, moment);
}
int MonthCalendar::daysInMonth(double moment) const {
    return monthWhole(impl_.get(), QUORVANT_ICU_MONTH_DAYS_IN_MONTH, moment);
}
int MonthCalendar::weekOfYear(double moment) const {
    return monthWhole(impl_.get(), QUORVANT_ICU_MONTH_WEEK_OF_YEAR, moment);
}
double MonthCalendar::startOfDay(double moment) const {
    return monthCalc(impl_.get(), QUORVANT_ICU_MONTH_START_OF_DAY, moment).moment;
}
double MonthCalendar::startOfMonth(double moment) const {
    return monthCalc(impl_.get(), QUORVANT_ICU_MONTH_START_OF_MONTH, moment).moment;
}
// The number of days goes in count, after a 0 for the unused second moment; addMonths does
// likewise.
double MonthCalendar::addDays(double moment, int days) const {
    return monthCalc(impl_.get(), QUORVANT_ICU_MONTH_ADD_DAYS, moment, 0, days).moment;
}
double MonthCalendar::addMonths(double moment, int months) const {
    return monthCalc(impl_.get(), QUORVANT_ICU_MONTH_ADD_MONTHS, moment, 0, months).moment;
}
// Passes b as the second moment and reads the yes or no from whole[0], where nonzero means the
// same day.
bool MonthCalendar::sameDay(double a, double b) const {
    return monthCalc(impl_.get(), QUORVANT_ICU_MONTH_SAME_DAY, a, b).whole[0] != 0;
}
// Calls the table itself instead of monthText because the answer is a list, read with texts(), not
// a single text.
std::vector<std::string> MonthCalendar::veryShortWeekdays() const {
    icu::Call call;
    call.check(localeIcu().month_text(impl_.get(), QUORVANT_ICU_MONTH_WEEKDAYS, 0, layer::span({}),
                                      call.out(), call.message()));
    return call.texts();
}
std::string MonthCalendar::monthTitle(double moment) const {
    return monthText(impl_.get(), QUORVANT_ICU_MONTH_TITLE, moment);
}
std::string MonthCalendar::dayTitle(double moment) const {
    return monthText(impl_.get(), QUORVANT_ICU_MONTH_DAY_TITLE, moment);
}
std::string MonthCalendar::shortTime(double moment, std::string_view zoneId) const {
    return monthText(impl_.get(), QUORVANT_ICU_MONTH_SHORT_TIME, moment, zoneId);
}
// Callers share one list and get a reference that lasts as long as the program's static data. If
// the first request throws, the list stays unset and the next call asks again.
const std::vector<std::string>& MonthCalendar::zoneIds() {
    // Asked once: the list does not change while the program runs.
    static const std::vector<std::string> ids = [] {
        icu::Call call;
        call.check(localeIcu().zone_ids(call.out(), call.message()));
        return call.texts();
    }();
    return ids;
}
std::optional<std::string> MonthCalendar::zoneForAbbreviation(std::string_view abbreviation) {
    return zoneLookup(QUORVANT_ICU_ZONE_ABBREVIATION, abbreviation);
}
// Skips zoneLookup because the yes or no is enough; the returned text is not read.
bool MonthCalendar::knownZone(std::string_view id) {
    icu::Call call;
    int found = 0;
    call.check(localeIcu().zone_lookup(QUORVANT_ICU_ZONE_KNOWN, layer::span(id), &found, call.out(),
                                       call.message()));
    return found != 0;
}

namespace locale {

namespace {

// The formatters' own failure, nothing, also when the module cannot be had.
template <typename Call>
auto orNothing(Call call) -> decltype(call()) {
    // The table lookup happens inside the call, so a failure to get the module is caught here as
    // well as a failed format.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on instead of being reported as "no text". This handler
        // has to come first, since bad_alloc is itself a std::exception.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Here the digit count is an upper limit, while formatFixed sends its count under another code as
// the exact number.
std::optional<std::string> formatDecimal(double x, int maxFractionDigits,
                                         std::string_view localeId) {
    return orNothing(
        [&] { return numberText(QUORVANT_ICU_NUMBER_DECIMAL, localeId, x, 0, maxFractionDigits); });
}
std::optional<std::string> formatFixed(double x, int fractionDigits, std::string_view localeId) {
    return orNothing(
        [&] { return numberText(QUORVANT_ICU_NUMBER_FIXED, localeId, x, 0, fractionDigits); });
}
// The currency code goes in the text slot, and the digit count stays 0 as this form takes none
// from the caller.
std::optional<std::string> formatCurrency(double x, std::string_view currencyCode,
                                          std::string_view localeId) {
    return orNothing(
        [&] { return numberText(QUORVANT_ICU_NUMBER_CURRENCY, localeId, x, 0, 0, currencyCode); });
}
// Has its own table entry because it gives a number, not text. It does not go through orNothing,
// so an exception reaches the caller.
double roundCurrency(double x, std::string_view currencyCode, std::string_view localeId) {
    icu::Call call;
    double rounded = 0;
    call.check(localeIcu().round_currency(x, layer::span(currencyCode), layer::span(localeId),
                                          &rounded, call.message()));
    return rounded;
}
// An answer without text becomes an empty string, as in formatByteCount and spellOut; exceptions
// are not caught in any of these.
std::string currencyCode(std::string_view localeId) {
    return numberText(QUORVANT_ICU_NUMBER_CURRENCY_CODE, localeId).value_or(std::string());
}
std::string formatByteCount(std::int64_t bytes, std::string_view localeId) {
    return numberText(QUORVANT_ICU_NUMBER_BYTE_COUNT, localeId, 0, bytes).value_or(std::string());
}
std::string spellOut(double x, std::string_view localeId) {
    return numberText(QUORVANT_ICU_NUMBER_SPELL, localeId, x).value_or(std::string());
}
// Whole numbers have their own code and slot because a double cannot hold them all:
// 9007199254740993 would become 9007199254740992.
std::string spellOut(std::int64_t x, std::string_view localeId) {
    return numberText(QUORVANT_ICU_NUMBER_SPELL_WHOLE, localeId, 0, x).value_or(std::string());
}
// The digits travel as text, so a number too long for 64 bits is not cut on the way to the module.
std::optional<std::string> spellOutWhole(std::string_view digits, std::string_view localeId) {
    return numberText(QUORVANT_ICU_NUMBER_SPELL_DIGITS, localeId, 0, 0, 0, digits);
}
std::string userLanguage() {
    // The C and POSIX locales are ICU's "en_US_POSIX", found the way ICU looks: the messages
    // category, else LC_ALL, LC_MESSAGES and LANG, with any codeset or modifier left out. Every
    // other locale is ICU's to read.
    const char* id = std::setlocale(LC_MESSAGES, nullptr);
    // A null name counts as C too, so a missing setlocale answer also leads to the environment
    // variables.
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
        // Cuts at the first dot or at sign: "C.UTF-8" becomes "C" and ends in "en", while
        // "en_US.UTF-8" becomes "en_US" and goes to ICU. Without either sign the whole name is
        // kept.
        const std::string_view bare = name.substr(0, name.find_first_of(".@"));
        if (bare != "C" && bare != "POSIX") return userId(QUORVANT_ICU_USER_LANGUAGE);
    }
    // Reached for C and POSIX and when no variable is set; the answer is given without calling the
    // module.
    return "en";
}

}  // namespace locale

namespace timezones {

std::optional<std::string> find(std::string_view name) {
    return zoneLookup(QUORVANT_ICU_ZONE_FIND, name);
}
// The moment is needed because one zone can have different offsets over the year, as with summer
// time.
int offsetSeconds(const std::string& zoneId, double seconds) {
    icu::Call call;
    std::int32_t offset = 0;
    call.check(localeIcu().zone_offset(layer::span(zoneId), seconds, &offset, call.message()));
    return offset;
}

}  // namespace timezones

}  // namespace quorvant
