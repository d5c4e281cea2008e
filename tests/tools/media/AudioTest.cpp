// Sound files, the audio tools' arithmetic, the generator's samples and the pictures of sound; then
// the three tools end to end through their module on files made in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

#include "TestClips.hpp"
#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvAudio.hpp"
#include "tools/media/AudioEdit.hpp"
#include "tools/media/AudioPictures.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/SoundSynth.hpp"

using namespace quorvant;
using av::Sound;
using quorvant::testing::centreToneSource;
using quorvant::testing::channelLevels;
using quorvant::testing::makeClip;
using quorvant::testing::makeEmptyWav;
using quorvant::testing::probedChannels;
using quorvant::testing::readClip;
using quorvant::testing::ScratchDir;

// LeakSanitizer looks this function up by name, so it needs C linkage and must stay outside the
// unnamed namespace. Each line of the string is one pattern: a leak is left out of the report when
// a function, source file or module in its stack matches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265\nleak:libglib-2.0\nleak:_dl_resize_dtv\n";
}

namespace {

namespace fs = std::filesystem;
// Radians in one cycle: frequency times seconds times this gives the phase of a sine.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Builds a sound by asking sample(channel, frame) for each value, one whole channel after another.
// The layout stays as makeSound sets it, so tests that need named speakers assign it afterwards.
Sound shaped(int rate, int channels, std::int64_t frames,
             const std::function<float(int, std::int64_t)>& sample) {
    Sound s = av::makeSound(rate, channels, frames);
    for (int c = 0; c < channels; ++c)
        for (std::int64_t i = 0; i < frames; ++i)
            s.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sample(c, i);
    return s;
}

// Every channel gets the same samples, since the lambda ignores its channel. The frame count is
// cut to a whole number, so 0.5 s at 22,050 Hz is 11,025 frames. The phase starts at zero, which
// makes the first sample 0.
Sound sine(int rate, int channels, double seconds, double frequency = 440, double level = 0.5) {
    return shaped(rate, channels, static_cast<std::int64_t>(seconds * rate),
                  [&](int, std::int64_t i) {
                      return static_cast<float>(level * std::sin(kTwoPi * frequency * i / rate));
                  });
}

// Largest absolute value in the half-open range from..to. The end is held to the size of the
// vector, so the default covers all of it, and an empty range gives 0. A NaN does not raise the
// result, because std::max keeps p when the comparison is false.
float peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

// Counts sign changes between neighbours inside from..to, with zero taken as positive. A sine
// changes sign twice a cycle, so 440 Hz gives about 880 in a second, which lets the tests measure
// pitch without a transform. The end is not held to the size here: callers must keep it within the
// vector.
int crossings(const std::vector<float>& v, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
    return n;
}

// --- Files -------------------------------------------------------------------------------------

TEST(SoundFilesTest, EachFormatWritesItsCodecRateAndChannels) {
    ScratchDir dir;
    struct Case {
        std::string format;
        int channels;
        std::string codec;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {"m4a", 1, "aac", "m4a"},        {"m4a", 2, "aac", "m4a"},
        {"alac", 2, "alac", "m4a"},      {"flac", 2, "flac", "flac"},
        {"wav", 2, "pcm_s24le", "wav"},  {"caf", 1, "pcm_s24le", "caf"},
        {"aiff", 2, "pcm_s24be", "aif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + std::to_string(c.channels));
        EXPECT_EQ(av::soundExtension(c.format), c.extension);
        // The channel count is part of the name so that the mono and stereo m4a cases get separate
        // files.
        const Path file = dir / ("x" + c.format + std::to_string(c.channels) + "." + c.extension);
        av::writeSound(sine(22050, c.channels, 0.5), file, c.format);
        const av::Probe probe = av::probe(file);
        // An ASSERT, since the lines below index the first stream.
        ASSERT_EQ(probe.streams.size(), 1u);
        EXPECT_EQ(probe.streams[0].codecName, c.codec);
        EXPECT_EQ(probe.streams[0].sampleRate, 22050);
        EXPECT_EQ(probe.streams[0].channels, c.channels);
        const Sound back = av::readSound(file);
        EXPECT_EQ(back.rate, 22050);
        // AAC is lossy and works in whole blocks, so neither its samples nor its exact length can
        // be compared.
        if (c.codec != "aac") {
            // Lossless: every sample back within one 24-bit step.
            ASSERT_EQ(back.frames(), 11025);
            const Sound original = sine(22050, c.channels, 0.5);
            float worst = 0;
            for (std::size_t i = 0; i < 11025; ++i)
                worst = std::max(worst, std::fabs(back.channels[0][i] - original.channels[0][i]));
            // 8388608 is 2 to the power 23, the number of 24-bit steps between zero and full
            // scale.
            EXPECT_LT(worst, 2.0f / 8388608);
        }
    }
    EXPECT_EQ(av::soundExtension("wav"), "wav");
    EXPECT_EQ(av::soundExtension("flac"), "flac");
}

// AAC stops at 96 kHz: higher rates are resampled to the nearest it takes, the length kept;
// formats that take the rate keep it.
TEST(SoundFilesTest, RatesTheEncoderLacksAreResampledToItsNearest) {
    ScratchDir dir;
    struct Case {
        std::string format;
        int rate, written;
    };
    // 90,000 Hz lies 1,800 from 88,200 and 6,000 from 96,000, so it goes down. 192,000 is above
    // the whole range and takes the top rate, while 44,100 is supported and stays.
    const std::vector<Case> cases = {{"m4a", 192000, 96000},
                                     {"m4a", 90000, 88200},
                                     {"m4a", 44100, 44100},
                                     {"flac", 192000, 192000},
                                     {"wav", 192000, 192000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + std::to_string(c.rate));
        const Path file = dir / ("r" + std::to_string(c.rate) + "." + av::soundExtension(c.format));
        av::writeSound(sine(c.rate, 2, 0.5), file, c.format);
        const av::Probe probe = av::probe(file);
        ASSERT_EQ(probe.streams.size(), 1u);
        EXPECT_EQ(probe.streams[0].sampleRate, c.written);
        const Sound back = av::readSound(file);
        EXPECT_EQ(back.rate, c.written);
        // Length is compared in seconds because the frame count changes with the rate. The margin
        // of 0.05 s leaves room for AAC's blocks of 1,024 frames, about 23 ms each at 44,100 Hz.
        EXPECT_NEAR(static_cast<double>(back.frames()) / back.rate, 0.5, 0.05);
    }
}

TEST(SoundFilesTest, WritingSaturatesAtFullScaleInsteadOfWrapping) {
    ScratchDir dir;
    // Values just over, far over and exactly at full scale, a NaN, and one ordinary value that
    // must come through unchanged.
    const std::vector<float> values = {1.5f, -2.0f, std::nanf(""), 0.5f, 1e30f, -1.0f};
    Sound s = av::makeSound(8000, 1, static_cast<std::int64_t>(values.size()));
    // Replaces the whole channel, so the vector must hold exactly the number of frames that
    // makeSound was given above.
    s.channels[0] = values;
    for (const char* format : {"wav", "flac", "aiff"}) {
        SCOPED_TRACE(format);
        const Path file = dir / (std::string("loud.") + av::soundExtension(format));
        av::writeSound(s, file, format);
        const Sound back = av::readSound(file);
        ASSERT_EQ(back.frames(), 6);
        const auto& b = back.channels[0];
        // The largest positive 24-bit value is 8388607 / 8388608, a little under 1, so the top is
        // compared with a margin. The bottom, -1, has an exact value.
        EXPECT_NEAR(b[0], 1.0f, 1e-6);
        EXPECT_FLOAT_EQ(b[1], -1.0f);
        // NaN is written as silence.
        EXPECT_FLOAT_EQ(b[2], 0.0f);
        EXPECT_FLOAT_EQ(b[3], 0.5f);
        EXPECT_NEAR(b[4], 1.0f, 1e-6);
        EXPECT_FLOAT_EQ(b[5], -1.0f);
    }
}

TEST(SoundFilesTest, ReadsSoundOfAnyContainerAndRefusesFilesWithout) {
    ScratchDir dir;
    // Two clips that differ in their sound track: the first shows that sound is read out of a
    // video file, the second has none to read.
    makeClip(dir / "movie.mp4", {.seconds = 1});
    makeClip(dir / "silent.mp4", {.seconds = 1, .audio = false});
    const Sound movie = av::readSound(dir / "movie.mp4");
    EXPECT_EQ(movie.rate, 48000);
    EXPECT_EQ(movie.channelCount(), 2);
    EXPECT_NEAR(static_cast<double>(movie.frames()) / 48000, 1.0, 0.05);

    const Path text = dir.write("notes.wav", "not a sound at all");
    // A video without sound, a text file named .wav and a missing file all end in the same error,
    // so a caller can't tell them apart by it.
    for (const Path& file : {dir / "silent.mp4", text, dir / "missing.wav"}) {
        try {
            av::readSound(file);
            ADD_FAILURE() << file;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_STREQ(e.what(), "This file can\u2019t be exported with that setting.");
        }
    }
    std::stop_source stop;
    // The stop is requested before the read begins, so a file that was readable above now has to
    // end in Stopped.
    stop.request_stop();
    EXPECT_THROW(av::readSound(dir / "movie.mp4", stop.get_token()), av::Stopped);
}

TEST(SoundFilesTest, BuffersBeyondTheSampleLimitAreRefusedNamingIt) {
    // The limit counts samples over all channels, not frames: two channels of half the limit just
    // fit, and one frame more is refused.
    EXPECT_NO_THROW(av::checkSoundSize(2, av::kMaxSamples / 2));
    try {
        av::checkSoundSize(2, av::kMaxSamples / 2 + 1);
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        // The limit must appear in the message in digits with thousands separators.
        EXPECT_NE(std::string(e.what()).find("268,435,456 samples"), std::string::npos);
    }
    EXPECT_THROW(av::makeSound(48000, 1, av::kMaxSamples + 1), ToolError);
    // A negative length gives an empty sound, not an error.
    EXPECT_EQ(av::makeSound(48000, 2, -5).frames(), 0);
    // A speed change that would stretch past the limit is refused before any work.
    EXPECT_THROW(av::stretch(av::makeSound(8000, 1, av::kMaxSamples / 16), 1.0 / 32, 1), ToolError);
}

TEST(SoundFilesTest, ResamplingKeepsLengthAndPitch) {
    const Sound at48 = sine(48000, 2, 1, 1000);
    // Relabelling the rate without converting the samples would leave 48,000 frames and lower the
    // tone to about 919 Hz, or some 1,838 sign changes in 44,100 frames. The length and pitch
    // checks below would both catch that.
    const Sound at44 = av::resample(at48, 44100);
    EXPECT_EQ(at44.rate, 44100);
    EXPECT_NEAR(static_cast<double>(at44.frames()), 44100, 64);
    // 1000 Hz still: 2000 sign changes a second.
    EXPECT_NEAR(crossings(at44.channels[1], 0, 44100), 2000, 4);
}

// --- The audio tool's arithmetic ---------------------------------------------------------------

TEST(AudioEditTest, TrimTakesTheRangeAndRefusesAnEmptyOne) {
    // At 1,000 Hz a second is 1,000 frames, so the expected frame numbers are the times in
    // milliseconds.
    const Sound tone = sine(1000, 2, 10);
    struct Case {
        std::string start, end;
        std::int64_t from, to;  // -1: refused
    };
    // An empty end means the end of the sound, and an end past it is pulled back: 20 s becomes
    // frame 10,000. A negative or NaN start counts as 0. Once that is done the range must still
    // hold something, so a start of 12 s in a 10 s sound is refused, as is an end before the
    // start.
    const std::vector<Case> cases = {
        {"0:02", "0:05", 2000, 5000}, {"0:00", "", 0, 10000}, {"3", "20", 3000, 10000},
        {"-3", "0:01", 0, 1000},      {"nan", "1", 0, 1000},  {"0:05", "0:02", -1, -1},
        {"12", "", -1, -1},           {"0", "-1", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " to " + c.end);
        if (c.from < 0) {
            try {
                audioedit::trim(tone, c.start, c.end);
                ADD_FAILURE();
            } catch (const ToolError& e) {
                EXPECT_STREQ(e.what(), "End must be after start.");
            }
            continue;
        }
        const Sound t = audioedit::trim(tone, c.start, c.end);
        ASSERT_EQ(t.frames(), c.to - c.from);
        // Compared for equality, not nearness: trimming copies samples and must not alter them.
        // The second channel is used to show that it is cut at the same place as the first.
        EXPECT_EQ(t.channels[1].front(), tone.channels[1][static_cast<std::size_t>(c.from)]);
    }
}

TEST(AudioEditTest, FadesStartAndEndSilentAndNegativeOnesAreRefused) {
    // With every sample at 1, what is read back is the gain of the fade itself. The fade-in covers
    // the first 2,000 frames and the fade-out the last 3,000, which leaves frames 2,000 to 2,999
    // at full level.
    Sound s = shaped(1000, 2, 6000, [](int, std::int64_t) { return 1.0f; });
    audioedit::fade(s, 2, 3);
    for (const auto& ch : s.channels) {
        EXPECT_EQ(ch.front(), 0.0f);
        EXPECT_EQ(ch.back(), 0.0f);
        EXPECT_FLOAT_EQ(ch[1000], 0.5f);         // halfway into the fade-in
        EXPECT_FLOAT_EQ(ch[2500], 1.0f);         // between the fades
        EXPECT_FLOAT_EQ(ch[5999 - 1500], 0.5f);  // halfway into the fade-out
    }
    // Overlapping fades multiply.
    Sound shortOne = shaped(1000, 1, 1000, [](int, std::int64_t) { return 1.0f; });
    // Both fades are twice as long as the sound and are not shortened to fit. At frame 500 the
    // fade-in has reached 500 / 2000 = 0.25, and with 499 frames left the fade-out is at 499 /
    // 2000, so the product is about 0.062.
    audioedit::fade(shortOne, 2, 2);
    EXPECT_FLOAT_EQ(shortOne.channels[0][500], (500.0f / 2000) * (499.0f / 2000));

    // Each side is tried alone with a negative length, the other being zero.
    for (auto [in, out] : {std::pair{-1.0, 0.0}, std::pair{0.0, -0.5}}) {
        try {
            audioedit::fade(s, in, out);
            ADD_FAILURE();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        }
    }
}

TEST(AudioEditTest, GainsNormalizeClipReverseAndMixChannels) {
    // 10 Hz at 1,000 Hz puts a sample exactly on the crest (frame 25), so the peak is the full 0.5
    // and the arithmetic can be checked closely.
    Sound s = sine(1000, 2, 1, 10, 0.5);
    audioedit::normalize(s, -1);
    // -1 dB as a factor is 10 to the power -1/20, about 0.891. The target is the peak after
    // scaling, not a gain added to the old one.
    EXPECT_NEAR(peak(s.channels[0]), std::pow(10.0, -1.0 / 20), 1e-5);
    // Silence has a peak of zero, and no factor could bring that up to the target.
    Sound silent = av::makeSound(1000, 1, 100);
    audioedit::normalize(silent, -1);
    EXPECT_EQ(peak(silent.channels[0]), 0.0f);
    Sound loud = sine(1000, 1, 1, 10, 0.5);
    // 40 dB is a factor of 100, which would take 0.5 to 50. The result is held at exactly 1.
    audioedit::applyGain(loud, 40);
    EXPECT_EQ(peak(loud.channels[0]), 1.0f);

    // Each value encodes its frame and channel, so a sample that ended up in the wrong place would
    // show.
    Sound ramp = shaped(10, 2, 5, [](int c, std::int64_t i) { return float(i + 10 * c); });
    audioedit::reverse(ramp);
    EXPECT_EQ(ramp.channels[0], (std::vector<float>{4, 3, 2, 1, 0}));

    // Mono is the average of the two sides, (1 + 0) / 2 = 0.5, not their sum. Going back to stereo
    // copies it to both sides at the same level.
    const Sound lr = shaped(10, 2, 3, [](int c, std::int64_t) { return c == 0 ? 1.0f : 0.0f; });
    const Sound mono = audioedit::toChannels(lr, true);
    ASSERT_EQ(mono.channelCount(), 1);
    EXPECT_EQ(mono.channels[0], (std::vector<float>{0.5f, 0.5f, 0.5f}));
    const Sound stereo = audioedit::toChannels(mono, false);
    ASSERT_EQ(stereo.channelCount(), 2);
    EXPECT_EQ(stereo.channels[1], mono.channels[0]);
}

TEST(AudioEditTest, SurroundMixesKeepTheCentreAndNeverClip) {
    // 5.1 with back speakers (FL FR FC LFE BL BR): speech in the centre alone.
    Sound speech = shaped(1000, 6, 1000, [](int c, std::int64_t i) {
        return c == 2 ? static_cast<float>(0.5 * std::sin(kTwoPi * 10 * i / 1000.0)) : 0.0f;
    });
    // One bit for each of the six speakers, in channel order. It marks channel 2 as the centre and
    // channel 3 as the LFE, which the mix has to treat differently.
    speech.layout = 0x3F;
    const Sound stereo = audioedit::toChannels(speech, false);
    ASSERT_EQ(stereo.channelCount(), 2);
    // A floor, not the exact mix: at least about a quarter of the 0.5 in the centre must reach the
    // side. Dropping the centre would give 0.
    EXPECT_GT(peak(stereo.channels[0]), 0.12);
    // The centre belongs to both sides alike, so they must match sample for sample.
    EXPECT_EQ(stereo.channels[0], stereo.channels[1]);
    const Sound mono = audioedit::toChannels(speech, true);
    ASSERT_EQ(mono.channelCount(), 1);
    EXPECT_GT(peak(mono.channels[0]), 0.12);
    // The LFE goes into neither; every speaker at full scale still mixes within it.
    Sound bass = shaped(1000, 6, 100, [](int c, std::int64_t) { return c == 3 ? 0.5f : 0.0f; });
    bass.layout = 0x3F;
    EXPECT_EQ(peak(audioedit::toChannels(bass, false).channels[0]), 0.0f);
    // The worst case for a mix, since every channel adds with the same sign. The margin in the
    // check covers float rounding.
    const Sound full = shaped(1000, 6, 100, [](int, std::int64_t) { return 1.0f; });
    for (const bool toMono : {false, true})
        for (const auto& channel : audioedit::toChannels(full, toMono).channels)
            EXPECT_LE(peak(channel), 1.0f + 1e-6f) << toMono;
}

TEST(AudioEditTest, JoinMixesDownFilesWithMoreChannels) {
    // Stereo, then 5.1 speech in the centre alone: the speech reaches both sides.
    const Sound music = sine(1000, 2, 1, 10, 0.5);
    Sound film = shaped(1000, 6, 1000, [](int c, std::int64_t i) {
        return c == 2 ? static_cast<float>(0.5 * std::sin(kTwoPi * 10 * i / 1000.0)) : 0.0f;
    });
    film.layout = 0x3F;
    // The first file sets the channel count, so the six channels are folded into two. Measuring
    // from frame 1,000 skips the music and looks at the film alone.
    const Sound joined = audioedit::join({music, film}, 0, {"music", "film"});
    ASSERT_EQ(joined.channelCount(), 2);
    for (const auto& channel : joined.channels) EXPECT_GT(peak(channel, 1000), 0.12);
    // Stereo after mono: both sides, not the left alone.
    const Sound right = shaped(1000, 2, 1000, [](int c, std::int64_t) { return c * 0.5f; });
    const Sound mono = audioedit::join({sine(1000, 1, 1), right}, 0, {"a", "b"});
    EXPECT_NEAR(peak(mono.channels[0], 1000), 0.25, 1e-6);
}

TEST(AudioEditTest, SilenceArithmetic) {
    // A 20 ms window is exactly 882 frames at this rate and half of it 441, so the expected counts
    // have no rounding in them.
    const int r = 44100;
    // One second of tone, two of silence, one of tone.
    const Sound gap = shaped(r, 1, 4 * r, [&](int, std::int64_t i) {
        return i >= r && i < 3 * r ? 0.0f
                                   : static_cast<float>(0.5 * std::sin(kTwoPi * 440 * i / r));
    });
    // The pause shrinks to one 20 ms window: half of it on each side of the cut.
    EXPECT_EQ(audioedit::removeSilence(gap, -45, 0.6).frames(), 2 * r + 882);
    // A pause shorter than the shortest silence stays.
    EXPECT_EQ(audioedit::removeSilence(gap, -45, 2.5).frames(), 4 * r);

    // A trailing silence goes whole; a leading one keeps its first half window and the half
    // before the sound.
    const Sound ends =
        shaped(r, 1, 3 * r, [&](int, std::int64_t i) { return i >= r && i < 2 * r ? 0.5f : 0.0f; });
    // The first 441 frames and the 441 before the sound stay from the leading second, then the
    // whole second of sound. The last second adds nothing.
    EXPECT_EQ(audioedit::removeSilence(ends, -45, 0.6).frames(), 441 + 441 + r);

    // Loud throughout: unchanged. A shortest silence under one frame counts as one.
    const Sound tone = sine(r, 1, 1, 440, 0.9);
    // A tone passes through zero hundreds of times a second, and its first sample is 0. Judging
    // loudness sample by sample would cut those points, so an unchanged result shows that the
    // level of a whole window decides.
    const Sound same = audioedit::removeSilence(tone, -45, 0);
    EXPECT_EQ(same.channels[0], tone.channels[0]);
    // A negative shortest silence is accepted and gives the same result as 0.6 s for this pause.
    EXPECT_EQ(audioedit::removeSilence(gap, -45, -3).frames(), 2 * r + 882);
    // Sound at a rate too low for a 20 ms window still ends.
    EXPECT_EQ(audioedit::removeSilence(av::makeSound(10, 1, 100), -45, 0.5).frames(), 0);
}

TEST(AudioEditTest, JoinArithmetic) {
    // Both sounds are a constant 1, so any other value in the result comes from the join itself.
    const Sound a = shaped(1000, 2, 1000, [](int, std::int64_t) { return 1.0f; });
    const Sound b = shaped(1000, 1, 500, [](int, std::int64_t) { return 1.0f; });
    const Sound plain = audioedit::join({a, b}, 0, {"a", "b"});
    EXPECT_EQ(plain.frames(), 1500);
    EXPECT_EQ(plain.channelCount(), 2);
    EXPECT_EQ(plain.channels[1][1200], 1.0f);  // the mono file spread to both channels

    // 0.1 s is 100 frames shared by the two files: 1,000 + 500 - 100 = 1,400. The overlap covers
    // frames 900 to 999.
    const Sound faded = audioedit::join({a, b}, 0.1, {"a", "b"});
    ASSERT_EQ(faded.frames(), 1400);
    // Across the overlap the fade-out and fade-in add up to about full level.
    EXPECT_FLOAT_EQ(faded.channels[0][950], 50.0f / 100 + 50.0f / 100);
    // The last frame before the overlap is still at full level.
    EXPECT_FLOAT_EQ(faded.channels[0][899], 1.0f);
    EXPECT_FLOAT_EQ(faded.channels[0][1399], 1.0f);  // the last file does not fade out

    try {
        // 0.6 s is 600 frames: that fits into the 1,000 of the first file but not into the 500 of
        // the second, which is the one the message must name.
        audioedit::join({a, b, a}, 0.6, {"a.wav", "b.wav", "c.wav"});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "The crossfade is longer than \u201cb.wav\u201d.");
    }
    // One file: the crossfade has nothing to overlap.
    EXPECT_EQ(audioedit::join({b}, 5, {"b"}).frames(), 500);
}

TEST(AudioEditTest, SpeedLengthAndClamps) {
    // The result is rounded up to blocks of 4,096 frames: 220,500 / 4,096 is 53.8, so 54 blocks.
    EXPECT_EQ(audioedit::stretchedLength(441000, 2), 221184);  // 220,500 up to whole blocks
    // Rounding applies at normal speed too: 441,000 frames need 107.7 blocks, so 108 are counted.
    // An empty sound needs none.
    EXPECT_EQ(audioedit::stretchedLength(441000, 1), 442368);
    EXPECT_EQ(audioedit::stretchedLength(0, 1.25), 0);
    // Speeds are held between 1/32 and 32. Zero, which would mean an endless result, takes the
    // lower end, and NaN counts as normal speed.
    EXPECT_EQ(audioedit::clampedRate(100), 32);
    EXPECT_EQ(audioedit::clampedRate(0), 1.0 / 32);
    EXPECT_EQ(audioedit::clampedRate(std::nan("")), 1);
    EXPECT_EQ(audioedit::clampedSemitones(-40), -24);
    // The format comes from the extension in any letter case. An mp3 source is written as m4a.
    EXPECT_EQ(audioedit::sourceFormat("a/B.AIF"), "aiff");
    EXPECT_EQ(audioedit::sourceFormat("b.mp3"), "m4a");
    EXPECT_EQ(audioedit::sourceFormat("c.Flac"), "flac");
}

// --- The generator's samples -------------------------------------------------------------------

Params generatorParams(std::map<std::string, std::string> given) {
    // Starts from the tool's own defaults, so a test names just the settings it cares about and
    // follows the defaults for the rest.
    Params p = SoundGenerator().defaultParams();
    for (auto& [k, v] : given) p.set(k, v);
    return p;
}

std::pair<std::vector<float>, std::vector<float>> synthesize(const std::string& mode,
                                                             std::map<std::string, std::string> p) {
    // The synth fixes its length when it is built. The buffers are sized from frames(), and the
    // render calls below continue one another and must run in order.
    SoundSynth synth(mode, generatorParams(std::move(p)));
    std::vector<float> l(static_cast<std::size_t>(synth.frames())), r(l.size());
    // In uneven blocks, as the writer's loop might.
    for (std::size_t done = 0; done < l.size();) {
        // 7,777 does not divide the usual lengths: 441,000 frames make 56 full blocks and one of
        // 5,488. A synth that lost its phase between calls would break the waveform at those
        // borders and upset the counts of sign changes.
        const auto n = static_cast<int>(std::min<std::size_t>(7777, l.size() - done));
        synth.render(l.data() + done, r.data() + done, n);
        done += static_cast<std::size_t>(n);
    }
    return {l, r};
}

TEST(SoundSynthTest, ToneLengthLevelAndRamps) {
    // The defaults give 440 Hz for 10 s at half volume, 441,000 frames at 44,100 Hz.
    const auto [l, r] = synthesize("tone", {});
    ASSERT_EQ(l.size(), 441000u);
    EXPECT_EQ(l, r);
    EXPECT_EQ(l[0], 0.0f);
    // Leaves out 220 frames, about 5 ms, at each end, where the level ramps.
    EXPECT_NEAR(peak(l, 220, 440780), 0.5, 1e-3);
    // Halfway up a ramp of 220 frames the gain is about one half, and 0.5 × 0.5 = 0.25.
    EXPECT_LT(peak(l, 0, 110), 0.26f);  // still ramping up
    EXPECT_NEAR(crossings(l, 0, 44100), 880, 2);
}

TEST(SoundSynthTest, DtmfAndMetronomeTiming) {
    // The length asked for is ignored: the digits decide it. The hyphen in the default number
    // takes no time.
    const auto [d, unused] = synthesize("dtmf", {{"seconds", "99"}});
    ASSERT_EQ(d.size(), 77175u);  // seven digits of "555-0123", a quarter second each
    for (int k = 0; k < 7; ++k) {
        // A quarter of a second is 11,025 frames, so digit k starts at k times that.
        const auto slot = static_cast<std::size_t>(k * 11025);
        EXPECT_GT(peak(d, slot + 300, slot + 7700), 0.3f) << k;    // 180 ms of tone
        // 180 ms is 7,938 frames, and the pause fills the rest of the slot. The check on the tone
        // above stays a few hundred frames inside it, clear of its edges.
        EXPECT_EQ(peak(d, slot + 7939, slot + 11025), 0.0f) << k;  // then 70 ms of silence
    }

    const auto [m, unused2] = synthesize("metronome", {{"seconds", "2.5"}});
    // A click every half second, 30 ms long; the first of each bar of four at 1500 Hz.
    EXPECT_NEAR(crossings(m, 0, 1323), 90, 2);
    // 60 sign changes in 30 ms are 30 cycles, or 1,000 Hz. The first click has 90, which is 1,500
    // Hz.
    EXPECT_NEAR(crossings(m, 22050, 22050 + 1323), 60, 2);
    // From just after the first click to the start of the second there is nothing at all, not a
    // decaying tail.
    EXPECT_EQ(peak(m, 1330, 22050), 0.0f);
    // A tempo of zero has no beats, so it gives silence and must not fail on the division.
    const auto [m0, unused3] = synthesize("metronome", {{"bpm", "0"}});
    EXPECT_EQ(peak(m0), 0.0f);
}

TEST(SoundSynthTest, SweepsBinauralAndNoise) {
    // A sweep from a frequency to itself is a steady tone.
    const auto [s, unused] =
        synthesize("sweep", {{"from", "1000"}, {"to", "1000"}, {"seconds", "2"}});
    // Both seconds must hold the same count. A phase worked out wrongly for equal end frequencies
    // would show here.
    EXPECT_EQ(crossings(s, 0, 44100), crossings(s, 44100, 88200));
    EXPECT_NEAR(crossings(s, 0, 44100), 2000, 2);
    const auto [up, unused2] =
        synthesize("sweep", {{"from", "100"}, {"to", "4000"}, {"seconds", "2"}});
    // The factor of 4 tells the shape of the sweep. A straight rise from 100 to 4,000 Hz would
    // average 1,075 and 3,025 Hz in the two halves, a ratio of 2.8. A rise by equal ratios passes
    // 632 Hz in the middle and gives about 6.3.
    EXPECT_GT(crossings(up, 44100, 88200), 4 * crossings(up, 0, 44100));

    const auto [bl, br] = synthesize("binaural", {{"seconds", "1"}});
    // 440 Hz on the left and 450 on the right: the beat the listener hears is their difference of
    // 10 Hz.
    EXPECT_NEAR(crossings(bl, 0, 44100), 880, 2);
    EXPECT_NEAR(crossings(br, 0, 44100), 900, 2);

    // Noise differs from run to run; brown noise at full volume can pass full scale, which the
    // writer saturates.
    const auto [w1, unused3] = synthesize("noise", {{"seconds", "1"}});
    const auto [w2, unused4] = synthesize("noise", {{"seconds", "1"}});
    EXPECT_NE(w1, w2);
    // White noise stays within the volume setting, while for pink noise the test asks just that it
    // is not silent.
    EXPECT_LE(peak(w1), 0.5f);
    const auto [pink, unused5] = synthesize("noise", {{"color", "pink"}, {"seconds", "1"}});
    EXPECT_GT(peak(pink), 0.01f);
}

TEST(SoundSynthTest, LengthsOutsideAnHourAreRefused) {
    // The constructor refuses these before any sample is rendered. NaN and infinity need a check
    // of their own kind, and 1e300 seconds would overflow the frame count if it were converted
    // first.
    for (const char* bad : {"-1", "3601", "nan", "inf", "1e300"}) {
        EXPECT_THROW(SoundSynth("tone", generatorParams({{"seconds", bad}})), ToolError) << bad;
    }
    EXPECT_EQ(SoundSynth("tone", generatorParams({{"seconds", "0"}})).frames(), 0);
    // Exactly an hour is still allowed: 3,600 × 44,100 = 158,760,000 frames. Only the count is
    // asked for, nothing is rendered.
    EXPECT_EQ(SoundSynth("tone", generatorParams({{"seconds", "3600"}})).frames(), 158760000);
    // Without a playable digit the sound is empty, not an error.
    EXPECT_EQ(SoundSynth("dtmf", generatorParams({{"digits", "--"}})).frames(), 0);
    // At a quarter second each, 14,400 digits fill the hour, so one more passes it.
    EXPECT_THROW(SoundSynth("dtmf", generatorParams({{"digits", std::string(14401, '1')}})),
                 ToolError);
    // An unknown mode is accepted here and keeps the length asked for.
    EXPECT_EQ(SoundSynth("other", generatorParams({{"seconds", "1"}})).frames(), 44100);
}

// --- Pictures ----------------------------------------------------------------------------------

TEST(AudioPicturesTest, SpectrogramWidthsAndOpacity) {
    // A column needs a window of 2,048 samples and the next starts 256 later: (10,000 - 2,048) /
    // 256 gives 31. The width asked for, 1,800, does not stretch the picture, and a sound shorter
    // than the window still gives one column.
    for (auto [frames, width] :
         {std::pair{10000, 31}, std::pair{2304, 1}, std::pair{100, 1}, std::pair{0, 1}}) {
        const std::vector<float> samples(static_cast<std::size_t>(frames), 0.25f);
        const av::Image image = audiopictures::spectrogram(samples, 1800, 64);
        EXPECT_EQ(image.width, width) << frames;
        EXPECT_EQ(image.height, 64);
        // Pixels are four bytes with alpha last, so starting at 3 visits each pixel's opacity.
        for (std::size_t p = 3; p < image.rgba.size(); p += 4) ASSERT_EQ(image.rgba[p], 255);
    }
    // Silence is uniformly the darkest level, a neutral near-black.
    const av::Image quiet = audiopictures::spectrogram(std::vector<float>(20000, 0.0f), 50, 40);
    for (std::size_t p = 0; p < quiet.rgba.size(); p += 4) {
        ASSERT_NEAR(quiet.rgba[p], 11, 2);
        ASSERT_EQ(quiet.rgba[p], quiet.rgba[p + 1]);
        ASSERT_EQ(quiet.rgba[p], quiet.rgba[p + 2]);
    }
    // A loud 1 kHz sine lights its row: bin 1000 ÷ (48000 ÷ 2048) ≈ 43, row log2(43) ÷ 10 × H.
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(kTwoPi * 1000 * static_cast<double>(i) / 48000));
    const av::Image lit = audiopictures::spectrogram(tone, 10, 100);
    // Rows count from the top and the low notes are at the bottom. The 1,024 bins span ten
    // octaves, so each takes 10 of the 100 rows: log2(43) is 5.43, which rounds up to 55 rows
    // above the bottom, or row 44.
    const int row = 100 - 1 - static_cast<int>(std::ceil(std::log2(43) * 10));
    // The picture is 10 pixels wide and 4 bytes a pixel, so this is the red value in the first
    // column of that row.
    EXPECT_GT(lit.rgba[static_cast<std::size_t>(row * 10 * 4)], 200);  // light orange
    EXPECT_LT(lit.rgba[static_cast<std::size_t>(5 * 10 * 4)], 40);     // dark far above it
}

