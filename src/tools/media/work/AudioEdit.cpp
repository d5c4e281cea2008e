/*
 * Edits decoded sound held in memory as one float vector per channel: cutting, fading, levelling,
 * reversing, remixing, dropping silence and joining. The fade, level and reverse edits change the
 * Sound they are given, while trim, toChannels, removeSilence and join leave theirs alone and
 * return a new one. Lengths in seconds become frame counts through framesOf, which truncates and
 * limits them, so the loops work on plain integers. Decibel settings become linear factors as
 * 10^(dB/20). Nothing is kept between calls, and the channels of a Sound are expected to have
 * equal lengths.
 */
#include "tools/media/AudioEdit.hpp"

#include <algorithm>
#include <cmath>

#include "tools/media/Media.hpp"

namespace quorvant::audioedit {

namespace {

// Half the int64 range, so adding the frame count of a real sound to a limited value cannot
// overflow.
constexpr double kFrameLimit = 4611686018427387904.0;  // 2^62

// Takes the largest magnitude over frames [from, to) of all channels; the caller keeps the range
// inside the sound. A NaN sample is passed over, because std::max keeps its first argument when
// the comparison fails.
float peakOf(const Sound& sound, std::int64_t from, std::int64_t to) {
    float peak = 0;
    for (const auto& channel : sound.channels)
        for (std::int64_t i = from; i < to; ++i)
            peak = std::max(peak, std::fabs(channel[static_cast<std::size_t>(i)]));
    return peak;
}

// The clamp also acts at a gain of 1, so samples already beyond ±1 come out limited.
void scaleClipped(Sound& sound, float gain) {
    for (auto& channel : sound.channels)
        for (float& x : channel) x = std::clamp(x * gain, -1.0f, 1.0f);
}

Sound emptyLike(const Sound& sound) {
    Sound out;
    out.rate = sound.rate;
    out.layout = sound.layout;
    out.channels.assign(sound.channels.size(), {});
    return out;
}

}  // namespace

// Goes by the extension alone, ignoring ASCII case: "Take.AIF" gives "aiff". Any other extension,
// or none, gives "m4a".
std::string sourceFormat(const Path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "wav" || ext == "caf" || ext == "flac") return ext;
    if (ext == "aif" || ext == "aiff") return "aiff";
    return "m4a";
}

// Truncates toward zero, so 0.02 seconds at 44100 Hz is 882 frames. NaN gives 0 and infinity gives
// the limit, as converting either straight to an integer is undefined.
std::int64_t framesOf(double seconds, int rate) {
    const double frames = std::trunc(seconds * rate);
    if (std::isnan(frames)) return 0;
    return static_cast<std::int64_t>(std::clamp(frames, -kFrameLimit, kFrameLimit));
}

// The end frame is exclusive: 1 to 2.5 seconds at 44100 Hz keeps frames 44100 to 110249. A start
// that cannot be read counts as 0, an end that cannot be read as the end of the sound.
Sound trim(const Sound& sound, const std::string& startText, const std::string& endText) {
    const std::int64_t length = sound.frames();
    double start = Media::seconds(startText).value_or(0);
    if (!(start > 0)) start = 0;  // negative or not a number
    const std::int64_t startFrame = framesOf(start, sound.rate);
    std::int64_t endFrame = length;
    if (auto end = Media::seconds(endText); end && !std::isnan(*end))
        endFrame = std::min(framesOf(*end, sound.rate), length);
    // Also catches a start past the end of the sound, a negative end and an empty sound, so the
    // iterator ranges below stay valid.
    if (startFrame >= endFrame) throw ToolError::invalidInput("End must be after start.");
    Sound out = emptyLike(sound);
    for (std::size_t c = 0; c < sound.channels.size(); ++c)
        out.channels[c].assign(sound.channels[c].begin() + startFrame,
                               sound.channels[c].begin() + endFrame);
    return out;
}

