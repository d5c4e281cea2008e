/*
 * Rates a text colour against a background from two parameters; the text input is ignored. `run`
 * parses both colours, computes one contrast ratio and tests it against the WCAG thresholds, then
 * searches for a passing text colour if the ratio is below 4.5.
 */
#include "tools/design/ContrastTool.hpp"

#include "core/util/CFormat.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant {

ContrastTool::ContrastTool()
    : TextTool({.id = ContrastTool::kId,
                .title = "Contrast checker",
                .symbol = "circle.lefthalf.filled",
                .layouts = {{.kind = ResultLayout::Kind::contrast}},
                .category = ToolCategory::design,
                .summary = "WCAG 2.x contrast ratio between text and background.",
                .keywords = {"wcag", "accessibility", "a11y", "aa", "aaa", "readability", "apca"},
                .modes = {{"check", "Check"}},
                .parameters = {ToolParameter::text("fg", "Text color", "#666666"),
                               ToolParameter::text("bg", "Background", "#FFFFFF")}},
               false) {}

std::string ContrastTool::run(const std::string&, const std::string&, const Params& params) const {
    const auto fg = RGB::parse(params.string("fg"));
    const auto bg = RGB::parse(params.string("bg"));
    if (!fg || !bg) throw ToolError::invalidInput("Enter two colors, e.g. #666666 and #FFFFFF.");

    const double ratio = RGB::contrast(*fg, *bg);
    auto verdict = [](bool pass) { return pass ? "Pass" : "Fail"; };
    std::string out = "Contrast " + cformat::fixed(ratio, 2) + " : 1\n\n";
    // The tests use the exact ratio, not the printed one, so 4.496 shows as 4.50 and still fails
    // AA. The default #666666 on white is about 5.74: normal text passes AA and fails AAA, while
    // large text passes both.
    out += std::string("Normal text   AA ") + verdict(ratio >= 4.5) + "   AAA " +
           verdict(ratio >= 7) + "\n";
    out += std::string("Large text    AA ") + verdict(ratio >= 3) + "   AAA " +
           verdict(ratio >= 4.5) + "\n";
    out += std::string("UI and icons  AA ") + verdict(ratio >= 3);

    if (ratio < 4.5) {
        // The search moves away from the background: toward black on a light one, toward white on
        // a dark one.
        const RGB target = bg->luminance() > 0.5 ? RGB{0, 0, 0} : RGB{1, 1, 1};
        // Starting with a small step and stopping at the first mix that reaches 4.5 keeps the
        // suggestion near the original colour, to within a step of 0.02.
        double t = 0.02;
        RGB candidate = fg->mix(target, t);
        // Steps are added one at a time, so the last one lands just past 1 and gives the target.
        while (RGB::contrast(candidate, *bg) < 4.5 && t < 1) {
            t += 0.02;
            candidate = fg->mix(target, t);
        }
        out += "\n\nClosest AA text color: " + candidate.hex();
    }
    return out;
}

}  // namespace quorvant
