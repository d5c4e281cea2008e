/*
 * Explains a five-field cron expression in words and lists its next five runs in local time. The
 * text, or the expression behind an @ preset, is expanded into one set of allowed numbers per
 * field, in the order minute, hour, day, month, weekday. Both the wording and the search depend on
 * that order and on the wildcard flag, which tells a bare star from a list that happens to allow
 * everything. The search works on calendar fields and asks the locale layer whether each match
 * exists on the local clock.
 */
#include "tools/developer/CronTool.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>

#include "base/Strings.hpp"
#include "core/util/Quote.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Made on first use: the program starts without building what only this tool reads.
const std::vector<std::string>& monthNames() {
    // The order matters: a name's value is its position plus the field's lowest value, so "jan" is
    // 0 + 1 and "sun" is 0 + 0.
    static const std::vector<std::string> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    return names;
}

const std::vector<std::string>& weekdayNames() {
    static const std::vector<std::string> names = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    return names;
}

const char* const weekdayTitles[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// Bounds the search for dates that do not exist. "0 0 30 2 *" costs about forty passes a year, so
// the search covers thousands of years before it gives up.
constexpr int passLimit = 200000;
// More bytes than any preset can take, even written with letters that lower to ASCII (the Kelvin
// sign).
constexpr std::size_t kPresetBytes = 64;

// The non-empty pieces between `at`, at most `limit` of them: a reader that only looks at the
// first few never holds a view of every piece of a huge text.
std::vector<std::string_view> splitDropEmpty(std::string_view s, char at,
                                             std::size_t limit = std::string_view::npos) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= s.size() && out.size() < limit) {
        std::size_t end = s.find(at, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        // After the last piece this passes the end of the text and stops the loop.
        start = end + 1;
    }
    return out;
}

