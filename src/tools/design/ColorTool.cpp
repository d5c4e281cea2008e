/*
 * Parses one colour from the input text and returns its notations. `run` only trims the text and
 * reports failures; reading and formatting are both left to `RGB`, so a new notation belongs
 * there.
 */
#include "tools/design/ColorTool.hpp"

#include "platform/unicode/Unicode.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant {

ColorTool::ColorTool()
    : TextTool({.id = ColorTool::kId,
                .title = "Color converter",
                .symbol = "paintpalette",
                .layouts = {{.kind = ResultLayout::Kind::colors}},
                .category = ToolCategory::design,
                .summary =
                    "HEX, RGB, HSL, HSV, OKLCH and CMYK. Accepts any of them, or a CSS color name.",
                .keywords = {"hex", "rgb", "hsl", "oklch", "cmyk", "convert", "colour"},
                .modes = {{"convert", "Convert"}},
                .sample = "#0070F3"}) {}

std::string ColorTool::run(const std::string& text, const std::string&, const Params&) const {
    const std::string_view trimmed = unicode::trim(text);
    // Blank input gives an empty result, and has to be caught before parsing, where a failure is
    // thrown as an error.
    if (trimmed.empty()) return {};
    const auto colour = RGB::parse(trimmed);
    if (!colour) {
        throw ToolError::invalidInput(
            "Couldn’t read that color. Try #0070F3, rgb(0 112 243) or hsl(212 100% 48%).");
    }
    return colour->formats();
}

}  // namespace quorvant
