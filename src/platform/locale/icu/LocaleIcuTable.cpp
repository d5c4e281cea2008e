// The ICU module's part of the locale layer (platform/icu/IcuAbi.h): calendars, dates, numbers and
// zones behind C entries.
#include <optional>
#include <string>
#include <string_view>

#include "platform/icu/IcuModule.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/MonthCalendar.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/locale/TimeZones.hpp"
#include "platform/locale/UserLanguage.hpp"

namespace quorvant::locale {

namespace {

using layer::view;

// Throws, so control does not come back to the caller. The entries that switch on `which` reach it
// when the code matches none of their cases. Being noreturn, it also lets numberText end without a
// return value.
[[noreturn]] void unknownWork() {
    throw ToolError::failed("The date couldn\u2019t be processed.");
}

// An empty optional becomes has = 0 with moment 0. Zero is also a real moment, so a caller has to
// test `has` before reading it. A plain double converts to a filled optional and gives has = 1.
void putMoment(QuorvantIcuAnswer* answer, std::optional<double> moment) {
    answer->has = moment.has_value();
    answer->moment = moment.value_or(0);
}
// Fills only whole[0]; the other slots keep the zeros the entry wrote when it cleared the answer.
// `whole` must already be a std::optional, because template deduction does not look through a
// conversion from a plain int.
template <typename Whole>
void putWhole(QuorvantIcuAnswer* answer, std::optional<Whole> whole) {
    answer->has = whole.has_value();
    answer->whole[0] = whole ? static_cast<std::int64_t>(*whole) : 0;
}

// The new CalendarDays belongs to the caller, who gives it back through daysClose. The handle is
// set to null before the work starts, so a constructor that throws leaves null behind rather than
// a stale pointer.
int daysOpen(void** days, unsigned char weekend[8], QuorvantBuffer* message) {
    *days = nullptr;
    return icu::guard(message, [&] {
        auto* made = new CalendarDays();
        // Copies indexes 0 to 7, so the caller must provide room for eight entries. The [8] in the
        // parameter list is only a pointer to the compiler and enforces nothing.
        for (std::size_t day = 0; day < 8; ++day) weekend[day] = made->weekendDays()[day];
        *days = made;
    });
}

// Accepts only a handle from daysOpen, or null, on which delete does nothing. The cast from void*
// is unchecked, so a month handle passed here would be undefined behaviour.
void daysClose(void* days) {
    delete static_cast<CalendarDays*>(days);
}

// One entry serves all the day calculations: `which` picks the method, `moment` is its main input,
// and `other` and `count` matter only to some cases. The answer is cleared before the guarded
// work, so a calculation that throws leaves has = 0.
int daysCalc(const void* calendar, int which, double moment, double other, std::int64_t count,
             QuorvantIcuAnswer* answer, QuorvantBuffer* message) {
    *answer = {};
    return icu::guard(message, [&] {
        const auto& days = *static_cast<const CalendarDays*>(calendar);
        switch (which) {
            case QUORVANT_ICU_DAYS_START_OF_DAY:
                return putMoment(answer, days.startOfDay(moment));
            case QUORVANT_ICU_DAYS_ADD_DAYS:
                return putMoment(answer, days.addDays(moment, count));
            case QUORVANT_ICU_DAYS_ADD_MONTHS:
                return putMoment(answer, days.addMonths(moment, count));
            case QUORVANT_ICU_DAYS_ADD_YEARS:
                return putMoment(answer, days.addYears(moment, count));
            case QUORVANT_ICU_DAYS_BETWEEN:
                // Here `other` is the second moment, passed after `moment`; swapping the two would
                // change the question asked.
                return putWhole(answer, days.daysBetween(moment, other));
            case QUORVANT_ICU_DAYS_SPAN:
                // The one case that fills three slots: years, months and days, in that order.
                // Without a span the answer stays as cleared, so has = 0.
                if (auto span = days.span(moment, other)) {
                    answer->has = 1;
                    answer->whole[0] = span->years;
                    answer->whole[1] = span->months;
                    answer->whole[2] = span->days;
                }
                return;
            case QUORVANT_ICU_DAYS_YEAR:
                return putWhole(answer, days.year(moment));
            case QUORVANT_ICU_DAYS_WITH_YEAR:
                // `count` carries the year itself here, not an amount to add, and is narrowed to
                // int.
                return putMoment(answer, days.withYear(moment, static_cast<int>(count)));
            case QUORVANT_ICU_DAYS_WEEKDAY:
                // The weekday is wrapped by hand because putWhole can only deduce its type from an
                // optional. The answer therefore has a value whenever the call returns.
                return putWhole(answer, std::optional<int>(days.weekday(moment)));
            case QUORVANT_ICU_DAYS_TODAY_AT:
                // `count` and `other` carry two small whole numbers here. `other` travels as a
                // double and the cast cuts its fraction, so 30.9 would arrive as 30.
                return putMoment(answer,
                                 days.todayAt(static_cast<int>(count), static_cast<int>(other)));
        }
        // Each case above returns, so this runs only for a code that matched nothing.
        unknownWork();
    });
}

int daysFullDate(const void* days, double day, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(
        message, [&] { layer::put(out, static_cast<const CalendarDays*>(days)->fullDate(day)); });
}

int monthOpen(void** month, QuorvantBuffer* message) {
    *month = nullptr;
    // The handle is assigned only after the constructor has finished, so a throw leaves it null.
    // On success the caller owns the object until monthClose.
    return icu::guard(message, [&] { *month = new MonthCalendar(); });
}

// Counterpart of monthOpen. It has the same signature as daysClose, so the compiler cannot tell
// when a handle goes to the wrong one.
void monthClose(void* month) {
    delete static_cast<MonthCalendar*>(month);
}

// Same shape as daysCalc, but over a MonthCalendar. That class returns plain numbers instead of
// optionals, so each matched case reports has = 1.
int monthCalc(const void* calendar, int which, double moment, double other, std::int64_t count,
              QuorvantIcuAnswer* answer, QuorvantBuffer* message) {
    *answer = {};
    return icu::guard(message, [&] {
        const auto& month = *static_cast<const MonthCalendar*>(calendar);
        // Narrowed once for the two add cases, so an amount must fit in an int to arrive
        // unchanged.
        const auto n = static_cast<int>(count);
        // Sets has = 1 whatever the value is. MonthCalendar gives 0 when ICU cannot work out a
        // field, and that 0 is passed on as a value.
        auto whole = [&](std::int64_t value) {
            answer->has = 1;
            answer->whole[0] = value;
        };
        auto at = [&](double value) { putMoment(answer, value); };
        switch (which) {
            case QUORVANT_ICU_MONTH_FIRST_WEEKDAY:
                return whole(month.firstWeekday());
            case QUORVANT_ICU_MONTH_WEEKDAY:
                return whole(month.weekday(moment));
            case QUORVANT_ICU_MONTH_DAY_OF_MONTH:
                return whole(month.dayOfMonth(moment));
            case QUORVANT_ICU_MONTH_DAYS_IN_MONTH:
                return whole(month.daysInMonth(moment));
            case QUORVANT_ICU_MONTH_WEEK_OF_YEAR:
                return whole(month.weekOfYear(moment));
            case QUORVANT_ICU_MONTH_START_OF_DAY:
                return at(month.startOfDay(moment));
            case QUORVANT_ICU_MONTH_START_OF_MONTH:
                return at(month.startOfMonth(moment));
            case QUORVANT_ICU_MONTH_ADD_DAYS:
                return at(month.addDays(moment, n));
            case QUORVANT_ICU_MONTH_ADD_MONTHS:
                return at(month.addMonths(moment, n));
            case QUORVANT_ICU_MONTH_SAME_DAY:
                // The yes or no answer travels as 1 or 0 in whole[0], while `has` stays 1 either
                // way.
                return whole(month.sameDay(moment, other) ? 1 : 0);
        }
        unknownWork();
    });
}

// `zone` is read only for the short time, where an empty one stands for the calendar's own zone.
// The other cases ignore it.
int monthText(const void* calendar, int which, double moment, QuorvantBytes zone,
              QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        const auto& month = *static_cast<const MonthCalendar*>(calendar);
        switch (which) {
            case QUORVANT_ICU_MONTH_TITLE:
                return layer::put(out, month.monthTitle(moment));
            case QUORVANT_ICU_MONTH_DAY_TITLE:
                return layer::put(out, month.dayTitle(moment));
            case QUORVANT_ICU_MONTH_SHORT_TIME:
                return layer::put(out, month.shortTime(moment, view(zone)));
            case QUORVANT_ICU_MONTH_WEEKDAYS:
                // A list rather than one text, hence putTexts. It holds seven entries, Sunday
                // first, whatever the locale's first weekday is.
                return icu::putTexts(out, month.veryShortWeekdays());
        }
        unknownWork();
    });
}

