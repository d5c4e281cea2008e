// The animated-GIF writer that the combine tool and the video-frames tool share.
#pragma once

#include <optional>
#include <stop_token>
#include <vector>

#include "platform/img/Img.hpp"

namespace quorvant {

struct GIF {
    // Writes `images` as one animated GIF at `to` (a name the caller chose): every frame fitted
    // and centred on a canvas of the largest width by the largest height, shrunk so its longer
    // side is at most `maxSide`, shown `delay` seconds each, `loop` times (0: for ever). Throws
    // ToolError.failed "Couldn’t create GIF." for no frames, "Couldn’t write GIF." when writing
    // fails, and ToolError.invalidInput when all frames together pass the pixel budget.
    static void write(const std::vector<Image>& images, const Path& to, double delay,
                      std::optional<int> maxSide, int loop, std::stop_token stop = {});
};

}  // namespace quorvant