TEST(AudioPicturesTest, WaveformBarsAndRefusedSizes) {
    // Silence: a one-pixel line across the middle on a transparent background.
    const av::Image flat =
        audiopictures::waveform(std::vector<float>(1000, 0.0f), 10, 20, "#171717");
    for (int x = 0; x < 10; ++x) {
        // Opacity is summed down the column, which accepts the line whether it fills one row or is
        // shared between two. Either way it must add up to one full pixel.
        int alpha = 0;
        for (int y = 0; y < 20; ++y)
            alpha += flat.rgba[static_cast<std::size_t>((y * 10 + x) * 4 + 3)];
        EXPECT_NEAR(alpha, 255, 1);
    }
    // The top left corner is fully transparent, while row 10 below carries the colour asked for.
    EXPECT_EQ(flat.rgba[0 + 3], 0);
    EXPECT_EQ(flat.rgba[(10 * 10) * 4], 0x17);
    // A colour that is none draws opaque black; a full-scale column fills 95 % of the height.
    std::vector<float> loud(100, 0.0f);
    // 100 samples over 10 columns put ten into each. A single spike must fill its column, so the
    // peak decides the height, not the average.
    loud[0] = 1.0f;
    const av::Image bars = audiopictures::waveform(loud, 10, 100, "not a colour");
    int covered = 0;
    for (int y = 0; y < 100; ++y) covered += bars.rgba[static_cast<std::size_t>(y * 10 * 4 + 3)];
    // 95 of the 100 rows at an opacity of 255, again summed so that soft edges do not matter.
    EXPECT_NEAR(covered, 95 * 255, 2);
    EXPECT_EQ(bars.rgba[50 * 10 * 4], 0);

    // One case has a bad width and the other a bad height. Both kinds of picture must refuse them.
    for (auto [w, h] : {std::pair{0LL, 10LL}, std::pair{10LL, -1LL}}) {
        try {
            audiopictures::waveform(loud, w, h, "");
            ADD_FAILURE();
        } catch (const ToolError& e) {
            EXPECT_STREQ(e.what(), "Width and height must be at least 1.");
        }
        EXPECT_THROW(audiopictures::spectrogram(loud, w, h), ToolError);
    }
    try {
        // Ten billion pixels would need 40 GB at four bytes each. The request has to end in a
        // normal error and not in a failed allocation.
        audiopictures::waveform(loud, 100000, 100000, "");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Render failed.");
    }
}

