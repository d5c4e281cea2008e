/*
 * Reads durations typed as text and turns the tool's modes into calls on a Timers object.
 * parseDuration tries a clock form, then pairs of number and unit, then a bare number, and gives
 * seconds without judging their range. perform checks that range before a countdown reaches
 * Timers, and answers in text; after starting a countdown or a Pomodoro that text is the fresh
 * list of running timers. The timers themselves live in the Timers object, so separate runs of the
 * tool act on the same ones.
 */
#include "tools/computer/TimerTool.hpp"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/media/Media.hpp"

namespace quorvant {

namespace {

constexpr const char* kBadDuration = "Couldn\u2019t read that duration. Try 5:00, 90s or 1h 30m.";
// A sleep is counted in 64-bit nanoseconds: about 584 years at most.
constexpr double kLongest = 1.8e10;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A whole text as a locale-free floating-point number (a sign, an exponent, "inf", "nan").
std::optional<double> wholeNumber(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus, so one leading plus is dropped here and a
    // second one makes the text unreadable.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing characters refuse the whole text, so "5 apples" is not taken for 5.
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return HUGE_VAL;
    if (ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace

// The mode ids must match the strings perform compares; "list" has no branch there and is served
// by the final return. The pointer is kept without ownership, so timers passed in must outlive the
// tool.
TimerTool::TimerTool(Timers* timers)
    : Tool({.id = TimerTool::kId,
            .title = "Timers",
            .symbol = "timer",
            .category = ToolCategory::mac,
            .summary = "Countdown timers, a Pomodoro cycle and a stopwatch, shown in the tray icon "
                       "with a notification when done.",
            .keywords = {"timer", "countdown", "pomodoro", "focus", "stopwatch", "alarm",
                         "reminder", "tea timer"},
            .modes = {{"start", "Countdown"},
                      {"pomodoro", "Pomodoro"},
                      {"stopwatch", "Stopwatch"},
                      {"list", "Running"},
                      {"cancel", "Cancel all"}},
            .parameters = {ToolParameter::text("duration", "Duration", "5:00", "m:ss, 90s, 1h 30m",
                                               std::set<std::string>{"start"}),
                           ToolParameter::text("label", "Label", "Timer", "",
                                               std::set<std::string>{"start"})},
            .inputKind = InputKind::none(),
            .runsLive = false,
            .actsOnComputer = true}),
      timers_(timers) {}

std::optional<double> TimerTool::parseDuration(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();

    // A text with a colon that Media::seconds gives nothing for is not refused yet; it goes on to
    // the unit scan below.
    if (text.find(':') != std::string::npos)
        if (auto s = Media::seconds(text)) return s;

    // Every "<number><spaces><unit>" in turn, where the unit counts by its first letter: h, m
    // or s (any longer unit word begins with one of them).
    double sum = 0;
    bool matched = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t intEnd = i;
        while (intEnd < n && isDigit(text[intEnd])) ++intEnd;
        // Skips spaces from the given position and returns the index of the unit letter, so "90 s"
        // and "90s" read alike.
        auto unitAfter = [&](std::size_t at) -> std::optional<std::size_t> {
            while (at < n && isSpace(text[at])) ++at;
            if (at < n && (text[at] == 'h' || text[at] == 'm' || text[at] == 's')) return at;
            return std::nullopt;
        };
        std::size_t numEnd = intEnd;
        std::optional<std::size_t> unit;
        // A point belongs to the number only when a digit follows it and a unit follows the
        // fraction: "1.5h" gives 1.5 * 3600 = 5400.
        if (intEnd + 1 < n && text[intEnd] == '.' && isDigit(text[intEnd + 1])) {
            std::size_t fracEnd = intEnd + 1;
            while (fracEnd < n && isDigit(text[fracEnd])) ++fracEnd;
            unit = unitAfter(fracEnd);
            if (unit) numEnd = fracEnd;
        }
        if (!unit) unit = unitAfter(intEnd);
        if (!unit) {
            // No start inside this run of digits can match either.
            i = intEnd;
            continue;
        }
        double value = 0;
        std::from_chars(text.data() + i, text.data() + numEnd, value);
        char u = text[*unit];
        // The pairs add up: "1h 30m" gives 3600 + 1800 = 5400 seconds.
        sum += value * (u == 'h' ? 3600 : u == 'm' ? 60 : 1);
        matched = true;
        // A unit matches by its first letter alone, so the next match may begin right after it.
        i = *unit + 1;
    }
    // Only a text without any unit match is read as minutes, so "5" gives 300 seconds. The flag is
    // needed because a sum of 0 can also come from a match such as "0s".
    if (!matched) {
        auto v = wholeNumber(text);
        if (!v) return std::nullopt;
        return *v * 60;
    }
    return sum;
}

std::string TimerTool::list(const Timers& timers) {
    auto items = timers.active();
    if (items.empty()) return "No timers running.";
    // The clock is read once, so the lines of one list are all measured from the same moment.
    const double now = timers.now();
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += '\n';
        out += item.title + "  " + Timers::remaining(item.end, now) + " left";
    }
    return out;
}

ToolResult TimerTool::perform(const ToolInput&, const std::string& mode, const Params& given,
                              const ToolContext&) const {
    Params storage;
    const Params& params = withDefaults(given, storage);
    Timers& t = timers();
    if (mode == "start") {
        auto d = parseDuration(params["duration"]);
        // The comparisons are negated so that NaN, for which both are false, is refused along with
        // zero, negative and infinite values.
        if (!d || !(*d > 0) || !(*d <= kLongest)) throw ToolError::invalidInput(kBadDuration);
        const std::string& label = params["label"];
        t.start(*d, label.empty() ? "Timer" : label);
        return ToolResult::makeText(list(t));
    }
    if (mode == "pomodoro") {
        // Round 1 opens the cycle; Timers starts each later round itself when the one before it
        // ends.
        t.start(Timers::kFocus, "Focus", 1);
        return ToolResult::makeText(list(t));
    }
    if (mode == "stopwatch") {
        auto e = t.toggleStopwatch();
        if (!e) return ToolResult::makeText("Stopwatch started. Run again to stop.");
        // The lower bound covers a clock set back while the stopwatch ran. The upper one keeps the
        // multiplication by 100 below within 64 bits: 9.2e16 * 100 is 9.2e18, just under the
        // limit.
        double elapsed = std::clamp(*e, 0.0, 9.2e16);
        auto w = static_cast<std::int64_t>(elapsed);
        // Truncated, not rounded, so the hundredths stay within 0 to 99 and agree with the whole
        // seconds: 75.25 prints as "1:15.25".
        auto hundredths = static_cast<std::int64_t>(elapsed * 100) % 100;
        char text[96];
        std::snprintf(text, sizeof text, "Stopwatch: %" PRId64 ":%02" PRId64 ".%02" PRId64, w / 60,
                      w % 60, hundredths);
        return ToolResult::makeText(text);
    }
    if (mode == "cancel") {
        t.cancelAll();
        return ToolResult::makeText("All timers cancelled.");
    }
    return ToolResult::makeText(list(t));
}

}  // namespace quorvant