// Needs no handle, since the three lookups are not tied to an open calendar.
int userId(int which, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        switch (which) {
            case QUORVANT_ICU_USER_LOCALE:
                return layer::put(out, DateFormat::userLocaleId());
            case QUORVANT_ICU_USER_TIME_ZONE:
                return layer::put(out, DateFormat::userTimeZoneId());
            case QUORVANT_ICU_USER_LANGUAGE:
                return layer::put(out, userLanguage());
        }
        unknownWork();
    });
}

int dateParse(QuorvantBytes text, QuorvantBytes pattern, QuorvantBytes localeId, QuorvantBytes zone,
              QuorvantIcuAnswer* answer, QuorvantBuffer* message) {
    *answer = {};
    return icu::guard(message, [&] {
        // If the parse yields an empty optional, the answer is has = 0 and the entry still
        // finishes normally; nothing is thrown for it here.
        putMoment(answer, DateFormat::parse(view(text), view(pattern), view(localeId), view(zone)));
    });
}

// Only the skeleton code is tested. Any other value is taken as a literal pattern, so this entry
// does not reject unknown codes as the switch-based ones do.
int dateFormat(int which, double seconds, QuorvantBytes pattern, QuorvantBytes localeId,
               QuorvantBytes zone, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        layer::put(
            out,
            which == QUORVANT_ICU_DATE_SKELETON
                ? DateFormat::formatSkeleton(seconds, view(pattern), view(localeId), view(zone))
                : DateFormat::format(seconds, view(pattern), view(localeId), view(zone)));
    });
}

