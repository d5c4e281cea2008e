// The frame times and grid layout of the video-frames tool: pure arithmetic, tried without a video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

// The most frames one GIF or frames folder may hold.
inline constexpr std::int64_t kMaxFrameTimes = 900;

// The times of the range modes, from "start", "end" and "fps" of `params` within a video of
// `duration` seconds. More than 900 times: ToolError.invalidInput "That’s N frames. …".
std::vector<double> frameTimes(const Params& params, double duration, bool gif);

// A requested time kept inside the video: 0 to 0.05 s before its end.
double clampTime(double seconds, double duration);

struct GridLayout {
    int columns = 0, rows = 0;
    bool operator==(const GridLayout&) const = default;
};
GridLayout gridLayout(int count);

}  // namespace quorvant
