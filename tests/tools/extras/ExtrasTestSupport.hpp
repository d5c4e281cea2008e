// What the extra tools' tests share: runs through the registry (the work loads from the module as
// in the program), PNG files decoded to pixels, and files read back.
#pragma once

#include <png.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::testing {

inline ToolResult runExtra(const std::string& id, const ToolInput& input, const std::string& mode,
                           const Params& params = {}, std::optional<Path> out = {},
                           std::vector<double>* progress = nullptr) {
    // An unknown id throws with its name, so a mistyped one fails clearly instead of dereferencing
    // null.
    const Tool* tool = ToolRegistry::tool(id);
    if (!tool) throw std::runtime_error("no tool " + id);
    ToolContext context;
    context.outputDirectory = std::move(out);
    // The callback holds the caller's pointer, so the vector must outlive the run. Without a
    // vector the context keeps its default callback.
    if (progress) context.progress = [progress](double f) { progress->push_back(f); };
    return tool->perform(input, mode, params, context);
}

inline ToolResult runOnFiles(const std::string& id, const std::vector<Path>& files,
                             const std::string& mode, const Params& params = {},
                             std::optional<Path> out = {}) {
    return runExtra(id, ToolInput::makeFiles(files), mode, params, std::move(out));
}

// Binary mode keeps the bytes unchanged. A file that can't be opened reads as an empty string, not
// as an error.
inline std::string slurp(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A decoded picture: straight RGBA bytes, top row first.
struct Pixels {
    // Both stay 0 when decoding fails, so tests can detect that by the size.
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const {
        // Four bytes per pixel: in a picture 10 wide, x 3 and y 2 start at byte 92. The
        // coordinates aren't checked, so they must lie inside the picture.
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

inline Pixels decodePng(const void* data, std::size_t size) {
    // libpng requires the structure to be zeroed and its version set before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Pixels p;
    if (!png_image_begin_read_from_memory(&image, data, size)) return p;
    // Set after the header is read and before the buffer is sized, because PNG_IMAGE_SIZE depends
    // on the format.
    image.format = PNG_FORMAT_RGBA;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // A failure here returns a new empty picture, since p already carries the size from the
    // header.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return Pixels{};
    return p;
}

inline Pixels decodePng(const std::vector<std::uint8_t>& bytes) {
    return decodePng(bytes.data(), bytes.size());
}

inline Pixels decodePngFile(const Path& file) {
    const std::string bytes = slurp(file);
    return decodePng(bytes.data(), bytes.size());
}

}  // namespace quorvant::testing
