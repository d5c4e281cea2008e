/*
 * Turns typed time texts into seconds, seconds into clock text, and two typed ends into a range
 * inside a media. Parsing has two layers: the text is split at colons, then each field that isn't
 * empty must be a number from its first character to its last. A range parses both ends, falls
 * back to the media's own ends where one is blank or not a number, and rounds to ticks last, after
 * the ends have been compared.
 */
#include "tools/media/Media.hpp"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace quorvant {

namespace {

// The whole text as a number: optional sign, digits, fraction, exponent; nothing else.
std::optional<double> strictNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view body = s;
    bool plus = false;
    // std::from_chars takes no leading plus, so it is cut off here. A second sign is refused, as
    // "+-5" would otherwise read as -5.
    if (body.front() == '+') {
        plus = true;
        body.remove_prefix(1);
        if (body.empty() || body.front() == '-' || body.front() == '+') return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    (void)plus;
    return value;
}

// Whole ticks of 1/600 s, kept inside what a 64-bit tick count holds.
double ticks(double seconds) {
    constexpr double limit = 9.2e18 / MediaTimeRange::timescale;
    // Written as a negation so that a NaN, which fails every comparison, takes this branch too.
    if (!(seconds < limit)) return limit;
    return std::round(seconds * MediaTimeRange::timescale) / MediaTimeRange::timescale;
}

}  // namespace

std::optional<double> Media::seconds(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t colon = text.find(':', at);
        if (colon == std::string_view::npos) colon = text.size();
        std::string_view field = text.substr(at, colon - at);
        // An empty field is skipped without the step by 60, so ":30" is 30 and "1::30" is 90. With
        // all fields filled, "1:02:05.5" runs 1, 62, 3725.5.
        if (!field.empty()) {
            auto number = strictNumber(field);
            if (!number) return std::nullopt;
            value = value * 60 + *number;
        }
        at = colon + 1;
    }
    return value;
}

std::string Media::hms(double seconds) {
    if (!std::isfinite(seconds)) return "\u2014";
    if (seconds < 0) {
        std::string text = "-";
        text += hms(-seconds);
        return text;
    }
    // Beyond a 64-bit count of seconds there is no sensible clock text.
    if (seconds >= 9.2e18) return "\u2014";
    const auto s = static_cast<std::int64_t>(seconds);
    // Tenths are cut off, not rounded: 59.99 shows as 0:59.9 and can't become sixty seconds.
    const auto t = static_cast<std::int64_t>((seconds - static_cast<double>(s)) * 10);
    char text[96];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%01" PRId64, s / 60, s % 60, t);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%01" PRId64,
                      s / 3600, (s % 3600) / 60, s % 60, t);
    return text;
}

MediaTimeRange Media::range(const Params& params, double duration) {
    double start = seconds(params["start"]).value_or(0);
    if (!(start >= 0) || !std::isfinite(start)) start = 0;
    double end = seconds(params["end"]).value_or(duration);
    // Must come before std::min, which would return a NaN first argument unchanged.
    if (std::isnan(end)) end = duration;
    end = std::min(end, duration);
    // The start isn't cut to the duration: 20 s into a 10 s media gives the empty range 20 to 20.
    if (start > end) end = start;
    return {ticks(start), ticks(end)};
}

const std::vector<FileType>& avTypes() {
    // "Video" and "movie" are one family here (video/*), so both name it.
    static const std::vector<FileType> types = {
        FileType::movie(),
        FileType::movie(),
        FileType::audio(),
        FileType::mime("video/mp4"),
        FileType::mime("video/quicktime"),
        FileType::mime("audio/mp4"),
        FileType::mime("audio/mpeg"),
        FileType::mime("audio/vnd.wave"),
        FileType::mime("audio/x-aiff"),
    };
    return types;
}

}  // namespace quorvant
