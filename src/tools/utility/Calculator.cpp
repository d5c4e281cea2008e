/*
 * Evaluates a text line by line and writes one output line per input line: a result, a warning, or
 * nothing for a blank line. Each result feeds the lines after it through ans, so they must run in
 * order. A line that fails leaves ans as it was, and the lines after it still run. For 2+3, a
 * blank line and ans*2, the values are 5 and 10 with an empty line between.
 */
#include "tools/utility/Calculator.hpp"

#include "core/tool/Prompt.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

// Spaces and tabs only: a carriage return stays and is reported like any stray character.
std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

Calculator::Calculator()
    : TextTool({.id = Calculator::kId,
                .title = "Calculator",
                .symbol = "plus.forwardslash.minus",
                .category = ToolCategory::utilities,
                .summary =
                    "Scientific calculator. One expression per line; “ans” is the previous result.",
                .keywords = {"math", "scientific", "evaluate", "trig", "log", "factorial", "ncr",
                             "compute", "="},
                .modes = {{"rad", "Radians"}, {"deg", "Degrees"}},
                .sample = "(1299 * 0.82) + 15% "}) {}

std::string Calculator::run(const std::string& text, const std::string& mode, const Params&) const {
    const bool degrees = mode == "deg";
    // Until a line has succeeded, ans reads as 0.
    double ans = 0;
    std::string out;
    bool answered = false, warned = false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string_view line = trimSpacesAndTabs(std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty()) {
            try {
                double value = MathExpr::evaluate(line, ans, degrees);
                out += "= " + MathExpr::format(value);
                // Set only once formatting has succeeded too, so a line shown as a warning never
                // changes ans.
                ans = value;
                answered = true;
            } catch (const MathExpr::Err& e) {
                out += std::string("\u26A0\uFE0E ") + e.what();
                warned = true;
            } catch (const std::bad_alloc&) {
                // Running out of memory concerns the whole run, not one line, so it goes to the
                // caller instead of becoming an Error line.
                throw;
            } catch (const std::exception&) {
                out += "\u26A0\uFE0E Error";
                warned = true;
            }
        }
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    // A sheet of nothing but warnings answers nothing; one with any result is a result.
    if (warned && !answered) return prompt(std::move(out));
    return out;
}

}  // namespace quorvant
