// Animated PNG files, which libvips reads as their first picture alone: the frames are read here
// chunk by chunk, each frame's data decoded by libvips as a PNG of its own and drawn onto the
// canvas the way the file says. Included only inside this layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vips/vips8>

namespace quorvant::imgapng {

// The number of frames of an animated PNG (an acTL chunk before the image data, with at least
// one frame); none for any other file.
std::optional<int> frameCount(std::string_view bytes);

struct Frames {
    std::vector<vips::VImage> frames;  // 8-bit RGBA, each the whole canvas, in memory
    std::vector<int> delaysMs;
    int loop = 0;  // times played, 0 for ever
};

// Every frame of the animated PNG as it shows. Throws vips::VError when a frame cannot be
// decoded; none when the chunks do not make an animation.
std::optional<Frames> frames(std::string_view bytes);

// An animated PNG of frames of one size and band count (8-bit, 3 or 4 bands), each shown for
// its delay, played `loop` times (0 for ever); empty when a frame cannot be encoded.
std::string encode(const std::vector<vips::VImage>& frames, const std::vector<int>& delaysMs,
                   int loop);

}  // namespace quorvant::imgapng
