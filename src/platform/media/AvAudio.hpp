// Sound through FFmpeg: the first audio stream of any file decoded whole into planar float
// samples, sound written in the audio tools' formats (whole or block by block), resampling, and
// time stretching and pitch shifting with Rubber Band.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::av {

// The most samples (frames × channels) one sound may hold in memory: about 46 minutes of 48 kHz
// stereo, 1 GiB of floats.
inline constexpr std::int64_t kMaxSamples = std::int64_t{1} << 28;

// Planar 32-bit float samples, one array per channel, all of one length.
struct Sound {
    int rate = 44100;
    std::vector<std::vector<float>> channels;
    // Which speaker each channel feeds, as FFmpeg's channel mask in its channel order; 0 when not
    // known, which reads as the usual layout for the channel count (5.1 for six).
    std::uint64_t layout = 0;

    std::int64_t frames() const {
        return channels.empty() ? 0 : static_cast<std::int64_t>(channels.front().size());
    }
    int channelCount() const { return static_cast<int>(channels.size()); }
};

// Throws ToolError.invalidInput naming the limit when the sound would exceed kMaxSamples.
void checkSoundSize(int channels, std::int64_t frames);

// A silent sound; negative frame counts give none. Sizes are checked as above.
Sound makeSound(int rate, int channels, std::int64_t frames);

// The first audio stream of any file FFmpeg reads, decoded whole at its own rate and channel
// count. A file without sound, or not a media file, is ToolError.unavailable "This file can’t be
// exported with that setting."; one of no samples is ToolError.invalidInput "“name” has no
// sound."; a stop is Stopped. `keepChannels` above 0 holds only that many
// of the first channels, for callers that use no others.
Sound readSound(const Path& file, const std::stop_token& stop = {}, int keepChannels = 0);
// The same from bytes in memory.
Sound readSoundBytes(std::string_view bytes);

// The file extension of a format name: "alac" → "m4a", "aiff" → "aif", any other is its own.
std::string soundExtension(const std::string& format);

// Writes sound into a file: "m4a" AAC (128 kb/s mono, else 256 kb/s), "alac" Apple Lossless and
// "flac" FLAC at 24 bits, "aiff" 24-bit big-endian PCM; any other name 24-bit little-endian PCM
// in the container its extension names ("wav", "caf"). Samples beyond full scale saturate
// there. Blocks of any length may be given; nothing is complete before finish().
class SoundWriter {
  public:
    // `layout` as in Sound; it is written where the format's encoder takes it. A write that fails
    // says "Couldn’t write <shownName>: reason." (`file` is often a temporary name), or "the
    // sound" without one.
    SoundWriter(const Path& file, const std::string& format, int rate, int channels,
                std::stop_token stop = {}, std::uint64_t layout = 0,
                const std::string& shownName = {});
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // `planes` holds one pointer per channel to `frames` samples.
    void write(const float* const* planes, std::int64_t frames);
    void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// At a rate the format's encoder lacks (AAC past 96 kHz), the sound is resampled to the nearest
// rate it takes.
void writeSound(const Sound& sound, const Path& file, const std::string& format,
                std::stop_token stop = {}, const std::string& shownName = {});

// The sound at another sample rate (libswresample); the same sound when the rate is its own.
Sound resample(const Sound& sound, int rate, const std::stop_token& stop = {});

// The sound mixed to `channels` in `layout` (as in Sound) by libswresample's standard matrix for
// its own layout: to stereo, a centre channel goes into both sides, surrounds at −3 dB, the LFE
// stays out; the weights are scaled down as the resampler does for whole-number output, so the
// mix never clips.
Sound mixChannels(const Sound& sound, int channels, std::uint64_t layout = 0,
                  const std::stop_token& stop = {});

// Rubber Band through FFmpeg's filter: `tempo` times as fast (the length divided by it) and the
// pitch multiplied by `pitch`; both are clamped to 1/32…32 and 1/4…4.
Sound stretch(const Sound& sound, double tempo, double pitch, const std::stop_token& stop = {});

}  // namespace quorvant::av
