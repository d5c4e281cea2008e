// What the intelligence module's work shares: pictures turned grey for the recognisers, and
// straight colour for the image layer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::intelligencework {

// Grey bytes (top row first) of premultiplied RGBA pixels laid over white.
std::vector<std::uint8_t> grayOverWhite(const std::vector<std::uint8_t>& premultipliedRgba);
// Red, green and blue bytes (top row first) of premultiplied RGBA pixels laid over white.
std::vector<std::uint8_t> rgbOverWhite(const std::vector<std::uint8_t>& premultipliedRgba);
// The image's grey bytes over white. Throws ToolError.invalidInput naming `file` when its pixels
// cannot be read.
std::vector<std::uint8_t> grayOverWhite(const Image& image, const Path& file);
// Premultiplied RGBA made straight in place, as the image layer takes it.
void unpremultiply(std::vector<std::uint8_t>& premultipliedRgba);

}  // namespace quorvant::intelligencework