// Codes 1 to 3 name a style. Everything else, 0 and out-of-range numbers included, means that part
// is left out, and no error is raised.
DateFormat::Style style(int code) {
    switch (code) {
        case 1:
            return DateFormat::Style::shortStyle;
        case 2:
            return DateFormat::Style::medium;
        case 3:
            return DateFormat::Style::longStyle;
        default:
            return DateFormat::Style::none;
    }
}

// `reference` matters only to the three relative cases, and the two style codes only to the styled
// one.
int dateText(int which, double seconds, double reference, int dateStyle, int timeStyle,
             QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        switch (which) {
            case QUORVANT_ICU_DATE_FULL_LONG:
                return layer::put(out, DateFormat::formatFullLong(seconds));
            case QUORVANT_ICU_DATE_MEDIUM_MEDIUM:
                return layer::put(out, DateFormat::formatMediumMedium(seconds));
            case QUORVANT_ICU_DATE_RELATIVE:
                return layer::put(out, DateFormat::relative(seconds, reference));
            case QUORVANT_ICU_DATE_RELATIVE_NAMED:
                return layer::put(out, DateFormat::relativeNamed(seconds, reference));
            case QUORVANT_ICU_DATE_RELATIVE_SHORT:
                return layer::put(out, DateFormat::relativeShort(seconds, reference));
            case QUORVANT_ICU_DATE_STYLED:
                // Date and time styles are chosen separately: codes 2 and 0 ask for a medium date
                // with no time.
                return layer::put(
                    out, DateFormat::formatStyled(seconds, style(dateStyle), style(timeStyle)));
        }
        unknownWork();
    });
}

// A non-zero `isoWeek` asks for the week, zero for the day of the year. *value is not cleared
// first, so it keeps its old content when the work throws.
int dateNumber(double seconds, int isoWeek, std::int32_t* value, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        *value = isoWeek ? DateFormat::isoWeek(seconds) : DateFormat::dayOfYear(seconds);
    });
}

// Any code other than the local-moment one selects localDate. The weekday in *day is not read, so
// callers need not fill it for this direction.
int localMoment(int which, const QuorvantIcuDay* day, QuorvantIcuAnswer* answer,
                QuorvantBuffer* message) {
    *answer = {};
    return icu::guard(message, [&] {
        const auto& d = *day;
        putMoment(answer,
                  which == QUORVANT_ICU_LOCAL_MOMENT
                      ? DateFormat::localMoment(d.year, d.month, d.day, d.hour, d.minute, d.second)
                      : DateFormat::localDate(d.year, d.month, d.day, d.hour, d.minute, d.second));
    });
}

int localDay(double seconds, QuorvantIcuDay* day, QuorvantBuffer* message) {
    *day = {};
    return icu::guard(message, [&] {
        // The struct is then filled by position: year, month, day, weekday, hour, minute, second.
        // Reordering its fields without changing that list would mix up values without a compile
        // error.
        const auto d = DateFormat::localDay(seconds);
        *day = {d.year, d.month, d.day, d.weekday, d.hour, d.minute, d.second};
    });
}

