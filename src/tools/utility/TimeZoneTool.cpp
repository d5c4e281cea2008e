/*
 * Shows one moment in each of the listed time zones, one line per zone. run has moment turn the
 * input into a single point in time, splits the zone parameter with zoneNames, and builds each
 * line from label, the formatted local time and offsetText. The moment is read once before the
 * loop, so all lines describe the same instant even when the input is empty and means now.
 */
#include "tools/utility/TimeZoneTool.hpp"

#include <cmath>
#include <cstdlib>

#include "core/util/Whitespace.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/TimeZones.hpp"
#include "tools/developer/DateReader.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

constexpr std::size_t labelWidth = 14;

// Spaces and line breaks can be mixed at the ends, and removing one kind can uncover the other, so
// both trims repeat until a round removes nothing.
std::string_view trimLines(std::string_view s) {
    for (;;) {
        std::string_view before = s;
        s = whitespace::trim(s);
        while (!s.empty() &&
               (s.front() == '\n' || s.front() == '\r' || s.front() == '\v' || s.front() == '\f'))
            s.remove_prefix(1);
        while (!s.empty() &&
               (s.back() == '\n' || s.back() == '\r' || s.back() == '\v' || s.back() == '\f'))
            s.remove_suffix(1);
        if (s.size() == before.size()) return s;
    }
}

double moment(std::string_view input) {
    const std::string_view text = trimLines(input);
    if (text.empty()) return CalendarDays::now();
    if (auto parsed = readDate(text); parsed && std::isfinite(*parsed)) return *parsed;
    // Text that readDate did not accept goes on to the clock pattern only if it is short enough.
    if (text.size() > kMaxDateText)
        throw ToolError::invalidInput("Enter a time like 14:30 or a full date.");
    if (auto clock = DateFormat::parse(text, "HH:mm", DateFormat::userLocaleId(), "")) {
        // Only the hour and minute of the parsed clock time are used: 14:30 becomes 14:30 today.
        // If today has no such moment to offer, the error below follows.
        const DateFormat::LocalDay time = DateFormat::localDay(*clock);
        if (auto today = CalendarDays().todayAt(time.hour, time.minute)) return *today;
    }
    throw ToolError::invalidInput("Enter a time like 14:30 or a full date.");
}

// The sign is written apart from the digits, as dividing -1800 by 3600 gives 0 and would lose it:
// -1800 is "UTC-00:30", 19800 is "UTC+05:30".
std::string offsetText(int seconds) {
    const int magnitude = std::abs(seconds);
    return report::cformat("UTC%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                           magnitude % 3600 / 60);
}

// The part after the last "/", spaces for underscores, exactly `labelWidth` characters.
std::string label(const std::string& name) {
    std::string out = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    for (char& c : out) {
        if (c == '_') c = ' ';
    }
    std::size_t characters = 0;
    std::size_t i = 0;
    // Counts whole code points by stepping over UTF-8 continuation bytes (10xxxxxx), so the cut
    // never splits a character. "America/Los_Angeles" becomes "Los Angeles", 11 characters, plus 3
    // spaces.
    for (; i < out.size() && characters < labelWidth; ++characters) {
        ++i;
        while (i < out.size() && (static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) ++i;
    }
    out.resize(i);
    out.append(labelWidth - characters, ' ');
    return out;
}

std::vector<std::string> zoneNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start)
            names.emplace_back(
                whitespace::trim(std::string_view(list).substr(start, comma - start)));
        start = comma + 1;
    }
    return names;
}

}  // namespace

TimeZoneTool::TimeZoneTool()
    : TextTool({.id = TimeZoneTool::kId,
                .title = "Time zones",
                .symbol = "globe",
                .category = ToolCategory::utilities,
                .summary = "Convert a time across cities. Empty input uses now.",
                .keywords = {"world clock", "timezone", "convert time", "utc", "meeting planner"},
                .modes = {{"convert", "Convert"}},
                .parameters = {ToolParameter::text(
                    "zones", "Zones",
                    "UTC, America/Los_Angeles, America/New_York, Europe/London, Europe/Berlin, "
                    "Asia/Kolkata, Asia/Tokyo, Australia/Sydney")},
                .sample = "9:00 tomorrow"}) {}

std::string TimeZoneTool::run(const std::string& text, const std::string&, const Params& p) const {
    const double at = moment(text);
    const std::string localeId = DateFormat::userLocaleId();
    std::vector<std::string> lines;
    for (const std::string& name : zoneNames(p.string("zones"))) {
        std::string line;
        if (auto zone = timezones::find(name)) {
            // The offset is asked for at the shown moment, not for today, because daylight saving
            // changes it over the year.
            line = label(name) + " " + DateFormat::format(at, "EEE d MMM  HH:mm", localeId, *zone) +
                   "  " + offsetText(timezones::offsetSeconds(*zone, at));
        } else {
            // A name that is not found gets its own line, and the other zones are still shown.
            line = name + "  unknown zone";
        }
        lines.push_back(std::move(line));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace quorvant
