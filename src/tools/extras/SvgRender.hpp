// SVG drawings rendered from memory with librsvg: nothing outside the given bytes is read (no base
// file, so references to other files or addresses resolve to nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvant::svgrender {

// The drawing's declared size in pixels (a point counts as a pixel).
struct NaturalSize {
    double width = 0;
    double height = 0;
};

// The drawing as a PNG file `width` pixels wide, its height in proportion: none when it cannot be
// loaded, has no width or cannot be drawn. Throws ToolError.invalidInput when the picture would
// be past the pixel budget. `pixelWidth` receives the bitmap's width.
std::optional<std::vector<std::uint8_t>> png(std::string_view svg, double width, int* pixelWidth);

}  // namespace quorvant::svgrender
