// Filling flagged pixels of a picture from their surroundings: from the border of the flagged
// region inward, then smoothed. Works on plain pixel buffers, so the erase tool and the
// annotation editor's eraser share it without any image library.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace quorvant {

class Inpaint {
  public:
    // A rectangle in pixels from the top-left corner, y downward.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    // Width × height pixels of RGBA bytes, alpha premultiplied, top row first.
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };

    // One flag per pixel (index y × width + x), set inside any of the rectangles: each grown
    // outward to whole pixels and cut to the image. Rectangles with a non-finite number are
    // left out.
    static std::vector<bool> mask(int width, int height, const std::vector<Rect>& rects);

    // The picture with every flagged pixel filled: passes fill the pixels with at least 2.0 of
    // neighbour weight known (orthogonal 1.0, diagonal 0.7) with their weighted mean, then six
    // passes smooth the flagged pixels over their four direct neighbours. None when the mask's
    // length is not width × height, the buffer's is not width × height × 4, or `stop` fires
    // between passes. Never throws.
    static std::optional<Pixels> fill(const Pixels& image, const std::vector<bool>& mask,
                                      std::stop_token stop = {});
};

}  // namespace quorvant
