/*
 * Builds text reports about whole days of the user's calendar from typed dates and day or month
 * counts. run() makes one CalendarDays, picks a report by mode and passes that calendar down. The
 * report helpers read their dates through DateTool::date, which reduces a word or a written date
 * to the start of its day as a double moment, and then count in 64-bit integers. Calendar steps
 * can come back empty, and need() turns such a result into an invalid-input error, so a report is
 * either complete or not returned at all.
 */
#include "tools/utility/DateTool.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/guide/ParamTune.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "tools/developer/DateReader.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

ToolError outOfRange() {
    return ToolError::invalidInput("That date lies outside the calendar’s range.");
}

// Besides an empty result this refuses NaN and infinity, so the comparisons and day steps that
// follow work on a finite moment.
double need(std::optional<double> day) {
    if (!day || !std::isfinite(*day)) throw outOfRange();
    return *day;
}

std::int64_t need(std::optional<std::int64_t> days) {
    if (!days) throw outOfRange();
    return *days;
}

// Only the ASCII letters change; the bytes of other UTF-8 characters pass through untouched.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Weekdays are numbered 1 to 7 here, so slot 0 of the weekend table is not read. A calendar with
// two weekend days gives 5.
std::int64_t workingDaysPerWeek(const CalendarDays& cal) {
    std::int64_t count = 0;
    for (int day = 1; day <= 7; ++day)
        count += cal.weekendDays()[static_cast<std::size_t>(day)] ? 0 : 1;
    return count;
}

// Every run of seven days holds the same number of working days, so whole weeks are jumped at
// once and only the last few days are walked; a count of days no calendar holds is refused
// instead of stepping through it.
double addBusinessDays(const CalendarDays& cal, double start, std::int64_t count) {
    // Adding nothing keeps the start day even when it falls on a weekend.
    if (count == 0) return start;
    const std::int64_t perWeek = workingDaysPerWeek(cal);
    if (perWeek == 0) throw ToolError::invalidInput("This calendar has no working days.");
    const int step = count > 0 ? 1 : -1;
    // The magnitude is taken by unsigned subtraction, because negating the smallest 64-bit integer
    // as a signed value would overflow.
    std::uint64_t remaining = count > 0 ? static_cast<std::uint64_t>(count)
                                        : std::uint64_t{0} - static_cast<std::uint64_t>(count);
    // Subtracting one keeps at least one working day for the walk below, so the result ends on a
    // working day and not on a start date merely moved by weeks. With five working days a week, a
    // count of 10 jumps (10 - 1) / 5 = 1 week and walks the other 5.
    const std::uint64_t weeks = (remaining - 1) / static_cast<std::uint64_t>(perWeek);
    if (weeks > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) / 7)
        throw outOfRange();
    remaining -= weeks * static_cast<std::uint64_t>(perWeek);
    double day = need(cal.addDays(start, step * static_cast<std::int64_t>(weeks) * 7));
    // Between one and a full week's worth of working days is left at this point, so the walk takes
    // at most seven steps. Weekend days move the date but do not use up the count.
    while (remaining > 0) {
        day = need(cal.addDays(day, step));
        if (!cal.isWeekend(day)) --remaining;
    }
    return day;
}

// The two days are put in order first, so the span has no sign; distanceReport shows the direction
// with "ago" on its first line.
std::string spanLine(const CalendarDays& cal, double a, double b) {
    auto span = cal.span(std::min(a, b), std::max(a, b));
    if (!span) throw outOfRange();
    return std::to_string(span->years) + " years, " + std::to_string(span->months) + " months, " +
           std::to_string(span->days) + " days";
}

std::string distanceReport(const CalendarDays& cal, double from, double to) {
    const std::int64_t n = need(cal.daysBetween(from, to));
    const std::int64_t magnitude = std::llabs(n);
    std::string out = std::to_string(magnitude) + " days" + (n < 0 ? " ago" : "");
    // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
    (out += '\n') += spanLine(cal, from, to);
    (out += '\n') += report::cformat("%.1f", static_cast<double>(magnitude) / 7) + " weeks";
    (out += '\n') += std::to_string(magnitude * 24) + " hours";
    return out;
}

