/*
 * Turns a number, a written date or nothing into one moment in seconds since 1970 and prints it in
 * several forms. run() settles the moment in a fixed order: empty text or "now" first, then a
 * number, then the date reader. Text that reads as a number is therefore never tried as a date.
 * report() does the printing and takes the current time as an argument instead of reading the
 * clock.
 */
#include "tools/developer/TimestampTool.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/Strings.hpp"
#include "core/util/CivilDate.hpp"
#include "core/util/Number.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/developer/DateReader.hpp"

namespace quorvant {

namespace {

std::string isoUtc(double seconds) {
    // Floor, not truncation, so that moments before 1970 also fall into the millisecond that
    // contains them.
    const double millis = std::floor(seconds * 1000);
    const auto totalMillis = static_cast<std::int64_t>(millis);
    std::int64_t days = totalMillis / 86400000;
    std::int64_t rest = totalMillis % 86400000;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest; one day is
    // borrowed. For -0.5 seconds, days 0 and rest -500 become -1 and 86399500, which prints as
    // 1969-12-31T23:59:59.500Z.
    if (rest < 0) rest += 86400000, --days;
    std::int64_t year;
    int month, day;
    civil::civilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(rest / 3600000),
                  static_cast<int>(rest / 60000 % 60), static_cast<int>(rest / 1000 % 60),
                  static_cast<int>(rest % 1000));
    return buffer;
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TimestampTool::TimestampTool()
    : TextTool({.id = TimestampTool::kId,
                .title = "Timestamp",
                .symbol = "clock",
                .category = ToolCategory::developer,
                .summary = "Convert Unix time and ISO 8601. Empty input shows now.",
                .keywords = {"unix", "epoch", "iso 8601", "date", "time", "convert"},
                .modes = {{"convert", "Convert"}},
                .runsLive = true,
                .sample = "1767225600",
                .modeSamples = {{"convert", "1767225600"}}}) {}

std::optional<double> TimestampTool::parse(std::string_view text) {
    return readDate(text);
}

std::string TimestampTool::run(const std::string& text, const std::string&, const Params&) const {
    const std::string trimmed(unicode::trim(text));
    // Read once, so that for empty input the moment and the reference of the relative line are the
    // same instant.
    const double now = nowSeconds();
    double moment = now;
    // Only a three-character text can be "now"; anything else skips the lower-casing.
    const std::string lower = trimmed.size() == 3 ? asciiLower(trimmed) : std::string();
    if (trimmed.empty() || lower == "now") {
        moment = now;
    } else if (auto number = number::parseDouble(trimmed)) {
        // The size of the number tells its unit: above 1e17 nanoseconds, above 1e14 microseconds,
        // above 1e11 milliseconds, otherwise seconds. So 1767225600000 is divided by 1000, while
        // 1767225600 is left alone.
        double value = *number;
        if (value > 1e17)
            value /= 1e9;
        else if (value > 1e14)
            value /= 1e6;
        else if (value > 1e11)
            value /= 1000;
        // Checked after scaling. The bound keeps seconds * 1000 below 1e15, well within the 64-bit
        // integers that report() and isoUtc() cast to; infinity and NaN are refused too.
        if (!std::isfinite(value) || std::abs(value) >= 1e12) {
            throw ToolError::invalidInput("That timestamp is out of range.");
        }
        moment = value;
    } else if (auto parsed = parse(trimmed)) {
        moment = *parsed;
    } else {
        throw ToolError::invalidInput(
            "Couldn’t read that date. Try Unix seconds, milliseconds or ISO 8601.");
    }
    return report(moment, now);
}

std::string TimestampTool::report(double seconds, double now) {
    // Truncates toward zero: -1.5 gives -1 here and -1500 in the next value.
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    const auto millis = static_cast<std::int64_t>(std::trunc(seconds * 1000));
    return "Unix seconds   " + std::to_string(whole) + "\n" + "Unix millis    " +
           std::to_string(millis) + "\n" + "ISO 8601 UTC   " + isoUtc(seconds) + "\n" +
           "RFC 2822       " +
           DateFormat::format(seconds, "EEE, dd MMM yyyy HH:mm:ss Z", "en_US_POSIX", "UTC") + "\n" +
           "Local          " + DateFormat::formatFullLong(seconds) + "\n" + "Relative       " +
           DateFormat::relative(seconds, now) + "\n" + "Day of year    " +
           std::to_string(DateFormat::dayOfYear(seconds)) + "\n" + "ISO week       " +
           std::to_string(DateFormat::isoWeek(seconds));
}

}  // namespace quorvant