// --- End to end --------------------------------------------------------------------------------

class AudioWorkTest : public ::testing::Test {
  protected:
    // Runs one tool by its registry name on the given files and puts the results into out_. The
    // name must exist, as the pointer is used unchecked. Errors are left to the test, and without
    // a progress function an empty one is passed on.
    ToolResult run(const std::string& tool, const std::string& mode, std::vector<Path> files,
                   const Params& params = {}, std::function<void(double)> progress = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        context.progress = std::move(progress);
        return ToolRegistry::tool(tool)->perform(ToolInput::makeFiles(std::move(files)), mode,
                                                 params, context);
    }
    // Despite its name this writes whatever format the extension asks for: "song.aiff" becomes
    // AIFF and "c.m4a" AAC. Names with other extensions would get AAC data too, as sourceFormat()
    // falls back to m4a.
    Path wav(const std::string& name, const Sound& sound) {
        const Path file = in_ / name;
        av::writeSound(
            sound, file,
            audioedit::sourceFormat(file) == "m4a" ? "m4a" : audioedit::sourceFormat(file));
        return file;
    }
    // Sorted, because a directory is listed in no fixed order. Names that start with a dot are
    // included, which the tests for leftover files depend on.
    std::vector<std::string> outputNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Inputs and outputs are kept apart, so a listing of out_ shows just what the tools wrote.
    // GoogleTest builds a new fixture for each test, so names do not clash between tests.
    ScratchDir in_, out_;
};

