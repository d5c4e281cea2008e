// Whole-day arithmetic in the user's calendar, time zone and locale: start of day, day and month
// steps, component differences, weekend days and the full date form. Days are moments (seconds
// since 1970) at the start of a local day; every step that leaves the calendar gives nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvant {

class CalendarDays {
  public:
    // The user's calendar (LC_ALL/LC_TIME/LANG) in the user's zone (TZ), read at construction.
    CalendarDays();
    ~CalendarDays();
    CalendarDays(const CalendarDays&) = delete;
    CalendarDays& operator=(const CalendarDays&) = delete;

    static double now();

    std::optional<double> startOfDay(double seconds) const;
    std::optional<double> addDays(double day, std::int64_t days) const;
    std::optional<double> addMonths(double day, std::int64_t months) const;
    std::optional<double> addYears(double day, std::int64_t years) const;
    // Whole days from one day to another, negative when `to` is earlier.
    std::optional<std::int64_t> daysBetween(double from, double to) const;

    struct Span {
        std::int64_t years, months, days;
    };
    // Years, then months, then days from `from` to a later `to`.
    std::optional<Span> span(double from, double to) const;

    // The calendar year of a day, and the same day with another year (a day the year lacks moves
    // on as the calendar counts, 29 February to 1 March).
    std::optional<int> year(double day) const;
    std::optional<double> withYear(double day, int year) const;

    // 1 = Sunday … 7 = Saturday.
    int weekday(double day) const;
    // Which weekdays (index 1–7, Sunday first) the locale's region counts as weekend.
    const std::array<bool, 8>& weekendDays() const { return weekend_; }
    bool isWeekend(double day) const { return weekend_[static_cast<std::size_t>(weekday(day))]; }

    // Today at a wall-clock time in the user's zone: a skipped time moves to the next existing
    // one, a repeated time takes its first occurrence.
    std::optional<double> todayAt(int hour, int minute) const;

    // The locale's full date form without time ("Thursday, December 31, 2026").
    std::string fullDate(double day) const;

  private:
    struct Impl;
    // Made and freed inside the ICU module; the program holds only an opaque pointer to it,
    // freed through the module's table.
    std::unique_ptr<Impl, void (*)(Impl*)> impl_{nullptr, nullptr};
    std::array<bool, 8> weekend_{};
};

}  // namespace quorvant
