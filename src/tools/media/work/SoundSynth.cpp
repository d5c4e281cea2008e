/*
 * Generates stereo samples for six kinds of sound from a mode and its parameters. The constructor
 * reads and checks the parameters and fixes the total number of frames. After that, render may be
 * called with blocks of any size: it asks value for one frame at a time and applies the volume and
 * the fades at both ends. Position, sweep phase, noise state and filter memory carry over between
 * calls, so one object gives one sound, from start to end, and can't be rewound.
 */
#include "tools/media/SoundSynth.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/crypto/Crypto.hpp"

namespace quorvant {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A telephone key and the two frequencies, in Hz, that sound together for it: the low one is set
// by its row and the high one by its column.
struct Key {
    char key;
    double low, high;
};
constexpr Key kKeypad[] = {{'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209},
                           {'5', 770, 1336}, {'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336},
                           {'9', 852, 1477}, {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}};

// `k` must be from 1 to 63, because shifting a 64-bit value by 64 is undefined.
inline std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

SoundSynth::SoundSynth(std::string mode, const Params& params) {
    // Texts compare exactly; any other mode is silence, any other shape a sine, any other
    // colour white.
    const std::pair<const char*, Mode> modes[] = {
        {"tone", Mode::tone},         {"noise", Mode::noise}, {"sweep", Mode::sweep},
        {"binaural", Mode::binaural}, {"dtmf", Mode::dtmf},   {"metronome", Mode::metronome}};
    for (const auto& [id, m] : modes)
        if (mode == id) mode_ = m;
    // Each mode reads the parameters its declaration lists for it, and no other.
    if (mode_ == Mode::tone) {
        const std::string& wave = params["wave"];
        if (wave == "square") shape_ = Shape::square;
        if (wave == "saw") shape_ = Shape::saw;
        if (wave == "triangle") shape_ = Shape::triangle;
    }
    if (mode_ == Mode::noise) {
        const std::string& color = params["color"];
        if (color == "pink") color_ = Color::pink;
        if (color == "brown") color_ = Color::brown;
    }
    if (mode_ == Mode::tone || mode_ == Mode::binaural) freq_ = params.number("freq");
    if (mode_ == Mode::sweep) {
        from_ = params.number("from");
        to_ = params.number("to");
    }
    if (mode_ == Mode::binaural) beat_ = params.number("beat");
    if (mode_ == Mode::metronome) {
        bpm_ = params.number("bpm");
        beats_ = params.integer("beats");
    }
    // With one beat to the bar, every click is the accented one. This also keeps the divisor of
    // fmod in value() from being 0.
    if (beats_ < 2) beats_ = 1;
    gain_ = params.number("volume") / 100;

    // Characters that aren't on the keypad are skipped and take no time, so "12-3" dials three
    // tones.
    if (mode_ == Mode::dtmf)
        for (char c : params["digits"])
            for (const Key& k : kKeypad)
                if (k.key == c) digits_.emplace_back(k.low, k.high);

    if (mode_ == Mode::dtmf) {
        constexpr auto kMaxDigits = static_cast<std::size_t>(kMaxSeconds * 4);
        if (digits_.size() > kMaxDigits)
            throw ToolError::invalidInput(
                "At most 14,400 digits (an hour of tones) can be dialled.");
        // Each digit takes a quarter of a second, tone and pause together, so ten digits last 2.5
        // s and the "seconds" parameter is not read.
        seconds_ = static_cast<double>(digits_.size()) * 0.25;
    } else {
        seconds_ = params.number("seconds");
        // Phrased as a negated range so that NaN is refused too.
        if (!(seconds_ >= 0 && seconds_ <= kMaxSeconds))
            throw ToolError::invalidInput("The length must be between 0 and 3,600 seconds.");
    }
    frames_ = static_cast<std::int64_t>(kRate * seconds_);

    if (mode_ == Mode::noise) {
        // A fast generator for the samples, seeded from the secure one, so every run differs.
        auto seed = crypto::randomBytes(sizeof rng_);
        if (!seed) throw ToolError::failed("The secure random generator is unavailable.");
        std::memcpy(rng_, seed->data(), sizeof rng_);
        // An all-zero state would stay zero forever and give a constant output, so one bit is set
        // in that case.
        if (!(rng_[0] | rng_[1] | rng_[2] | rng_[3])) rng_[0] = 1;
    }
}

double SoundSynth::noise() {
    // xoshiro256**
    const std::uint64_t result = rotl(rng_[1] * 5, 7) * 9;
    // Saved before rng_[1] changes below. The result above also comes from the old state, and the
    // order of the XOR steps is part of the generator.
    const std::uint64_t t = rng_[1] << 17;
    rng_[2] ^= rng_[0];
    rng_[3] ^= rng_[1];
    rng_[1] ^= rng_[2];
    rng_[0] ^= rng_[3];
    rng_[2] ^= t;
    rng_[3] = rotl(rng_[3], 45);
    // 53 random bits spread over −1…1, both ends included.
    return static_cast<double>(result >> 11) / 9007199254740991.0 * 2 - 1;
}

// Returns the left sample for time `t` and stores the right one in `right`. Noise and sweep
// advance their state on each call, so it must be called exactly once per frame, in order; the
// other modes depend on `t` alone.
double SoundSynth::value(double t, double& right) {
    if (mode_ == Mode::tone) {
        // The remainder of division by 1, exactly as fmod gives it, at a fraction of its cost.
        const double x = t * freq_;
        // The position within one cycle. At 440 Hz and t = 0.01, x is 4.4 and p is 0.4, which
        // gives 1 for a square, -0.2 for a saw and 0.6 for a triangle.
        const double p = x - std::trunc(x);
        double v;
        if (shape_ == Shape::square)
            v = p < 0.5 ? 1 : -1;
        else if (shape_ == Shape::saw)
            v = 2 * p - 1;
        else if (shape_ == Shape::triangle)
            v = 1 - 4 * std::fabs(p - 0.5);
        else
            v = std::sin(kTwoPi * p);
        return right = v;
    }
    if (mode_ == Mode::noise) {
        const auto w = static_cast<float>(noise());
        float v = w;
        if (color_ == Color::pink) {
            // Pink noise is approximated by running the same white sample through several simple
            // filters, each with a memory of different length, and adding them up. The final
            // factor brings the sum back to a usable level.
            float* b = b_;
            b[0] = 0.99886f * b[0] + 0.0555179f * w;
            b[1] = 0.99332f * b[1] + 0.0750759f * w;
            b[2] = 0.969f * b[2] + 0.153852f * w;
            b[3] = 0.8665f * b[3] + 0.3104856f * w;
            b[4] = 0.55f * b[4] + 0.5329522f * w;
            b[5] = -0.7616f * b[5] - 0.016898f * w;
            v = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
            // Stored after the sum, so this term adds the previous white sample, not the current
            // one.
            b[6] = 0.115926f * w;
        } else if (color_ == Color::brown) {
            // A running sum with a slight leak: dividing by 1.02 keeps it within -1 to 1, as (1 +
            // 0.02) / 1.02 = 1. Without the leak it would drift away.
            brown_ = (brown_ + 0.02f * w) / 1.02f;
            v = 3.5f * brown_;
        }
        return right = v;
    }
    if (mode_ == Mode::sweep) {
        // The pitch rises by equal ratios in equal times: from 100 to 1600 Hz over 4 s, it is 200
        // Hz after 1 s and 400 Hz after 2 s. Because the frequency keeps changing, the phase is
        // added up frame by frame instead of being computed from `t`.
        const double f = from_ * std::pow(to_ / from_, t / seconds_);
        // Kept within one turn: the sine is the same and stays exact over an hour.
        phase_ = std::fmod(phase_ + kTwoPi * f / kRate, kTwoPi);
        return right = std::sin(phase_);
    }
    if (mode_ == Mode::binaural) {
        // The ears get slightly different tones: 200 Hz with a beat of 10 puts 200 on the left and
        // 210 on the right.
        right = std::sin(kTwoPi * (freq_ + beat_) * t);
        return std::sin(kTwoPi * freq_ * t);
    }
    if (mode_ == Mode::dtmf) {
        // The index of the quarter-second slot. At t = 0.3 it is 1, and the tone is 0.05 s in.
        // Sound fills the first 0.18 s of a slot and silence the rest, which separates repeated
        // digits.
        const double k = std::floor(4 * t);
        double v = 0;
        if (k < static_cast<double>(digits_.size()) && t - 0.25 * k < 0.18) {
            const auto& [low, high] = digits_[static_cast<std::size_t>(k)];
            // Each tone has half the level, so their sum stays within -1 to 1.
            v = 0.5 * std::sin(kTwoPi * low * t) + 0.5 * std::sin(kTwoPi * high * t);
        }
        return right = v;
    }
    if (mode_ == Mode::metronome) {
        const double beat = 60 / bpm_;  // infinite at 0 BPM: then every frame is silent
        // At 120 BPM a beat lasts 0.5 s, so t = 1.25 gives n = 2 and u = 0.25. With an infinite
        // beat, n is 0 and u becomes NaN, which fails the test below and leaves silence.
        const double n = std::floor(t / beat);
        const double u = t - beat * n;
        double v = 0;
        if (u < 0.03) {
            // The first beat of each bar is higher: with four beats, clicks 0, 4 and 8 sound at
            // 1500 Hz.
            const double frequency =
                std::fmod(n, static_cast<double>(beats_)) == 0 ? 1500.0 : 1000.0;
            // The click dies away quickly: at 0.03 s the factor is exp(-3.6), about 0.03, so
            // cutting it off there is barely audible.
            v = std::sin(kTwoPi * frequency * u) * std::exp(-120 * u);
        }
        return right = v;
    }
    return right = 0;
}

// next_ counts frames across calls, so the sound doesn't depend on how it is split into blocks.
// The caller must not ask for more than frames_ in total, or the fade below would turn negative.
void SoundSynth::render(float* left, float* right, int count) {
    for (int i = 0; i < count; ++i, ++next_) {
        const double s = static_cast<double>(next_);
        const double t = s / kRate;
        double r = 0;
        const double l = value(t, r);
        // Fades in and out over about 220 frames so that the sound doesn't click at its ends.
        // Frame 0 is silent, frame 110 is at about half level and the last frame at 1 / 220.5. In
        // a very short sound the two fades meet before full level is reached.
        const double ramp =
            std::min(std::min(s, static_cast<double>(frames_ - next_)) / 220.5, 1.0) * gain_;
        left[i] = static_cast<float>(l * ramp);
        right[i] = static_cast<float>(r * ramp);
    }
}

}  // namespace quorvant
