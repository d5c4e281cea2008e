// The audio tool's sample arithmetic on whole sounds: trimming, fades, gain, reversal, channel
// mixing, cutting long silences, joining with crossfades, and the length a speed change gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/media/AvAudio.hpp"

namespace quorvant::audioedit {

using av::Sound;

// The format an edited file is written in, from its extension: wav, aiff (aif, aiff), caf, flac;
// any other gives m4a.
std::string sourceFormat(const Path& file);

// Seconds as whole frames at `rate`, truncated toward zero; not a number gives 0, and values
// beyond ±2^62 stop there.
std::int64_t framesOf(double seconds, int rate);

// Frames from "start" up to "end" (blank = the end, cut back to it); a negative start reads as
// 0. ToolError.invalidInput "End must be after start." when nothing is left.
Sound trim(const Sound& sound, const std::string& start, const std::string& end);

// Linear fades from and to silence; factors multiply where they overlap. Negative lengths are
// refused.
void fade(Sound& sound, double fadeInSeconds, double fadeOutSeconds);

// Scales the loudest sample to `peakDb` dBFS (a silent sound stays), clipped to −1…1.
void normalize(Sound& sound, double peakDb);
// Multiplies by `gainDb` dB, clipped to −1…1.
void applyGain(Sound& sound, double gainDb);
void reverse(Sound& sound);

// Up to two channels: mono is their average, stereo keeps both or duplicates a mono sound. More
// channels are mixed down by their speakers' places (av::mixChannels).
Sound toChannels(const Sound& sound, bool mono);

// Shortens every silence (20 ms windows quieter than `thresholdDb`) of at least `minGapSeconds`
// to about one window; a trailing one goes whole. A shortest silence under one frame counts as
// one.
Sound removeSilence(const Sound& sound, double thresholdDb, double minGapSeconds);

// Sounds laid one after another, each overlapping the next by the crossfade, in the first
// sound's rate and channels; all must already have that rate. One with more channels is mixed
// down to the first's; one with fewer gives its last channel to the rest. A crossfade longer
// than any of two or more sounds is refused with the name from `names`.
Sound join(const std::vector<Sound>& sounds, double crossfadeSeconds,
           const std::vector<std::string>& names);

// The length a speed change at `rate` gives `frames`: frames ÷ rate, rounded up to whole blocks
// of 4096 frames.
std::int64_t stretchedLength(std::int64_t frames, double rate);
// The applied speed: clamped to 1/32…32 (not a number gives 1).
double clampedRate(double rate);
// The applied pitch change in semitones, within ±24 (not a number gives 0).
double clampedSemitones(double semitones);

}  // namespace quorvant::audioedit