int zoneIds(QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] { icu::putTexts(out, MonthCalendar::zoneIds()); });
}

// A known-zone check answers through *found alone and leaves `out` untouched. The two lookups
// write the zone id to `out` and set *found only when there is one.
int zoneLookup(int which, QuorvantBytes name, int* found, QuorvantBuffer* out,
               QuorvantBuffer* message) {
    *found = 0;
    return icu::guard(message, [&] {
        std::optional<std::string> zone;
        switch (which) {
            case QUORVANT_ICU_ZONE_KNOWN:
                *found = MonthCalendar::knownZone(view(name));
                return;
            case QUORVANT_ICU_ZONE_ABBREVIATION:
                zone = MonthCalendar::zoneForAbbreviation(view(name));
                break;
            case QUORVANT_ICU_ZONE_FIND:
                zone = timezones::find(view(name));
                break;
            // Unknown codes are refused inside the switch, because the lines after it are the
            // shared path of both lookups.
            default:
                unknownWork();
        }
        // The text is written before *found is set, so *found stays 0 if writing it throws.
        if (zone) layer::put(out, *zone);
        *found = zone.has_value();
    });
}

int zoneOffset(QuorvantBytes zone, double seconds, std::int32_t* offset, QuorvantBuffer* message) {
    return icu::guard(message,
                      [&] { *offset = timezones::offsetSeconds(layer::text(zone), seconds); });
}

// `text` is the currency code for the currency case and the digits for the spelled-digits case.
// Functions that return a plain string convert to a filled optional, so an empty string from
// currencyCode or spellOut counts as present.
std::optional<std::string> numberText(int which, double x, std::int64_t whole, int digits,
                                      std::string_view text, std::string_view localeId) {
    switch (which) {
        case QUORVANT_ICU_NUMBER_DECIMAL:
            return formatDecimal(x, digits, localeId);
        case QUORVANT_ICU_NUMBER_FIXED:
            return formatFixed(x, digits, localeId);
        case QUORVANT_ICU_NUMBER_CURRENCY:
            return formatCurrency(x, text, localeId);
        case QUORVANT_ICU_NUMBER_CURRENCY_CODE:
            return currencyCode(localeId);
        case QUORVANT_ICU_NUMBER_BYTE_COUNT:
            return formatByteCount(whole, localeId);
        case QUORVANT_ICU_NUMBER_SPELL:
            return spellOut(x, localeId);
        case QUORVANT_ICU_NUMBER_SPELL_WHOLE:
            // Passing the int64 picks the whole-number overload. Going through a double would lose
            // digits above 2^53: 9007199254740993 would become 9007199254740992.
            return spellOut(whole, localeId);
        case QUORVANT_ICU_NUMBER_SPELL_DIGITS:
            return spellOutWhole(text, localeId);
    }
    unknownWork();
}

int numberTextEntry(int which, double x, std::int64_t whole, int digits, QuorvantBytes text,
                    QuorvantBytes localeId, int* has, QuorvantBuffer* out,
                    QuorvantBuffer* message) {
    *has = 0;
    return icu::guard(message, [&] {
        const auto made = numberText(which, x, whole, digits, view(text), view(localeId));
        // An absent result leaves `out` untouched and *has at 0.
        if (made) layer::put(out, *made);
        *has = made.has_value();
    });
}

// There is no `has` flag, because roundCurrency hands back x itself when it cannot round.
int roundCurrencyEntry(double x, QuorvantBytes currency, QuorvantBytes localeId, double* rounded,
                       QuorvantBuffer* message) {
    return icu::guard(message,
                      [&] { *rounded = roundCurrency(x, view(currency), view(localeId)); });
}

}  // namespace

// The table is a function-local static, built on the first call and kept until the program ends,
// so callers may hold the pointer but do not own it.
const QuorvantIcuLocale* icuPart() {
    // Entries are matched by position, led by the struct's size. daysClose and monthClose share a
    // signature, as do daysCalc and monthCalc, so swapping either pair would still compile and
    // send handles to the wrong class.
    static const QuorvantIcuLocale part = {
        sizeof(QuorvantIcuLocale),
        daysOpen,
        daysClose,
        daysCalc,
        daysFullDate,
        monthOpen,
        monthClose,
        monthCalc,
        monthText,
        userId,
        dateParse,
        dateFormat,
        dateText,
        dateNumber,
        localMoment,
        localDay,
        zoneIds,
        zoneLookup,
        zoneOffset,
        numberTextEntry,
        roundCurrencyEntry,
    };
    return &part;
}

}  // namespace quorvant::locale
