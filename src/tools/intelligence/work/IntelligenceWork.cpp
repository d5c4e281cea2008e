/*
 * Converts 8-bit RGBA pixels for the image tools: flattened over white into gray or RGB, or turned
 * from premultiplied back to straight colour. The flattening to RGB expects premultiplied input.
 */
#include "tools/intelligence/IntelligenceWork.hpp"

#include <algorithm>

namespace quorvant::intelligencework {

std::vector<std::uint8_t> grayOverWhite(const std::vector<std::uint8_t>& rgba) {
    return Img::grayOverWhite(rgba);
}

std::vector<std::uint8_t> rgbOverWhite(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        // The share of white that shows through, added to each premultiplied channel: 64 at alpha
        // 128 gives 64 + 127 = 191.
        const unsigned clear = 255u - p[3];
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<std::uint8_t>(std::min(255u, p[c] + clear));
    }
    return rgb;
}

std::vector<std::uint8_t> grayOverWhite(const Image& image, const Path& file) {
    std::optional<std::vector<std::uint8_t>> rgba = Img::premultipliedRgba(image);
    if (!rgba)
        throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                      "\u201d.");
    return grayOverWhite(*rgba);
}

void unpremultiply(std::vector<std::uint8_t>& px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned alpha = px[i + 3];
        // Alpha 0 would divide by zero, and 255 changes nothing. For the rest, adding half of
        // alpha rounds to the nearest value: 64 at alpha 128 gives 16384 / 128 = 128.
        if (alpha == 0 || alpha == 255) continue;
        for (int c = 0; c < 3; ++c)
            px[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (px[i + c] * 255u + alpha / 2) / alpha));
    }
}

}  // namespace quorvant::intelligencework
