// Small clips made in the test from FFmpeg's own test sources (testsrc pictures, a sine tone), so
// no sample file is checked in.
#pragma once

#include <string>
#include <vector>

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
    // "libx264" (even sides only) or "libvpx-vp9" (any size, in "webm" or "matroska").
    std::string videoEncoder = "libx264";
    // Frames between keyframes; 0 = one a second. With B-frames, pictures are reordered.
    int keyframeEvery = 0;
    bool bFrames = false;
    // Each picture plain grey and blue, telling its number: see frameNumber.
    bool numbered = false;
    // The sound's lavfi source and encoder; the layout is the source's.
    std::string audioSource;  // empty: a 440 Hz stereo tone
    std::string audioEncoder = "aac";
};

// Writes the clip (H.264 or VP9 with a keyframe every second, AAC) and returns its path.
Path makeClip(const Path& file, const ClipShape& shape = {});

// A valid WAV of `channels` 16-bit channels at 44.1 kHz whose data chunk holds no bytes.
Path makeEmptyWav(const Path& file, int channels = 1);
// What FFmpeg writes into an MP4 from a picture source stopped before its first frame: a file
// of no streams.
Path makeEmptyVideo(const Path& file);

// ffprobe's "channels,channel_layout" of a file's first sound stream; empty without one.
std::string probedChannels(const Path& file);

// A lavfi source of six channels in the 5.1 layout, silent but for a 1 kHz tone in the centre.
std::string centreToneSource(double seconds);

// What a written file holds, read back with FFmpeg: the first video stream's coded size and
// codec, whether there is sound, the duration and the number of video packets.
struct ClipFacts {
    std::string videoCodec, audioCodec, videoTag;
    int width = 0, height = 0;
    int videoStreams = 0, audioStreams = 0;
    double seconds = 0;
    int videoPackets = 0;
    std::string audioLayout;  // FFmpeg's name: "stereo", "5.1", "quad"
};
ClipFacts readClip(const Path& file);

// The first picture and sound a player gets from a file, decoded with FFmpeg.
struct Opening {
    double videoTime = -1;  // the first picture's time in seconds; −1 without one
    int frameNumber = -1;   // the number a numbered clip's first picture shows
    double audioTime = -1;  // the first sound's time
    double videoSeconds = 0, audioSeconds = 0;  // each stream's decoded length, first to last
};
Opening readOpening(const Path& file);

// The root mean square level of each channel of the first sound stream, decoded whole.
std::vector<double> channelLevels(const Path& file);

}  // namespace quorvant::testing