TEST_F(AudioWorkTest, ModesNameTheirFilesAndWriteTheirFormats) {
    const Path song = wav("song.aiff", sine(44100, 2, 1));
    const Path clip = in_ / "clip.mp4";
    makeClip(clip, {.seconds = 1});
    struct Case {
        std::string mode;
        Params params;
        Path input;
        std::string name;
        std::string codec;
    };
    // "convert" takes its format from the parameter. Most other modes keep that of the source, so
    // song.aiff gives .aif, while a video has no sound format to keep and gives .m4a. Speed writes
    // m4a even from AIFF. The suffix follows the mode, so a gain of -6 still says "louder", and a
    // value for "ch" that isn't known means stereo.
    const std::vector<Case> cases = {
        {"convert", {{"format", "flac"}}, song, "song-converted.flac", "flac"},
        {"convert", {{"format", "alac"}}, song, "song-converted.m4a", "alac"},
        {"convert", {{"format", "aiff"}}, song, "song-converted.aif", "pcm_s24be"},
        {"convert", {{"format", "caf"}}, song, "song-converted.caf", "pcm_s24le"},
        // Any other name is PCM in the container of that extension.
        {"convert", {{"format", "w64"}}, song, "song-converted.w64", "pcm_s24le"},
        {"trim", {{"start", "0:00.5"}}, song, "song-trimmed.aif", "pcm_s24be"},
        {"volume", {{"gain", "-6"}}, song, "song-louder.aif", "pcm_s24be"},
        {"reverse", {}, clip, "clip-reversed.m4a", "aac"},
        {"channels", {{"ch", "anything"}}, song, "song-stereo.aif", "pcm_s24be"},
        {"speed", {{"rate", "2"}}, song, "song-2x.m4a", "aac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.name);
        const auto files = run("audio", c.mode, {c.input}, c.params).files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), c.name);
        EXPECT_EQ(av::probe(files[0]).streams.at(0).codecName, c.codec);
    }
    // Reads the file the last case above left behind. The margin of 2,048 frames allows for the
    // blocks AAC adds.
    const Sound fast = av::readSound(out_ / "song-2x.m4a");
    EXPECT_NEAR(static_cast<double>(fast.frames()), 24576, 2048);  // 22,050 up to 6 blocks

    try {
        run("audio", "trim", {song}, {{"start", "0:05"}, {"end", "0:02"}});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "End must be after start.");
    }
    try {
        // Unlike "w64" above, this name belongs to no container, and the message has to quote it.
        run("audio", "convert", {song}, {{"format", "zzz"}});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(),
                     "Couldn\u2019t write the sound: no audio format is called \u201czzz\u201d.");
    }
    try {
        run("audio", "zzz", {song});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
    }
    try {
        // An empty list of files gets its own message, before any work on sound.
        run("audio", "fade", {});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Add audio files.");
    }
    // Nothing half-written is left behind by the failures.
    for (const auto& name : outputNames()) EXPECT_NE(name.front(), '.') << name;
}

