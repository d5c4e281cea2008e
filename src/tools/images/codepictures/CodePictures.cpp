/*
 * Turns colour text into a drawing colour, or nothing when it can't be parsed, and wraps PNG bytes
 * as an image result, treating an empty buffer as a failed render.
 */
#include "tools/images/CodePictures.hpp"

#include <algorithm>

#include "base/ToolError.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant::codepictures {

std::optional<DrawColor> colour(const std::string& text) {
    const std::optional<RGB> c = RGB::parse(text);
    if (!c) return std::nullopt;
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return DrawColor{unit(c->r), unit(c->g), unit(c->b), unit(c->a)};
}

ToolResult pngResult(std::vector<std::uint8_t> png) {
    if (png.empty()) throw ToolError::failed("Render failed.");
    return ToolResult::makeImage(std::move(png));
}

}  // namespace quorvant::codepictures
