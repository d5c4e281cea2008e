// Pictures for the intelligence tests: text pages drawn with pango over white, pixels written as
// PNG files, and one tool run through the registry.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/catalog/ToolRegistry.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::testing {

struct DrawnLine {
    std::string text;
    double x;    // from the left, pixels
    double top;  // from the top, pixels
    double size = 40;
};

// A white page of width × height with the lines drawn in black, as PNG bytes.
inline std::vector<std::uint8_t> textPage(const std::vector<DrawnLine>& lines, int width = 1000,
                                          int height = 600) {
    Canvas canvas(width, height);
    Draw::fillRect(canvas, 0, 0, width, height, {1, 1, 1, 1});
    for (const DrawnLine& l : lines) {
        const TextSize size = Draw::text(canvas, l.text, 0, 0, l.size, {0, 0, 0, 1}, 0, true);
        Draw::text(canvas, l.text, l.x, height - l.top - size.height, l.size, {0, 0, 0, 1}, 0,
                   false);
    }
    return canvas.png();
}

inline std::filesystem::path writeBytes(const std::filesystem::path& path,
                                        const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Straight RGBA pixels written as a PNG file.
inline std::filesystem::path writeRgba(const std::filesystem::path& path, int width, int height,
                                       const std::vector<std::uint8_t>& rgba) {
    return writeBytes(path, Img::pngData(Img::fromRgba(width, height, rgba)));
}

// The text a registered tool answers.
inline std::string runText(const std::string& id, const std::string& mode, ToolInput input,
                           Params params = {}, ToolContext context = {}) {
    const Tool* tool = ToolRegistry::tool(id);
    if (!tool) throw std::runtime_error("no tool " + id);
    ToolResult r = tool->perform(input, mode, tool->mergedParams(params), context);
    return r.text();
}

}  // namespace quorvant::testing
