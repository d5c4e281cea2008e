// Audio and video files through FFmpeg: describing a file stream by stream, one transcoder
// (filter graph or stream copy), reading upright frames, and writing PNG, JPEG and GIF pictures.
// Only this layer includes FFmpeg; it is linked into the media module alone.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::av {

// Thrown when the stop token fired while FFmpeg worked; the caller turns it into its own
// cancellation.
class Stopped : public std::exception {
  public:
    const char* what() const noexcept override { return "Stopped."; }
};

// The most pixels one picture (a frame, a canvas) may hold, and the most bytes of frames a GIF may
// keep in memory while its palette is made.
inline constexpr std::int64_t kMaxPixels = 100'000'000;
inline constexpr std::int64_t kMaxFrameBytes = std::int64_t{512} << 20;

struct Stream {
    enum class Kind { video, audio, subtitle, other };
    Kind kind = Kind::other;
    // FFmpeg's name of the media type ("data", "attachment"), for streams of another kind.
    std::string kindName;
    // The display name from the codec id ("H.264", "ProRes 422 HQ"); empty when none is known.
    std::string codec;
    // The stream's four-character code, first character in the most significant byte; 0 if none.
    std::uint32_t tag = 0;
    // FFmpeg's short codec name; empty when the codec is unknown.
    std::string codecName;
    // Display size: the coded size turned by the display matrix.
    int width = 0, height = 0;
    double fps = 0;
    std::int64_t bitRate = 0;
    int sampleRate = 0, channels = 0;
    bool hdr = false;
};

struct Probe {
    double duration = std::numeric_limits<double>::quiet_NaN();  // seconds; NaN when unknown
    std::vector<Stream> streams;
    std::vector<std::pair<std::string, std::string>> tags;  // the container's tags in file order
};

// The refusal of an input that holds nothing to work on, such as a WAV of no samples or an MP4
// of no streams: "“name” has no " + what + "." ("sound", "picture or sound").
std::string nothingToPlay(const Path& file, const std::string& what);

// Describes a file. Unreadable: ToolError.invalidInput naming the file and FFmpeg's reason.
Probe probe(const Path& file);
// The same from bytes in memory (read through a memory AVIO).
Probe probeBytes(std::string_view bytes);

enum class Take { drop, copy, encode };

struct VideoEncode {
    std::string encoder;                         // "libx264", "libx265", "prores_ks"
    std::map<std::string, std::string> options;  // encoder options: "preset", "crf", "profile"
    std::string tag;                             // a four-character code to store, or empty
    std::string pixelFormat;                     // "yuv420p", "yuv422p10le"
    // Fits the upright picture inside this box, never enlarged, even sides; 0 = no box.
    int boxWidth = 0, boxHeight = 0;
    // Filters run on the upright picture (crop, transpose, setpts); may be empty.
    std::string filters;
};

// Encoded sound keeps every channel in its layout where the encoder takes it (5.1 stays 5.1).
struct AudioEncode {
    std::string encoder = "aac";
    std::int64_t bitRate = 128000;
    std::string filters;  // "atempo=2.0"; may be empty
    bool copyAac = true;  // copy an AAC stream as it is instead of encoding it again
};

struct Transcode {
    Path input;
    Path output;            // written as given; the caller picks a fresh name
    std::string shownName;  // what a failed write names: the name the person asked for
    std::string container;  // FFmpeg muxer: "mp4", "mov", "ipod"
    Take video = Take::drop;
    Take audio = Take::drop;
    VideoEncode videoEncode;
    AudioEncode audioEncode;
    // The part of the file written, in seconds from its beginning; encoded picture and sound
    // begin at `start` and end at `end` within a frame. Picture and sound are timed from the
    // start together, so they stay in step.
    double start = 0;
    std::optional<double> end;
    // Streams asked to be copied are copied only when the copy shows the same: it begins on a
    // keyframe at the start and, where frames are reordered, runs to the end of the picture.
    // Otherwise the cut is encoded again with `videoEncode` and `audioEncode`, every sound
    // stream with it. Without this, a copy begins at the keyframe at or before `start`.
    bool exactCut = false;
    double speed = 1;  // the output lasts (end − start) ÷ speed, for progress
    std::function<void(double)> progress;  // 0…1, about every 200 ms
    std::stop_token stop;
};

// Runs one transcode. Failures are ToolError.failed with FFmpeg's reason ("Couldn’t write
// <shownName>: File too large."); a stop is Stopped. A
// partial output file is left to the caller, which wrote to a temporary name.
void transcode(const Transcode& job);

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4, rows top down, not premultiplied
};

// Upright frames of a file's first video stream: one seek, then forward decoding.
class FrameReader {
  public:
    explicit FrameReader(const Path& file);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    double duration() const;
    // Frames come out fitting this box (never enlarged); 0 = no limit on that side.
    void setMaxSize(int width, int height);
    // The frame showing at `seconds`, within 1/60 s.
    Image frameAt(double seconds);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A line of text drawn onto a picture with FFmpeg's drawtext (FreeType and fontconfig): white at
// 0.9 opacity in the system's semibold sans-serif, its left edge at `x` and the lowest edge of its
// glyphs at `bottom` (pixels from the top).
struct Label {
    std::string text;
    int x = 0, bottom = 0;
    int size = 12;
};
void drawLabels(Image& image, const std::vector<Label>& labels);

// Picture files through FFmpeg's encoders. Each throws ToolError.failed on failure, a write's
// "Couldn’t write <shownName>: reason." (`file` is often a temporary name; `shownName` the one
// the person asked for).
void writePng(const Path& file, const std::string& shownName, const Image& image);
void writeJpeg(const Path& file, const std::string& shownName, const Image& image, double quality);

// An animated GIF made with a palette of its own frames (palettegen, paletteuse), repeating
// endlessly. Frames are given one at a time; all must have the first frame's size.
class GifWriter {
  public:
    // A write that fails names `shownName`, as writePng does.
    GifWriter(const Path& file, const std::string& shownName, double delaySeconds);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    void add(const Image& frame);
    // Writes the file; nothing is complete before this returns.
    void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::av