std::string addReport(const CalendarDays& cal, const Params& p) {
    double day = DateTool::date(p.string("start"), cal);
    // Months go first because their lengths differ, so the order changes the answer. From 15
    // January 2026, one month and 30 days lead to 15 February and then 17 March, whereas days
    // first would lead to 14 February and then 14 March.
    day = need(cal.addMonths(day, p.integer("months")));
    const std::int64_t days = p.integer("days");
    // The business flag changes only how the day count is applied; the months above are calendar
    // months either way.
    day = p.flag("business") ? addBusinessDays(cal, day, days) : need(cal.addDays(day, days));
    return cal.fullDate(day) + "\nISO week " + std::to_string(DateFormat::isoWeek(day)) +
           " · day " + std::to_string(DateFormat::dayOfYear(day)) + " of the year";
}

std::string workdaysReport(const CalendarDays& cal, const Params& p) {
    double start = DateTool::date(p.string("start"), cal);
    double end = DateTool::date(p.string("end"), cal);
    // The dates may be given in either order, but the counting below needs the earlier one first.
    if (start > end) std::swap(start, end);
    // Both end days count, so a range that starts and ends on the same day has a total of 1.
    const std::int64_t total = need(cal.daysBetween(start, end)) + 1;
    const std::int64_t perWeek = workingDaysPerWeek(cal);
    // Whole weeks hold a fixed share of weekend days; only the days past them are looked at.
    const std::int64_t weeks = total / 7;
    std::int64_t working = weeks * perWeek;
    // Moves to the first day after the whole weeks. For 10 days from a Monday with a Saturday and
    // Sunday weekend, one week gives 5 working days, and the Monday to Wednesday left over make 8,
    // with 2 weekend days.
    double day = need(cal.addDays(start, weeks * 7));
    for (std::int64_t i = weeks * 7; i < total; ++i) {
        if (!cal.isWeekend(day)) ++working;
        day = need(cal.addDays(day, 1));
    }
    return std::to_string(working) + " working days\n" + std::to_string(total - working) +
           " weekend days\n" + std::to_string(total) + " days total (inclusive)";
}

std::string ageReport(const CalendarDays& cal, const Params& p) {
    const double birth = DateTool::date(p.string("birth"), cal);
    const double today = need(cal.startOfDay(CalendarDays::now()));
    auto span = cal.span(birth, today);
    if (!span) throw outOfRange();
    const std::int64_t lived = need(cal.daysBetween(birth, today));
    auto thisYear = cal.year(today);
    if (!thisYear) throw outOfRange();
    // The birthday is first placed in the current year and moved on by one year only if it has
    // already passed. Someone born on 15 June who asks in September gets next June, and on the
    // birthday itself the wait is 0 days.
    double next = need(cal.withYear(birth, *thisYear));
    if (next < today) next = need(cal.addYears(next, 1));
    const std::int64_t until = need(cal.daysBetween(today, next));
    return std::to_string(span->years) + " years, " + std::to_string(span->months) + " months, " +
           std::to_string(span->days) + " days\n" + std::to_string(lived) +
           " days old\nNext birthday in " + std::to_string(until) + " days (" + cal.fullDate(next) +
           ")";
}

std::vector<ParamTuning> datesTuning() {
    using namespace tune;
    return {
        {{"days"},
         [](ParamTune& r) {
             r.slider(-365, 365)
                 .presets({{"+7", 7}, {"+30", 30}, {"+90", 90}, {"−30", -30}})
                 .caption([](double x) -> R {
                     // The caption is left out below one week; writing the test in the negative
                     // also drops NaN. A value of -30 reads as about 4.3 weeks back.
                     if (!(std::fabs(x) >= 7)) return std::nullopt;
                     return "≈ " + F(std::fabs(x) / 7, 1) + " weeks" + (x < 0 ? " back" : " ahead");
                 });
         }},
        {{"months"},
         [](ParamTune& r) {
             r.slider(-24, 24).presets({{"+1", 1}, {"+3", 3}, {"+6", 6}, {"+12", 12}});
         }},
    };
}

}  // namespace

