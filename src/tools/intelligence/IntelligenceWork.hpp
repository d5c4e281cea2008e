// What the intelligence module's work shares: pictures turned grey for the recognisers, and
// writing a new image file without overwriting anything.
#pragma once

#include <cstdint>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/img/Img.hpp"

namespace quorvant::intelligencework {

// Grey bytes (top row first) of premultiplied RGBA pixels laid over white.
std::vector<std::uint8_t> grayOverWhite(const std::vector<std::uint8_t>& premultipliedRgba);
// The image's grey bytes over white. Throws ToolError.invalidInput naming `file` when its pixels
// cannot be read.
std::vector<std::uint8_t> grayOverWhite(const Image& image, const Path& file);

// Writes a PNG of `image` under a temporary name in the output folder (or beside the input) and
// renames it onto the first free name "<base>-<suffix>[ n].png" without replacing anything. A
// failed or cancelled write leaves nothing behind.
Path writePng(const Image& image, const Path& source, const std::string& suffix,
              const ToolContext& context);

}  // namespace quorvant::intelligencework
