// The detector of a uniform border, shared with other families through ImageTransform.
#include <cstdlib>

#include "platform/img/Img.hpp"
#include "tools/images/ImageTools.hpp"

namespace quorvant {

// Takes the top-left pixel as the border colour and moves each edge inward while its whole row or
// column stays within the tolerance of it, rows first, then columns. Returns none when the pixels
// cannot be read.
std::optional<ImageTransform::Rect> ImageTransform::trimRect(const Image& image,
                                                             std::int64_t tolerance) {
    const std::int64_t W = image.width(), H = image.height();
    // Premultiplied, fully transparent pixels are all zeros and match whatever colour lay under
    // them.
    std::optional<std::vector<std::uint8_t>> pixels = Img::premultipliedRgba(image);
    if (!pixels) return std::nullopt;
    const std::uint8_t* p = pixels->data();
    const std::uint8_t* ref = p;
    const std::size_t row = static_cast<std::size_t>(W) * 4;
    auto matches = [&](std::int64_t x, std::int64_t y) {
        const std::uint8_t* q = p + static_cast<std::size_t>(y) * row + x * 4;
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(q[c]) - int(ref[c])) > tolerance) return false;
        return true;
    };
    auto rowMatches = [&](std::int64_t y) {
        for (std::int64_t x = 0; x < W; ++x)
            if (!matches(x, y)) return false;
        return true;
    };
    // Stopping where the edges meet keeps at least one row: a uniform 4 × 3 image ends as the
    // single pixel at (3, 2).
    std::int64_t top = 0, bottom = H - 1;
    while (top < bottom && rowMatches(top)) ++top;
    while (bottom > top && rowMatches(bottom)) --bottom;
    // Rows already cut matched in full, so skipping them changes no column's result.
    auto columnMatches = [&](std::int64_t x) {
        for (std::int64_t y = top; y <= bottom; ++y)
            if (!matches(x, y)) return false;
        return true;
    };
    std::int64_t left = 0, right = W - 1;
    while (left < right && columnMatches(left)) ++left;
    while (right > left && columnMatches(right)) --right;
    // Both edges are inclusive, hence the + 1.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace quorvant