// A decimal whole number made of ASCII digits only, or -1 (also when absurdly long).
long long decimal(std::string_view s) {
    // The -1 lies outside every field's range and is no valid step, so callers reject it with
    // their ordinary checks.
    if (s.empty() || s.size() > 9) return -1;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string listOf(const std::set<int>& values) {
    // Seven or more values are only counted, to keep the sentence short.
    if (values.size() >= 7) return std::to_string(values.size()) + " values";
    std::vector<std::string> parts;
    for (int v : values) parts.push_back(std::to_string(v));
    return join(parts, ", ");
}

// Days since 1970-01-01 of a Gregorian date (month 1–12).
long long daysFromCivil(long long y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end of the year.
    y -= m <= 2;
    // Rounds down for negative years too; an era is 400 years, or 146097 days.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last number moves day zero to 1970-01-01. That date gives era 4, yoe 369 and doy 306, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

long long timegmCivil(int y, int m, int d) {
    return daysFromCivil(y, m, d) * 86400;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table directly.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// 0 = Sunday … 6 = Saturday; 1970-01-01 was a Thursday.
int weekdayOf(int y, int m, int d) {
    long long w = (daysFromCivil(y, m, d) + 4) % 7;
    // The remainder is negative for dates far enough before 1970, so a week is added back.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// The user's locale with the Gregorian calendar whatever calendar the locale prefers, so that
// month n is always the n-th Gregorian month.
std::string gregorianLocale() {
    return DateFormat::userLocaleId() + "@calendar=gregorian";
}

std::string monthTitle(int month) {
    // The 15th at noon UTC lies inside that month in every zone.
    double seconds = static_cast<double>(timegmCivil(2001, month, 15)) + 12 * 3600;
    // Only the month name is printed, so any year would do.
    return DateFormat::format(seconds, "MMMM", gregorianLocale(), "UTC");
}

}  // namespace

CronTool::CronTool()
    : TextTool({.id = CronTool::kId,
                .title = "Cron",
                .symbol = "calendar.badge.clock",
                .category = ToolCategory::developer,
                .summary = "Explain a cron expression and list its next runs.",
                .keywords = {"crontab", "schedule", "job", "explain"},
                .modes = {{"explain", "Explain"}},
                .sample = "*/15 9-17 * * 1-5"}) {}

CronTool::Field CronTool::parse(std::string_view s, int lo, int hi,
                                const std::vector<std::string>& names) {
    Field field;
    if (s == "*" || s == "?") {
        for (int v = lo; v <= hi; ++v) field.allowed.insert(v);
        field.wildcard = true;
        return field;
    }
    auto val = [&](std::string_view text) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == text) return static_cast<int>(i) + lo;
        long long v = decimal(text);
        // Weekday 7 is another way to write Sunday; of the fields parsed here, only the weekday
        // one has 6 as its top.
        if (hi == 6 && v == 7) return 0;
        if (v < lo || v > hi)
            throw ToolError::invalidInput(quote::input(text) + " out of range " +
                                          std::to_string(lo) + "–" + std::to_string(hi) + ".");
        return static_cast<int>(v);
    };
    for (std::size_t from = 0, comma = 0; from <= s.size(); from = comma + 1) {
        // When no comma is left this becomes the text length, so the next start lies past the end
        // and the loop finishes.
        comma = std::min(s.find(',', from), s.size());
        const std::string_view piece = s.substr(from, comma - from);
        if (piece.empty()) continue;
        std::string_view range = piece;
        long long step = 1;
        std::size_t slash = piece.find('/');
        if (slash != std::string_view::npos) {
            range = piece.substr(0, slash);
            step = decimal(piece.substr(slash + 1));
            // Catches unreadable steps, which arrive as -1, and zero, which would keep the filling
            // loop below from ending.
            if (step <= 0) throw ToolError::invalidInput("Bad step in " + quote::input(s) + ".");
        }
        int start, end;
        if (range == "*") {
            start = lo;
            end = hi;
        } else {
            std::vector<std::string_view> bounds = splitDropEmpty(range, '-', 2);
            // A missing range, as in "/5", is passed on as empty text, which val rejects as out of
            // range.
            start = val(bounds.empty() ? std::string_view() : bounds[0]);
            if (bounds.size() >= 2)
                end = val(bounds[1]);
            else
                end = slash != std::string_view::npos ? hi : start;
        }
        if (end < start)
            throw ToolError::invalidInput("Range " + quote::input(range) + " is backwards.");
        // Both ends are included when the step lands on them: "9-17/4" gives 9, 13 and 17.
        for (long long v = start; v <= end; v += step) field.allowed.insert(static_cast<int>(v));
    }
    return field;
}

std::vector<CronTool::Field> CronTool::parseExpression(std::string_view text) {
    const std::string_view trimmed = unicode::trim(text);
    static const std::map<std::string, std::string> presets = {
        {"@yearly", "0 0 1 1 *"}, {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"},
        {"@weekly", "0 0 * * 0"}, {"@daily", "0 0 * * *"},    {"@midnight", "0 0 * * *"},
        {"@hourly", "0 * * * *"}};
    // Lower case neither adds nor removes a space, so the fields are counted before the text is
    // lowered: a long text that is no expression is refused without lowering all of it. A preset
    // is a short word; only a short text is lowered to look it up.
    std::string expression;
    if (trimmed.size() <= kPresetBytes) {
        expression = unicode::toLower(trimmed);
        // A preset is replaced by its five fields and then goes through the same checks as typed
        // text.
        if (auto preset = presets.find(expression); preset != presets.end())
            expression = preset->second;
    }
    // One piece more than needed tells a sixth field apart.
    const std::string_view counted =
        trimmed.size() <= kPresetBytes ? std::string_view(expression) : trimmed;
    if (splitDropEmpty(counted, ' ', 6).size() != 5)
        throw ToolError::invalidInput("Expected 5 fields: minute hour day month weekday.");
    if (trimmed.size() > kPresetBytes) expression = unicode::toLower(trimmed);
    // The pieces are views into `expression`, which must stay unchanged until all five are parsed.
    std::vector<std::string_view> pieces = splitDropEmpty(expression, ' ', 6);
    // Readers of the result rely on this order. The name lists are lower case, which is why the
    // text was lowered first.
    return {parse(pieces[0], 0, 59, {}), parse(pieces[1], 0, 23, {}), parse(pieces[2], 1, 31, {}),
            parse(pieces[3], 1, 12, monthNames()), parse(pieces[4], 0, 6, weekdayNames())};
}

bool CronTool::existsLocally(const Minute& m) {
    return DateFormat::localDate(m.year, m.month, m.day, m.hour, m.minute).has_value();
}

std::vector<CronTool::Minute> CronTool::nextRuns(const std::vector<Field>& f, Minute after,
                                                 int count,
                                                 const std::function<bool(const Minute&)>& exists) {
    // Bit masks make a pass a handful of instructions, so an expression that never matches
    // spends its whole pass budget quickly.
    auto mask = [](const Field& field) {
        std::uint64_t bits = 0;
        // The largest value is 59, so each field fits in 64 bits.
        for (int v : field.allowed) bits |= std::uint64_t{1} << v;
        return bits;
    };
    const std::uint64_t minutes = mask(f[0]), hours = mask(f[1]), days = mask(f[2]),
                        months = mask(f[3]), weekdays = mask(f[4]);
    const bool dayWildcard = f[2].wildcard, weekdayWildcard = f[4].wildcard;
    auto has = [](std::uint64_t bits, int v) { return (bits >> v) & 1; };
    std::vector<Minute> runs;
    // With no minute, hour or month allowed, or no day of either kind, nothing can match and the
    // search is skipped.
    if (!minutes || !hours || !months || (!days && !weekdays)) return runs;

    Minute c = after;
    // Moving to a new day starts again at 00:00, so no earlier time of that day is missed.
    auto nextDay = [&] {
        c.hour = 0;
        c.minute = 0;
        if (++c.day > daysInMonth(c.year, c.month)) {
            c.day = 1;
            if (++c.month > 12) {
                c.month = 1;
                ++c.year;
            }
        }
    };
    auto nextHour = [&] {
        c.minute = 0;
        if (++c.hour > 23) nextDay();
    };
    auto nextMinute = [&] {
        if (++c.minute > 59) nextHour();
    };
    // Runs are strictly later than `after`, even when that minute itself matches.
    nextMinute();
    // Tests go from month down to minute and skip the largest unit that fails. Each skip starts a
    // new pass, because it may have carried into another day, month or year.
    for (int pass = 0; pass < passLimit && static_cast<int>(runs.size()) < count; ++pass) {
        if (!has(months, c.month)) {
            // Jumping to the last day first makes nextDay land on the first of the next month at
            // midnight.
            c.day = daysInMonth(c.year, c.month);
            nextDay();
            continue;
        }
        bool byDay = has(days, c.day);
        bool byWeekday = has(weekdays, weekdayOf(c.year, c.month, c.day));
        // With both day fields restricted, either one is enough: "0 0 13 * 5" runs on each 13th
        // and on each Friday. Otherwise the restricted field decides alone.
        bool dayMatches = !dayWildcard && !weekdayWildcard ? (byDay || byWeekday)
                          : weekdayWildcard                ? byDay
                                                           : byWeekday;
        if (!dayMatches) {
            nextDay();
            continue;
        }
        if (!has(hours, c.hour)) {
            nextHour();
            continue;
        }
        // Without an `exists` test every match is taken; with one, a rejected minute does not
        // count toward the wanted number.
        if (has(minutes, c.minute) && (!exists || exists(c))) runs.push_back(c);
        nextMinute();
    }
    return runs;
}

std::string CronTool::run(const std::string& text, const std::string&, const Params&) const {
    std::vector<Field> f = parseExpression(text);
    const Field &minutes = f[0], &hours = f[1], &days = f[2], &months = f[3], &weekdays = f[4];

    std::vector<std::string> phrases;
    if (minutes.wildcard && hours.wildcard) {
        phrases.push_back("every minute");
    } else if (hours.wildcard) {
        // Each branch of this chain adds exactly one phrase about the time of day.
        phrases.push_back("at minute " + listOf(minutes.allowed) + " of every hour");
    } else if (minutes.allowed.size() == 1 && hours.allowed.size() <= 6) {
        // One minute with up to six hours reads better as clock times: "30 9,17 * * *" becomes "at
        // 09:30, 17:30".
        std::vector<std::string> times;
        for (int h : hours.allowed) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%02d:%02d", h, *minutes.allowed.begin());
            times.push_back(buffer);
        }
        phrases.push_back("at " + join(times, ", "));
    } else {
        phrases.push_back("at minute " + listOf(minutes.allowed) + " past hour " +
                          listOf(hours.allowed));
    }
    if (!days.wildcard) phrases.push_back("on day " + listOf(days.allowed) + " of the month");
    if (!weekdays.wildcard) {
        // Reached by a field such as "0-6", which allows every weekday without being a wildcard.
        if (weekdays.allowed.size() == 7) {
            phrases.push_back("on 7 values");
        } else {
            std::vector<std::string> names;
            for (int w : weekdays.allowed) names.push_back(weekdayTitles[w]);
            phrases.push_back("on " + join(names, ", "));
        }
    }
    if (!months.wildcard) {
        // The same limit of seven as in listOf, applied here because months are shown by name.
        if (months.allowed.size() >= 7) {
            phrases.push_back("in " + std::to_string(months.allowed.size()) + " values");
        } else {
            std::vector<std::string> names;
            for (int m : months.allowed) names.push_back(monthTitle(m));
            phrases.push_back("in " + join(names, ", "));
        }
    }
    std::string out = join(phrases, ", ");
    // The first character exists because the time-of-day chain has added a phrase in every case.
    out[0] = asciiUpper(out[0]);  // every phrase starts with a lower-case letter
    out += ".\n\nNext runs\n";

    // The current time is split into local fields, so the schedule is matched against the user's
    // wall clock.
    DateFormat::LocalDay now = DateFormat::localDay(static_cast<double>(std::time(nullptr)));
    std::vector<Minute> runs =
        nextRuns(f, {now.year, now.month, now.day, now.hour, now.minute}, 5, existsLocally);
    std::vector<std::string> lines;
    for (const Minute& m : runs) {
        // The search returns calendar fields, which need turning into a moment before they can be
        // formatted.
        std::optional<double> moment =
            DateFormat::localDate(m.year, m.month, m.day, m.hour, m.minute);
        if (!moment) continue;
        lines.push_back(DateFormat::formatStyled(*moment, DateFormat::Style::medium,
                                                 DateFormat::Style::shortStyle));
    }
    // If the search found nothing, the heading stands with no lines under it.
    return out + join(lines, "\n");
}

}  // namespace quorvant
