// Small clips made in the test from FFmpeg's own test sources (testsrc pictures, a sine tone), so
// no sample file is checked in.
#pragma once

#include <string>

#include "base/Path.hpp"

namespace quorvant::testing {

struct ClipShape {
    double seconds = 2;
    int width = 320, height = 240;
    int fps = 30;
    bool video = true;
    bool audio = true;
    int quarterTurns = 0;  // a display matrix asking for this many clockwise quarter turns
    std::string container = "mp4";
};

// Writes the clip (H.264 with a keyframe every second, AAC) and returns its path.
Path makeClip(const Path& file, const ClipShape& shape = {});

// What a written file holds, read back with FFmpeg: the first video stream's coded size and
// codec, whether there is sound, the duration and the number of video packets.
struct ClipFacts {
    std::string videoCodec, audioCodec, videoTag;
    int width = 0, height = 0;
    int videoStreams = 0, audioStreams = 0;
    double seconds = 0;
    int videoPackets = 0;
};
ClipFacts readClip(const Path& file);

}  // namespace quorvant::testing
