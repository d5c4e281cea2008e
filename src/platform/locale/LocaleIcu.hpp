// The locale layer's part of the ICU module's table (base/IcuModule.hpp): one entry per function
// or member whose work is ICU's. The module fills it with its own copies (LocaleIcuTable.cpp), the
// program calls through it (LocaleForward.cpp); each entry's type is that of the declaration it
// stands for, so neither side can drift from the headers. Targets are named in full: a member may
// not share an unqualified name with what its type names.
#pragma once

#include <cstddef>

#include "base/IcuModule.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/MonthCalendar.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/locale/TimeZones.hpp"
#include "platform/locale/UserLanguage.hpp"

// Lists the locale layer's entries once, as pairs of an entry name and the address of its target,
// for whatever macro is passed as X. The declaring macro below and the defining one in
// LocaleIcuTable.cpp both walk this list, so an entry is added or removed in one place. Names are
// prefixed where classes share a method name, as with daysWeekday and monthWeekday. Constructors
// have no address, so the two calendar classes go through constructInPlace. spellOut has two
// overloads, and the casts pick the double or the 64-bit one; without them the address would be
// ambiguous.
#define QUORVANT_LOCALE_ICU(X)                                                                     \
    X(daysConstruct, &::quorvant::constructInPlace<::quorvant::CalendarDays>)                      \
    X(daysNow, &::quorvant::CalendarDays::now)                                                     \
    X(daysStartOfDay, &::quorvant::CalendarDays::startOfDay)                                       \
    X(daysAddDays, &::quorvant::CalendarDays::addDays)                                             \
    X(daysAddMonths, &::quorvant::CalendarDays::addMonths)                                         \
    X(daysAddYears, &::quorvant::CalendarDays::addYears)                                           \
    X(daysBetween, &::quorvant::CalendarDays::daysBetween)                                         \
    X(daysSpan, &::quorvant::CalendarDays::span)                                                   \
    X(daysYear, &::quorvant::CalendarDays::year)                                                   \
    X(daysWithYear, &::quorvant::CalendarDays::withYear)                                           \
    X(daysWeekday, &::quorvant::CalendarDays::weekday)                                             \
    X(daysTodayAt, &::quorvant::CalendarDays::todayAt)                                             \
    X(daysFullDate, &::quorvant::CalendarDays::fullDate)                                           \
    X(userLocaleId, &::quorvant::DateFormat::userLocaleId)                                         \
    X(userTimeZoneId, &::quorvant::DateFormat::userTimeZoneId)                                     \
    X(parse, &::quorvant::DateFormat::parse)                                                       \
    X(format, &::quorvant::DateFormat::format)                                                     \
    X(formatFullLong, &::quorvant::DateFormat::formatFullLong)                                     \
    X(formatMediumMedium, &::quorvant::DateFormat::formatMediumMedium)                             \
    X(relative, &::quorvant::DateFormat::relative)                                                 \
    X(relativeNamed, &::quorvant::DateFormat::relativeNamed)                                       \
    X(formatStyled, &::quorvant::DateFormat::formatStyled)                                         \
    X(formatSkeleton, &::quorvant::DateFormat::formatSkeleton)                                     \
    X(relativeShort, &::quorvant::DateFormat::relativeShort)                                       \
    X(dayOfYear, &::quorvant::DateFormat::dayOfYear)                                               \
    X(isoWeek, &::quorvant::DateFormat::isoWeek)                                                   \
    X(localDate, &::quorvant::DateFormat::localDate)                                               \
    X(localMoment, &::quorvant::DateFormat::localMoment)                                           \
    X(localDay, &::quorvant::DateFormat::localDay)                                                 \
    X(monthConstruct, &::quorvant::constructInPlace<::quorvant::MonthCalendar>)                    \
    X(monthFirstWeekday, &::quorvant::MonthCalendar::firstWeekday)                                 \
    X(monthWeekday, &::quorvant::MonthCalendar::weekday)                                           \
    X(monthDayOfMonth, &::quorvant::MonthCalendar::dayOfMonth)                                     \
    X(monthDaysInMonth, &::quorvant::MonthCalendar::daysInMonth)                                   \
    X(monthWeekOfYear, &::quorvant::MonthCalendar::weekOfYear)                                     \
    X(monthStartOfDay, &::quorvant::MonthCalendar::startOfDay)                                     \
    X(monthStartOfMonth, &::quorvant::MonthCalendar::startOfMonth)                                 \
    X(monthAddDays, &::quorvant::MonthCalendar::addDays)                                           \
    X(monthAddMonths, &::quorvant::MonthCalendar::addMonths)                                       \
    X(monthSameDay, &::quorvant::MonthCalendar::sameDay)                                           \
    X(monthVeryShortWeekdays, &::quorvant::MonthCalendar::veryShortWeekdays)                       \
    X(monthTitle, &::quorvant::MonthCalendar::monthTitle)                                          \
    X(monthDayTitle, &::quorvant::MonthCalendar::dayTitle)                                         \
    X(monthShortTime, &::quorvant::MonthCalendar::shortTime)                                       \
    X(zoneIds, &::quorvant::MonthCalendar::zoneIds)                                                \
    X(zoneForAbbreviation, &::quorvant::MonthCalendar::zoneForAbbreviation)                        \
    X(knownZone, &::quorvant::MonthCalendar::knownZone)                                            \
    X(formatDecimal, &::quorvant::locale::formatDecimal)                                           \
    X(formatFixed, &::quorvant::locale::formatFixed)                                               \
    X(formatCurrency, &::quorvant::locale::formatCurrency)                                         \
    X(roundCurrency, &::quorvant::locale::roundCurrency)                                           \
    X(currencyCode, &::quorvant::locale::currencyCode)                                             \
    X(formatByteCount, &::quorvant::locale::formatByteCount)                                       \
    X(spellOutDouble,                                                                              \
      static_cast<std::string (*)(double, std::string_view)>(&::quorvant::locale::spellOut))       \
    X(spellOutWhole64,                                                                             \
      static_cast<std::string (*)(std::int64_t, std::string_view)>(&::quorvant::locale::spellOut)) \
    X(spellOutWhole, &::quorvant::locale::spellOutWhole)                                           \
    X(findZone, &::quorvant::timezones::find)                                                      \
    X(offsetSeconds, &::quorvant::timezones::offsetSeconds)                                        \
    X(userLanguage, &::quorvant::locale::userLanguage)

namespace quorvant::locale {

// Expands the list into the table's declaration, and LocaleIcuTable.cpp expands the same list into
// its definition. Both have to stay in quorvant::locale, or the definition would no longer belong
// to this declaration. The includes above must come first, because taking the address of a member
// needs its complete class. A changed signature in one of those headers reaches the table when it
// is rebuilt, but a renamed or removed function has to be changed in the list too, or this line
// stops compiling. A new overload of a listed function needs a cast like the ones for spellOut. No
// semicolon follows, as the macro supplies the whole declaration.
QUORVANT_ICU_DECLARE_TABLE(QUORVANT_LOCALE_ICU)

}  // namespace quorvant::locale