// The mode ids and parameter ids listed here are the strings that run() and the report helpers
// look up, so a renamed id has to change in both places.
DateTool::DateTool()
    : TextTool(
          {.id = DateTool::kId,
           .title = "Date calculator",
           .symbol = "calendar.badge.plus",
           .category = ToolCategory::utilities,
           .summary =
               "Days between dates, add or subtract days, working days, age and week numbers.",
           .keywords = {"date difference", "days between", "add days", "working days",
                        "business days", "age", "week number", "countdown"},
           .modes = {{"diff", "Between dates"},
                     {"add", "Add / subtract"},
                     {"workdays", "Working days"},
                     {"age", "Age"},
                     {"countdown", "Countdown"}},
           .parameters =
               {
                   ToolParameter::text("start", "Start", "today", "2026-01-31 or today",
                                       only({"diff", "add", "workdays"})),
                   ToolParameter::text("end", "End", "2026-12-31", "2026-12-31",
                                       only({"diff", "workdays", "countdown"})),
                   ToolParameter::number("days", "Days", 30, -100000, 100000, 1, only({"add"})),
                   ToolParameter::number("months", "Months", 0, -10000, 10000, 1, only({"add"})),
                   ToolParameter::toggle("business", "Business days only", false, only({"add"})),
                   ToolParameter::text("birth", "Birth date", "1995-06-15", "", only({"age"})),
               },
           .tuning = datesTuning()},
          false) {}

double DateTool::date(const std::string& text) {
    CalendarDays calendar;
    return date(text, calendar);
}

// The relative words are tried first, then a plain year-month-day date, then the shared date
// reader. The result is a start of day in the given calendar, so two results can be compared and
// counted in whole days.
double DateTool::date(const std::string& text, const CalendarDays& cal) {
    const std::string_view trimmed = whitespace::trim(text);
    const std::string word = lower(trimmed);
    const double today = need(cal.startOfDay(CalendarDays::now()));
    if (word.empty() || word == "today" || word == "now") return today;
    if (word == "tomorrow") return need(cal.addDays(today, 1));
    if (word == "yesterday") return need(cal.addDays(today, -1));
    // The shared reader takes "2026-12-31" as midnight UTC, which is the day before west of
    // UTC; typed here it names that day of the user's own calendar.
    if (auto day = readIsoFullDate(trimmed)) {
        if (auto moment = DateFormat::localMoment(day->year, day->month, day->day, 0, 0))
            return need(cal.startOfDay(*moment));
    }
    // Other written forms come here, as does a plain date that could not be turned into a local
    // moment. A moment that is not finite, or has no start of day, falls through to the same error
    // as unreadable text.
    if (auto moment = readDate(trimmed); moment && std::isfinite(*moment)) {
        if (auto day = cal.startOfDay(*moment)) return *day;
    }
    throw ToolError::invalidInput("Couldn’t read " + quote::input(text) + ". Use YYYY-MM-DD.");
}

std::string DateTool::run(const std::string&, const std::string& mode, const Params& p) const {
    const CalendarDays cal;
    if (mode == "diff") {
        // Read in order, so the first unreadable date is the one reported.
        const double from = date(p.string("start"), cal);
        const double to = date(p.string("end"), cal);
        return distanceReport(cal, from, to);
    }
    if (mode == "countdown") {
        const double today = need(cal.startOfDay(CalendarDays::now()));
        const double to = date(p.string("end"), cal);
        // The distance runs from today to the target, so a target that has passed is reported with
        // "ago".
        return "Until " + cal.fullDate(to) + "\n" + distanceReport(cal, today, to);
    }
    if (mode == "add") return addReport(cal, p);
    if (mode == "workdays") return workdaysReport(cal, p);
    if (mode == "age") return ageReport(cal, p);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
