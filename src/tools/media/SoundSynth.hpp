// The sound generator's samples: tones, noise, sweeps, binaural beats, DTMF and metronome clicks,
// made block by block in order so an hour never has to sit in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

class SoundSynth {
  public:
    static constexpr int kRate = 44100;
    static constexpr double kMaxSeconds = 3600;

    // Reads the parameters (defaults already laid under them). A length outside 0…3600 seconds,
    // or a DTMF text longer than an hour of digits, is ToolError.invalidInput.
    SoundSynth(std::string mode, const Params& params);

    std::int64_t frames() const { return frames_; }
    // The next `count` frames, into the two channels; frames are made strictly in order.
    void render(float* left, float* right, int count);

  private:
    double value(double t, double& right);
    double noise();

    enum class Mode { tone, noise, sweep, binaural, dtmf, metronome, silence };
    enum class Shape { sine, square, saw, triangle };
    enum class Color { white, pink, brown };
    Mode mode_ = Mode::silence;
    Shape shape_ = Shape::sine;
    Color color_ = Color::white;
    double freq_ = 0, from_ = 0, to_ = 0, beat_ = 0, bpm_ = 0, seconds_ = 0, gain_ = 0;
    std::int64_t beats_ = 1;
    std::vector<std::pair<double, double>> digits_;
    std::int64_t frames_ = 0;
    std::int64_t next_ = 0;
    // State carried from frame to frame.
    double phase_ = 0;
    float b_[7] = {0, 0, 0, 0, 0, 0, 0};
    float brown_ = 0;
    std::uint64_t rng_[4] = {0, 0, 0, 0};
};

}  // namespace quorvant
