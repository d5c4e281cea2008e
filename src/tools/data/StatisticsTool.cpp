/*
 * Finds the numbers in free text and reports their statistics as aligned lines of label and value.
 * The run method passes the text to numbers, which scans it with numberLength and digitRun, then
 * gives the list to Stats and formats what that returns. Text between numbers is skipped without
 * an error, and input without any number gives an empty result.
 */
#include "tools/data/StatisticsTool.hpp"

#include <cmath>

#include "core/tool/TextRunStop.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/data/Stats.hpp"

namespace quorvant {

namespace {

// Bytes of a run of decimal digits (of any script) at `at`.
std::size_t digitRun(std::string_view s, std::size_t at) {
    // ASCII bytes are tested directly and others decoded as whole characters, so the result counts
    // bytes, not digits: two Arabic-Indic digits give 4. A start at the end of the text gives 0.
    std::size_t i = at;
    while (i < s.size()) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {
            if (byte < '0' || byte > '9') break;
            ++i;
            continue;
        }
        std::size_t next = i;
        if (!unicode::isDecimalDigit(unicode::decode(s, next))) break;
        i = next;
    }
    return i - at;
}

// Length of "-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?" at `at`, or 0.
std::size_t numberLength(std::string_view s, std::size_t at) {
    // Needs `at` inside the text. The fraction and the exponent are taken only when digits follow:
    // "1.5e" gives 3, "3." gives 1 and a lone "-" gives 0.
    std::size_t i = at;
    if (s[i] == '-') ++i;
    std::size_t run = digitRun(s, i);
    if (run == 0) return 0;
    i += run;
    if (i < s.size() && s[i] == '.') {
        if (std::size_t fraction = digitRun(s, i + 1)) i += 1 + fraction;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
        if (std::size_t exponent = digitRun(s, k)) i = k + exponent;
    }
    return i - at;
}

// Whole values below 1e15 are written without a decimal point or exponent; the bound also keeps
// the cast within the range of long long.
std::string formatted(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::abs(x) < 1e15) {
        return std::to_string(static_cast<long long>(x));
    }
    // The C library writes a NaN with its sign bit as "-nan"; a NaN has no sign to show.
    if (std::isnan(x)) return "nan";
    return cformat::general(x, 6);
}

std::string row(const char* label, const std::string& value) {
    std::string out = label;
    // Pads the label to 21 columns. The longest one, "Std dev (population)", has 20, which leaves
    // one space; a label over 21 would be cut.
    out.resize(21, ' ');
    return out + value;
}

}  // namespace

StatisticsTool::StatisticsTool()
    : TextTool({.id = StatisticsTool::kId,
                .title = "Statistics",
                .symbol = "sum",
                .category = ToolCategory::data,
                .summary =
                    "Mean, median, mode, standard deviation and percentiles of a list of numbers.",
                .keywords = {"average", "mean", "median", "mode", "standard deviation", "variance",
                             "percentile", "sum"},
                .modes = {{"summary", "Summary"}},
                .sample = "12, 18, 15, 24, 31, 9, 22"}) {}

// A comma always separates, so "1,234" gives 1 and 234. A minus directly before a digit belongs to
// the number even after another one: "1-2" gives 1 and -2.
std::vector<double> StatisticsTool::numbers(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == ',') c = ' ';
    }
    std::vector<double> found;
    std::size_t i = 0;
    textrun::Pace pace(1 << 12);
    while (i < s.size()) {
        pace.check();
        if (std::size_t length = numberLength(s, i)) {
            // Digits of other scripts match the pattern but are no number here.
            if (auto value = number::parseDouble(std::string_view(s).substr(i, length)))
                found.push_back(*value);
            i += length;
        } else {
            // Moves on by a whole character, so the next attempt does not start in the middle of a
            // multi-byte one.
            unicode::decode(s, i);
        }
    }
    return found;
}

std::string StatisticsTool::run(const std::string& text, const std::string&, const Params&) const {
    const Stats stats(numbers(text));
    // Returns before any figure is asked for, so the code below can count on at least one value
    // and the division by the count is sound.
    if (stats.count() == 0) return {};
    std::string modes;
    for (double m : stats.mode()) modes += (modes.empty() ? "" : ", ") + formatted(m);
    if (modes.empty()) modes = "none";
    std::string geometric = "n/a";
    // The mean of the logarithms, raised back, avoids a product that could overflow: 2 and 8 give
    // (0.693 + 2.079) / 2 = 1.386 and exp gives 4. Logarithms need positive values, so a minimum
    // of zero or less leaves "n/a".
    if (stats.min() > 0) {
        double logs = 0;
        for (double v : stats.values()) logs += std::log(v);
        geometric = formatted(std::exp(logs / static_cast<double>(stats.count())));
    }
    const std::string lines[] = {
        row("Count", std::to_string(stats.count())),
        row("Sum", formatted(stats.sum())),
        row("Mean", formatted(stats.mean())),
        row("Median", formatted(stats.median())),
        row("Mode", modes),
        row("Min / Max", formatted(stats.min()) + " / " + formatted(stats.max())),
        row("Range", formatted(stats.max() - stats.min())),
        row("Std dev (sample)", formatted(std::sqrt(stats.variance()))),
        row("Std dev (population)", formatted(std::sqrt(stats.populationVariance()))),
        row("Variance (sample)", formatted(stats.variance())),
        row("P25 / P75 / P90", formatted(stats.percentile(25)) + " / " +
                                   formatted(stats.percentile(75)) + " / " +
                                   formatted(stats.percentile(90))),
        row("Geometric mean", geometric),
    };
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace quorvant