void fade(Sound& sound, double fadeInSeconds, double fadeOutSeconds) {
    if (fadeInSeconds < 0 || fadeOutSeconds < 0)
        throw ToolError::invalidInput("Fade lengths can\u2019t be negative.");
    const std::int64_t length = sound.frames();
    const std::int64_t in = framesOf(fadeInSeconds, sound.rate);
    const std::int64_t out = framesOf(fadeOutSeconds, sound.rate);
    for (auto& channel : sound.channels) {
        // With a fade of 4 frames the factors are 0, 0.25, 0.5 and 0.75, then full level. A zero
        // length skips the loop and so the division. A fade longer than the sound keeps its slope
        // and never reaches full level; where both fades overlap, their factors multiply.
        for (std::int64_t i = 0; i < std::min(length, in); ++i)
            channel[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(in);
        for (std::int64_t i = 0; i < std::min(length, out); ++i)
            channel[static_cast<std::size_t>(length - 1 - i)] *=
                static_cast<float>(i) / static_cast<float>(out);
    }
}

void normalize(Sound& sound, double peakDb) {
    const float peak = peakOf(sound, 0, sound.frames());
    // A peak of 0.5 and a target of -1 dB give 0.891 / 0.5, a gain of about 1.78. Pure silence
    // keeps a gain of 1 instead of dividing by zero.
    const float gain = peak > 0 ? std::pow(10.0f, static_cast<float>(peakDb) / 20.0f) / peak : 1.0f;
    scaleClipped(sound, gain);
}

void applyGain(Sound& sound, double gainDb) {
    scaleClipped(sound, std::pow(10.0f, static_cast<float>(gainDb) / 20.0f));
}

void reverse(Sound& sound) {
    for (auto& channel : sound.channels) std::reverse(channel.begin(), channel.end());
}

Sound toChannels(const Sound& sound, bool mono) {
    Sound out;
    out.rate = sound.rate;
    const std::size_t count = sound.channels.size();
    if (count == 0) return out;
    // Surround sound keeps its speech: the centre channel, where dialogue sits, goes into every
    // output channel, which neither the first two channels nor a plain average (the LFE at full
    // weight) would give.
    if (count > 2) return av::mixChannels(sound, mono ? 1 : 2);
    if (mono) {
        std::vector<float> sum(sound.channels[0].size(), 0.0f);
        for (const auto& channel : sound.channels)
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += channel[i];
        // Averaging rather than summing keeps the mix within ±1 when the inputs are.
        const float scale = 1.0f / static_cast<float>(count);
        for (float& x : sum) x *= scale;
        out.channels.push_back(std::move(sum));
    } else {
        out.channels.push_back(sound.channels[0]);
        // A mono source is doubled into both channels.
        out.channels.push_back(sound.channels[count >= 2 ? 1 : 0]);
    }
    return out;
}

// Measures the peak in windows of about 20 ms and collects the ranges to keep, then copies them in
// order. Only a run of quiet windows at least minGap long is cut; shorter pauses stay whole.
Sound removeSilence(const Sound& sound, double thresholdDb, double minGapSeconds) {
    const std::int64_t length = sound.frames();
    const float threshold = std::pow(10.0f, static_cast<float>(thresholdDb) / 20.0f);
    // A window of at least one frame, so very low rates still move forward.
    const std::int64_t window = std::max<std::int64_t>(framesOf(0.02, sound.rate), 1);
    const std::int64_t half = window / 2;
    // At least 1, because with 0 a loud window that follows a loud one would count as a gap and
    // its surroundings would be copied twice.
    const std::int64_t minGap = std::max<std::int64_t>(framesOf(minGapSeconds, sound.rate), 1);

    std::vector<std::pair<std::int64_t, std::int64_t>> keep;
    std::int64_t keepStart = 0, silent = 0;
    for (std::int64_t s = 0; s < length; s += window) {
        const std::int64_t e = std::min(s + window, length);
        const bool loud = peakOf(sound, s, e) >= threshold;
        if (loud) {
            if (silent >= minGap) {
                // The gap began at s - silent. Half a window stays on either side of the cut so
                // that sounds near the threshold are not clipped: at 44100 Hz, silence over frames
                // 8820 to 44099 ends one range at 9261 and starts the next at 43659.
                keep.emplace_back(keepStart, s - silent + half);
                keepStart = s - half;
            }
            silent = 0;
        } else {
            silent += e - s;
        }
        if (e == length) {
            // Trailing silence is cut without the half-window margin. A sound that is silent
            // throughout yields the empty range 0 to 0, skipped below, and so no frames.
            if (!loud && silent >= minGap)
                keep.emplace_back(keepStart, length - silent);
            else
                keep.emplace_back(keepStart, length);
        }
    }

    Sound out = emptyLike(sound);
    for (auto [from, to] : keep) {
        from = std::clamp<std::int64_t>(from, 0, length);
        to = std::clamp<std::int64_t>(to, 0, length);
        if (to <= from) continue;
        for (std::size_t c = 0; c < sound.channels.size(); ++c)
            out.channels[c].insert(out.channels[c].end(), sound.channels[c].begin() + from,
                                   sound.channels[c].begin() + to);
    }
    return out;
}

// Lays the sounds end to end at the first one's rate, layout and channel count, each starting cf
// frames before the previous one ends. Two sounds of 44100 frames with a crossfade of 4410 make
// 83790 frames, the second starting at 39690. The rates are not compared here, and a single sound
// gets no fade.
Sound join(const std::vector<Sound>& sounds, double crossfadeSeconds,
           const std::vector<std::string>& names) {
    if (sounds.empty()) return {};
    const Sound& first = sounds.front();
    const std::int64_t cf = framesOf(crossfadeSeconds, first.rate);
    const auto count = static_cast<std::int64_t>(sounds.size());
    std::int64_t total = 0;
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        // A fade longer than a file would reach back before the output's start, or past a
        // neighbour.
        if (count > 1 && cf > sounds[k].frames()) {
            const std::string name = k < names.size() ? names[k] : std::string();
            throw ToolError::invalidInput("The crossfade is longer than \u201c" + name + "\u201d.");
        }
        total += sounds[k].frames();
    }
    // Worked out in double first, since the integer product could overflow for an extreme
    // crossfade before the size check; the cap at 1e15 keeps the cast in range.
    const double overlap = static_cast<double>(cf) * static_cast<double>(count - 1);
    const double length = static_cast<double>(total) - overlap;
    av::checkSoundSize(first.channelCount(), static_cast<std::int64_t>(std::min(length, 1e15)));
    total = std::max<std::int64_t>(total - cf * (count - 1), 0);
    Sound out = av::makeSound(first.rate, first.channelCount(), total);
    out.layout = first.layout;
    // A file with more channels than the first is mixed down by its speakers, so its centre is
    // not lost with the channels past the first's count.
    std::vector<Sound> mixed(sounds.size());
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        if (sounds[k].channelCount() > first.channelCount() && first.channelCount() > 0)
            mixed[k] = av::mixChannels(sounds[k], first.channelCount(), first.layout);
    }

    std::int64_t offset = 0;
    const float fadeFrames = static_cast<float>(cf);
    for (std::int64_t k = 0; k < count; ++k) {
        const auto at = static_cast<std::size_t>(k);
        // An entry of mixed without channels means no mixdown was made, so the source is read
        // directly and not copied.
        const Sound& b = mixed[at].channels.empty() ? sounds[at] : mixed[at];
        const std::int64_t n = b.frames();
        if (b.channels.empty()) {
            offset += n - cf;
            continue;
        }
        for (std::size_t c = 0; c < out.channels.size(); ++c) {
            // A sound with fewer channels repeats its last one, so mono fills both sides of a
            // stereo output.
            const auto& src = b.channels[std::min(c, b.channels.size() - 1)];
            auto& dst = out.channels[c];
            for (std::int64_t j = 0; j < n; ++j) {
                const std::int64_t p = offset + j;
                if (p >= total) break;
                if (p < 0) continue;
                float v = src[static_cast<std::size_t>(j)];
                // The two ramps add up to 1 at every overlapped frame. With cf = 4 the incoming
                // sound takes 0, 0.25, 0.5, 0.75 while the outgoing one takes 1, 0.75, 0.5, 0.25.
                // The first sound has no fade-in and the last no fade-out.
                if (k > 0 && j < cf) v *= static_cast<float>(j) / fadeFrames;
                if (k < count - 1 && j >= n - cf) v *= static_cast<float>(n - j) / fadeFrames;
                dst[static_cast<std::size_t>(p)] += v;
            }
        }
        offset += n - cf;
    }
    return out;
}

// NaN means unchanged speed, and the lower bound keeps stretchedLength from dividing by zero.
double clampedRate(double rate) {
    return std::isnan(rate) ? 1.0 : std::clamp(rate, 1.0 / 32, 32.0);
}

double clampedSemitones(double semitones) {
    return std::isnan(semitones) ? 0.0 : std::clamp(semitones, -24.0, 24.0);
}

// Rounds up to whole blocks of 4096: 44100 frames at rate 2 need 22050, which becomes 6 blocks or
// 24576 frames.
std::int64_t stretchedLength(std::int64_t frames, double rate) {
    constexpr std::int64_t kBlock = 4096;
    const auto expected =
        static_cast<std::int64_t>(static_cast<double>(frames) / clampedRate(rate));
    return (expected + kBlock - 1) / kBlock * kBlock;
}

}  // namespace quorvant::audioedit