TEST_F(AudioWorkTest, ChannelsKeepTheirSpeakers) {
    // 5.1 AAC with a tone in the centre alone, as films carry speech.
    const Path surround = makeClip(
        in_ / "film.m4a",
        {.seconds = 1, .video = false, .container = "ipod", .audioSource = centreToneSource(1)});
    // The centre alone carries sound, so hearing it on both sides of the stereo file proves that
    // it was mixed in and not dropped.
    const Path stereo = run("audio", "channels", {surround}, {{"ch", "stereo"}}).files().at(0);
    EXPECT_EQ(readClip(stereo).audioLayout, "stereo");
    auto levels = channelLevels(stereo);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], 0.01);
    EXPECT_NEAR(levels[1], levels[0], 0.002);
    // Without a "ch" setting the default is mono.
    levels = channelLevels(run("audio", "channels", {surround}).files().at(0));
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_GT(levels[0], 0.02);

    // Edits write the speakers they read: quad stays quad, 5.1 stays 5.1 with its centre.
    const Path quad =
        makeClip(in_ / "room.wav", {.seconds = 1,
                                    .video = false,
                                    .container = "wav",
                                    .audioSource = "sine=sample_rate=48000:duration=1,"
                                                   "pan=quad|FL=c0|FR=c0|BL=c0|BR=c0",
                                    .audioEncoder = "pcm_s16le"});
    EXPECT_EQ(readClip(run("audio", "reverse", {quad}).files().at(0)).audioLayout, "quad");
    // Channel 2 is the centre and channel 0 the front left. Both levels are checked, as a file
    // with six channels in the wrong order would still report 5.1. The limit on the left is not
    // zero because the source is lossy AAC.
    const Path converted = run("audio", "convert", {surround}).files().at(0);
    EXPECT_EQ(readClip(converted).audioLayout, "5.1");
    levels = channelLevels(converted);
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_GT(levels[2], 0.05);
    EXPECT_LT(levels[0], 0.005);
}

