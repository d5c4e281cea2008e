/*
 * Plans which moments of a video to sample and how to arrange frames in a grid, using numbers
 * alone and never opening the video. frameTimes turns the start, end and FPS parameters into
 * rising times that include the start but not the end. Those times may lie past the clip, so a
 * caller passes each through clampTime before decoding. gridLayout is independent of both.
 */
#include "tools/media/FramesPlan.hpp"

#include <cmath>
#include <cstdio>

#include "tools/media/Media.hpp"

namespace quorvant {

namespace {

[[noreturn]] void tooMany(const std::string& count) {
    throw ToolError::invalidInput("That\u2019s " + count +
                                  " frames. Shorten the range or lower the FPS.");
}

}  // namespace

// NaN becomes 0, and the latest time allowed is 0.05 s before the end: in a 10 s clip, 12 becomes
// 9.95. An unknown duration, or one under 0.05 s, gives 0.
double clampTime(double seconds, double duration) {
    if (std::isnan(seconds)) seconds = 0;
    const double last = std::max(0.0, std::isfinite(duration) ? duration - 0.05 : 0.0);
    return std::min(std::max(seconds, 0.0), last);
}

std::vector<double> frameTimes(const Params& params, double duration, bool gif) {
    const auto typedStart = Media::seconds(params["start"]);
    if (typedStart && !std::isfinite(*typedStart))
        throw ToolError::invalidInput("Enter the start as a time, such as 0:05.");
    const double start = typedStart.value_or(0);
    auto typedEnd = Media::seconds(params["end"]);
    if (typedEnd && std::isnan(*typedEnd)) typedEnd.reset();
    // Without a usable end, a GIF covers five seconds and a folder of frames runs to the end of
    // the clip.
    double end = typedEnd.value_or(gif ? start + 5 : duration);
    if (std::isfinite(duration)) end = std::min(end, duration);
    // Keeps the range from being empty or reversed. A start of 20 in a 10 s clip gives 20 to
    // 20.01, hence one time.
    if (end < start + 0.01) end = start + 0.01;

    double fps = params.number("fps");
    if (std::isinf(fps) && fps > 0)
        throw ToolError::invalidInput("Enter the frames per second as a number, such as 10.");
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(fps >= 1)) fps = 1;
    const double step = 1 / fps;

    // A count far past the bound is named without walking every time.
    const double estimate = (end - start) * fps;
    if (estimate > 1e6) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", std::ceil(estimate));
        tooMany(text);
    }
    std::vector<double> times;
    for (std::int64_t k = 0;; ++k) {
        // Each time is computed from k with a single rounding, so errors don't build up. From 0 to
        // 1.5 at 2 FPS gives 0, 0.5 and 1.
        const double t = std::fma(static_cast<double>(k), step, start);
        if (!(t < end)) break;
        times.push_back(t);
    }
    if (static_cast<std::int64_t>(times.size()) > kMaxFrameTimes)
        tooMany(std::to_string(times.size()));
    return times;
}

// The columns are the square root rounded up, and the rows follow by rounding up: 5 frames give 3
// columns and (5 + 2) / 3 = 2 rows.
GridLayout gridLayout(int count) {
    if (count < 1) return {};
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    return {columns, rows};
}

}  // namespace quorvant
