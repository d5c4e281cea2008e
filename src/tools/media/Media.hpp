// The helpers the media tools share: time texts typed into parameters, the display form of a
// time, the range that "start" and "end" select, and the file types the inspector accepts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

// A time range in seconds, both ends whole ticks of 1/600 s.
struct MediaTimeRange {
    static constexpr int timescale = 600;
    double start = 0;
    double end = 0;
    double duration() const { return end - start; }
    bool operator==(const MediaTimeRange&) const = default;
};

struct Media {
    Media() = delete;

    // Seconds, m:ss or h:mm:ss (fractions allowed, fields not range-checked); nothing when blank
    // or when a field is not a number.
    static std::optional<double> seconds(std::string_view text);
    // "1:05.2", "1:02:05.5"; "—" when not finite.
    static std::string hms(double seconds);
    // The range of the parameters "start" and "end" within a media of `duration` seconds.
    static MediaTimeRange range(const Params& params, double duration);
};

// The nine types the media inspector accepts.
const std::vector<FileType>& avTypes();

}  // namespace quorvant