TEST_F(AudioWorkTest, EveryEditKeepsSurroundSound) {
    // 5.1 PCM with the tone in the centre alone; only "channels" asks for other speakers.
    const Path surround = makeClip(in_ / "film.wav", {.seconds = 0.3,
                                                      .video = false,
                                                      .container = "wav",
                                                      .audioSource = centreToneSource(0.3),
                                                      .audioEncoder = "pcm_s16le"});
    // Makes sure the input really is 5.1 first, since the checks on the outputs would mean nothing
    // otherwise.
    ASSERT_EQ(probedChannels(surround), "6,5.1");
    struct Case {
        std::string mode;
        Params params;
    };
    const std::vector<Case> cases = {
        {"convert", {{"format", "m4a"}}},
        {"convert", {{"format", "flac"}}},
        {"convert", {{"format", "alac"}}},
        {"trim", {{"start", "0:00.1"}}},
        {"fade", {{"fadeIn", "0.05"}, {"fadeOut", "0.05"}}},
        {"normalize", {}},
        {"volume", {{"gain", "-6"}}},
        {"speed", {{"rate", "1.5"}}},
        {"reverse", {}},
        {"silence", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.params["format"]);
        const Path out = run("audio", c.mode, {surround}, c.params).files().at(0);
        // Just the first five characters are compared, so a layout that FFmpeg calls "5.1(side)"
        // passes as well as "5.1".
        EXPECT_EQ(probedChannels(out).substr(0, 5), "6,5.1");
        const auto levels = channelLevels(out);
        ASSERT_EQ(levels.size(), 6u);
        // The tone must still be in the centre and not in the front left, so no edit may mix or
        // reorder the speakers on its way.
        EXPECT_GT(levels[2], 0.01);
        EXPECT_LT(levels[0], 0.005);
    }
    const Path joined = run("audio", "join", {surround, surround}).files().at(0);
    EXPECT_EQ(probedChannels(joined).substr(0, 5), "6,5.1");
}

