// The six media tools. Their declarations are light and always in the catalogue; their work
// lives in libquorvant-media.so, loaded on a tool's first run.
#pragma once

#include <cstdint>
#include <string>

#include "core/module/ModuleTool.hpp"

namespace quorvant {

// Video compress, convert, trim, crop, rotate, speed, mute and extract audio.
class VideoTool : public ModuleTool {
  public:
    static constexpr char kId[] = "video";
    VideoTool();
};

// Video to GIF, frames, a thumbnail grid or a poster frame.
class VideoFrames : public ModuleTool {
  public:
    static constexpr char kId[] = "frames";
    VideoFrames();
};

// Audio convert, trim, fade, normalize, volume, speed and pitch, reverse, channels, silence
// removal and join.
class AudioTool : public ModuleTool {
  public:
    static constexpr char kId[] = "audio";
    AudioTool();
    bool joinsFiles(const std::string& mode) const override;
};

// Duration, codecs, resolution, frame rate, bitrate, channels and metadata of media files.
class MediaInfo : public ModuleTool {
  public:
    static constexpr char kId[] = "mediainfo";
    MediaInfo();
    // The display name of a four-character code (first character most significant); else the
    // four characters themselves, or "?" when one is not ASCII.
    static std::string fourcc(std::uint32_t code);
};

// A waveform or spectrogram picture of a sound.
class AudioVisual : public ModuleTool {
  public:
    static constexpr char kId[] = "waveform";
    AudioVisual();
};

// Tones, noise, sweeps, binaural beats, DTMF and metronome clicks as WAV files.
class SoundGenerator : public ModuleTool {
  public:
    static constexpr char kId[] = "tones";
    SoundGenerator();
};

}  // namespace quorvant
