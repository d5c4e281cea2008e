// The month-grid calendar of the user's locale and zone: month and day starts, weekdays, week
// numbers, the locale's names of months and days, short times in any zone, and the time zones a
// person can name (regional identifiers and the locale's short zone names such as "PST").
// Moments are seconds since 1970.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

class MonthCalendar {
  public:
    // The user's calendar (LC_ALL/LC_TIME/LANG) in the user's zone (TZ), read at construction.
    MonthCalendar();
    ~MonthCalendar();
    MonthCalendar(const MonthCalendar&) = delete;
    MonthCalendar& operator=(const MonthCalendar&) = delete;

    // 1 = Sunday … 7 = Saturday.
    int firstWeekday() const;
    int weekday(double moment) const;
    int dayOfMonth(double moment) const;
    int daysInMonth(double moment) const;
    // The week of the year by the locale's week rules.
    int weekOfYear(double moment) const;
    double startOfDay(double moment) const;
    double startOfMonth(double moment) const;
    double addDays(double moment, int days) const;
    double addMonths(double moment, int months) const;
    bool sameDay(double a, double b) const;

    // The locale's one-letter weekday names, Sunday first.
    std::vector<std::string> veryShortWeekdays() const;
    // "February 2026": the wide month name and the year.
    std::string monthTitle(double moment) const;
    // "Tuesday, February 3": the wide weekday, the day and the wide month.
    std::string dayTitle(double moment) const;
    // The locale's short time ("9:41 AM") in a zone; the user's zone when empty.
    std::string shortTime(double moment, std::string_view zoneId = {}) const;

    // The regional time-zone identifiers ("Europe/Paris", "America/Argentina/Salta") and "GMT", in
    // the order ICU lists them.
    static const std::vector<std::string>& zoneIds();
    // The zone that a short zone name ("PST", "CET", "BST") stands for; nothing for others.
    static std::optional<std::string> zoneForAbbreviation(std::string_view abbreviation);
    // Whether `id` is a zone identifier this system knows.
    static bool knownZone(std::string_view id);

  private:
    struct Impl;
    // Made and freed inside the ICU module; the program holds only an opaque pointer to it,
    // freed through the module's table.
    std::unique_ptr<Impl, void (*)(Impl*)> impl_{nullptr, nullptr};
};

}  // namespace quorvant