TEST_F(AudioWorkTest, SoundOfNoSamplesIsRefusedWithoutAFile) {
    // A valid WAV file with two channels and no frames: it opens normally, so the refusal has to
    // come from counting its samples.
    const Path empty = makeEmptyWav(in_ / "x.wav", 2);
    const Path song = wav("song.wav", sine(44100, 2, 0.2));
    struct Case {
        std::string tool, mode;
        std::vector<Path> files;
    };
    // Covers each mode that takes one file, then the empty file after and before a good one, then
    // both kinds of picture. The error must name the empty file wherever it stands in the list.
    std::vector<Case> cases;
    for (const char* mode : {"convert", "trim", "fade", "normalize", "volume", "speed", "reverse",
                             "channels", "silence"})
        cases.push_back({"audio", mode, {empty}});
    cases.push_back({"audio", "join", {song, empty}});
    cases.push_back({"audio", "join", {empty, song}});
    cases.push_back({"audio", "fade", {song, empty}});
    cases.push_back({"waveform", "wave", {empty}});
    cases.push_back({"waveform", "other", {empty}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + "." + c.mode);
        try {
            run(c.tool, c.mode, c.files);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(e.what(), "\u201cx.wav\u201d has no sound.");
        }
    }
}

// Three formats in one run show that each output keeps the format of its own source.
TEST_F(AudioWorkTest, FadeReportsProgressPerFileAndNormalizeReachesThePeak) {
    const Path a = wav("a.wav", sine(8000, 1, 6));
    const Path b = wav("b.flac", sine(8000, 2, 6));
    const Path c = wav("c.m4a", sine(8000, 1, 6));
    std::vector<double> reports;
    const auto files =
        run("audio", "fade", {a, b, c}, {}, [&](double p) { reports.push_back(p); }).files();
    EXPECT_EQ(outputNames(),
              (std::vector<std::string>{"a-faded.wav", "b-faded.flac", "c-faded.m4a"}));
    // One report after each finished file, as a share of all files: 1/3, 2/3, then exactly 1.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NEAR(reports[0], 1.0 / 3, 1e-9);
    EXPECT_EQ(reports[2], 1.0);
    const Sound faded = av::readSound(files[0]);
    EXPECT_EQ(faded.channels[0].front(), 0.0f);
    // The tone starts at 0 anyway, but its last sample would be about -0.17 without a fade. This
    // end is what shows that the default fade-out ran. The WAV output is used because it holds an
    // exact zero.
    EXPECT_EQ(faded.channels[0].back(), 0.0f);

    // With no parameters the target is -1 dB, a peak of about 0.891.
    const Path normalized = run("audio", "normalize", {a}).files()[0];
    EXPECT_NEAR(peak(av::readSound(normalized).channels[0]), std::pow(10.0, -1.0 / 20), 1e-4);
}

