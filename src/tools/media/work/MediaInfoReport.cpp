/*
 * Turns the probe of one media file into a plain-text block. mediaInfoBlock collects lines in a
 * fixed order: name, duration, size and bitrate, then one line per stream, then the tags that
 * commonKey recognises. The small helpers pad the labels, format the numbers and choose a codec
 * name, so missing data shows as a dash or a question mark instead of failing. Nothing is read
 * from disk here: the caller supplies the size and the probe.
 */
#include "tools/media/MediaInfoReport.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/locale/NumberFormat.hpp"
#include "tools/media/Media.hpp"
#include "tools/media/MediaTools.hpp"

namespace quorvant {

namespace {

const char* const kSeparator = " \u00B7 ";

// Fills with spaces to exactly 11 characters so that the values line up: "Video" gets six. A
// longer name would be cut, so new labels must stay shorter than that.
std::string label(const std::string& name) {
    std::string s = name;
    s.resize(11, ' ');
    return s;
}

// Uses to_chars, so the decimal point doesn't depend on the locale: 29.97003 with two digits gives
// 29.97. Infinity, NaN and numbers too long for the buffer become a dash.
std::string fixed(double x, int digits) {
    if (!std::isfinite(x)) return "\u2014";
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, digits);
    if (ec != std::errc()) return "\u2014";
    return std::string(text, end);
}

// Tries the ready codec text first, then the four-character tag, then the codec's name; a tag of 0
// counts as absent.
std::string codecOf(const av::Stream& s) {
    if (!s.codec.empty()) return s.codec;
    if (s.tag != 0) return MediaInfo::fourcc(s.tag);
    if (!s.codecName.empty()) return s.codecName;
    return "?";
}

std::string channelText(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " ch";
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Maps a tag name, in any ASCII case, to the key shown in the report. Several tags can share a
// key: "DATE" and "creation_time" both give creationDate. An empty result tells the caller to
// leave the tag out.
std::string commonKey(const std::string& tag) {
    static const std::array<std::pair<const char*, const char*>, 17> keys = {{
        {"title", "title"},
        {"artist", "artist"},
        {"album", "albumName"},
        {"composer", "creator"},
        {"author", "author"},
        {"genre", "type"},
        {"comment", "description"},
        {"description", "description"},
        {"copyright", "copyright"},
        {"creation_time", "creationDate"},
        {"date", "creationDate"},
        {"encoder", "software"},
        {"publisher", "publisher"},
        {"language", "language"},
        {"location", "location"},
        {"make", "make"},
        {"model", "model"},
    }};
    const std::string low = lower(tag);
    for (const auto& [from, to] : keys)
        if (low == from) return to;
    return {};
}

std::string mediaInfoBlock(const std::string& name, std::int64_t size, const av::Probe& probe) {
    std::vector<std::string> lines;
    lines.push_back(name);
    lines.push_back(label("Duration") + Media::hms(probe.duration));
    lines.push_back(label("File size") + locale::formatByteCount(size));
    const double d = probe.duration;
    // This is the average over the whole file, container and all streams included: 5,000,000 bytes
    // over 40 s is 1000 kbps. The test also turns away a zero or NaN duration before the division.
    lines.push_back(label("Bitrate") +
                    (d > 0 ? fixed(static_cast<double>(size) * 8 / d / 1000, 0) + " kbps"
                           : std::string("\u2014")));
    for (const auto& s : probe.streams) {
        const std::string codec = codecOf(s);
        // Integer division drops the remainder, so 127,999 bits per second shows as 127 kbps.
        const std::string kbps = std::to_string(s.bitRate / 1000) + " kbps";
        switch (s.kind) {
            case av::Stream::Kind::video:
                lines.push_back(label("Video") + codec + kSeparator + std::to_string(s.width) +
                                "\u00D7" + std::to_string(s.height) + kSeparator + fixed(s.fps, 2) +
                                " fps" + kSeparator + kbps +
                                (s.hdr ? std::string(kSeparator) + "HDR" : std::string()));
                break;
            case av::Stream::Kind::audio:
                lines.push_back(label("Audio") + codec + kSeparator + channelText(s.channels) +
                                kSeparator + std::to_string(s.sampleRate) + " Hz" + kSeparator +
                                kbps);
                break;
            case av::Stream::Kind::subtitle:
                lines.push_back(label("Subtitles") + codec);
                break;
            case av::Stream::Kind::other:
                lines.push_back(label("Track") + s.kindName + " " + codec);
                break;
        }
    }
    for (const auto& [tag, value] : probe.tags) {
        std::string key = commonKey(tag);
        if (key.empty()) continue;
        // Ten characters and the space added below equal the 11 of label(), so tag values start in
        // the same column. A longer key is cut: creationDate shows as creationDa.
        key.resize(10, ' ');
        lines.push_back(key + " " + value);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Newlines go between lines and not after the last, so the caller decides how blocks are
        // separated.
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace quorvant