TEST_F(AudioWorkTest, JoinResamplesToTheFirstFilesRate) {
    // The files differ in rate and in channel count, and the result takes both from the first. Its
    // name comes from the first file as well, but the format is m4a although both are WAV.
    const Path a = wav("a44.wav", sine(44100, 2, 1, 500));
    const Path b = wav("b48.wav", sine(48000, 1, 1, 500));
    const Path joined = run("audio", "join", {a, b}).files()[0];
    EXPECT_EQ(joined.filename(), "a44-joined.m4a");
    // The second file starts near frame 44,100. The pitch check below begins 4,410 frames later,
    // clear of the join, and covers half a second, in which 500 Hz changes sign 500 times.
    const Sound s = av::readSound(joined);
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.channelCount(), 2);
    EXPECT_NEAR(static_cast<double>(s.frames()), 88200, 2048);
    // The second file keeps its pitch: 500 Hz, not 500 × 48/44.1.
    EXPECT_NEAR(crossings(s.channels[1], 44100 + 4410, 44100 + 4410 + 22050), 500, 6);
}

TEST_F(AudioWorkTest, SilenceShrinksAGap) {
    const int r = 44100;
    const Path gap = wav("gap.wav", shaped(r, 1, 4 * r, [&](int, std::int64_t i) {
                             return i >= r && i < 3 * r
                                        ? 0.0f
                                        : static_cast<float>(0.5 * std::sin(kTwoPi * 440 * i / r));
                         }));
    // No parameters are given, so this also fixes what the defaults do to a pause of two seconds.
    // WAV keeps the frame count exact, 88,200 + 882.
    const Path out = run("audio", "silence", {gap}).files()[0];
    EXPECT_EQ(out.filename(), "gap-no-silence.wav");
    EXPECT_EQ(av::readSound(out).frames(), 2 * r + 882);
}

TEST_F(AudioWorkTest, WaveformPicturesAndTheirNames) {
    const Path song = wav("song.wav", sine(44100, 2, 2, 220, 0.8));
    const Path first = run("waveform", "wave", {song}).files()[0];
    // The same request again must not replace the first picture: the second gets a number after
    // its name.
    const Path second = run("waveform", "wave", {song}).files()[0];
    EXPECT_EQ(first.filename(), "song-waveform.png");
    EXPECT_EQ(second.filename(), "song-waveform 2.png");
    // Any mode but "wave" is expected to draw the spectrogram, here shown with "other".
    const Path spectrum = run("waveform", "other", {song}, {{"h", "200"}}).files()[0];
    EXPECT_EQ(spectrum.filename(), "song-spectrogram.png");
    // The PNG is read back through the video frame reader as a single frame. Its size of 1800 ×
    // 360 is the default.
    av::FrameReader wave(first);
    const av::Image w = wave.frameAt(0);
    EXPECT_EQ(w.width, 1800);
    EXPECT_EQ(w.height, 360);
    av::FrameReader spec(spectrum);
    // 88,200 frames give (88,200 - 2,048) / 256 = 336 columns, well under the default width.
    EXPECT_EQ(spec.frameAt(0).width, (88200 - 2048) / 256);
    // Copies both pictures out of the test's own folder so they can be looked at afterwards. Each
    // run overwrites those of the run before.
    fs::create_directories(QUORVANT_SCREENS_DIR);
    fs::copy_file(first, fs::path(QUORVANT_SCREENS_DIR) / "audio-waveform.png",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(spectrum, fs::path(QUORVANT_SCREENS_DIR) / "audio-spectrogram.png",
                  fs::copy_options::overwrite_existing);

    try {
        run("waveform", "wave", {});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Add an audio file.");
    }
    EXPECT_THROW(run("waveform", "wave", {song}, {{"w", "0"}}), ToolError);
}

TEST_F(AudioWorkTest, GeneratorWritesIntoTheFallbackFolderWithoutWrapping) {
    EXPECT_FALSE(SoundGenerator().runsLive());
    // There is no input file to sit beside, so the result goes to the context's output folder
    // under a fixed name.
    const Path tone = run("tones", "tone", {}).files()[0];
    EXPECT_EQ(tone.filename(), "tone-quorvant.wav");
    const Sound t = av::readSound(tone);
    EXPECT_EQ(t.frames(), 441000);
    EXPECT_EQ(t.channelCount(), 2);
    EXPECT_EQ(av::probe(tone).streams.at(0).codecName, "pcm_s24le");
    // The first tone still holds the plain name, so this one is numbered.
    EXPECT_EQ(run("tones", "tone", {}, {{"seconds", "1"}}).files()[0].filename(),
              "tone-quorvant 2.wav");
    EXPECT_EQ(av::readSound(run("tones", "dtmf", {}).files()[0]).frames(), 77175);

    // Full volume and 20 s give brown noise, which wanders slowly, the time and level to pass full
    // scale.
    const Path brown =
        run("tones", "noise", {}, {{"color", "brown"}, {"volume", "100"}, {"seconds", "20"}})
            .files()[0];
    const Sound brownSound = av::readSound(brown);
    // A reference into brownSound, which has to be a named variable: a channel of a temporary
    // would be gone by the next line.
    const auto& b = brownSound.channels[0];
    // A wrapped sample would jump across the whole range from one frame to the next.
    float jump = 0;
    for (std::size_t i = 1; i < b.size(); ++i) jump = std::max(jump, std::fabs(b[i] - b[i - 1]));
    // Wrapping from one end of the scale to the other would be a jump of nearly 2, far above this
    // limit.
    EXPECT_LT(jump, 0.5f);

    EXPECT_THROW(run("tones", "tone", {}, {{"seconds", "3601"}}), ToolError);
    std::stop_source stop;
    stop.request_stop();
    // run() has no way to pass a stop token, so the context is built by hand here.
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    // The stop was requested beforehand. The tool reports it as Cancelled, whereas av::readSound
    // on its own throws av::Stopped.
    EXPECT_THROW(ToolRegistry::tool("tones")->perform(ToolInput::makeNone(), "tone", {}, context),
                 Cancelled);
    // Neither the refused length nor the cancelled run may leave a dot file in the output folder.
    for (const auto& name : outputNames()) EXPECT_NE(name.front(), '.') << name;
}

}  // namespace
