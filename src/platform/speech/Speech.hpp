// Words recognised by pocketsphinx in 16 kHz mono sound fed piece by piece, with their times.
// The recogniser loads with the speech module on the first transcription.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::speech {

inline constexpr int kRate = 16000;

// One recognised word, its start and its duration in seconds from the start of the sound.
struct Word {
    std::string text;
    double start = 0;
    double duration = 0;
};

// pocketsphinx's US English model folder; empty when it is not installed.
Path modelFolder();

// One recognition; not thread-safe, so each run makes its own. Like pocketsphinx_continuous, an
// utterance ends where the recogniser's voice detector hears silence again, so memory stays
// bounded however long the sound is.
class Recognizer {
  public:
    // Throws ToolError.unavailable when the model is missing, ToolError.buildFault when the
    // module is.
    Recognizer();
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Adds 16-bit samples at kRate. Throws ToolError.failed when recognition fails.
    void feed(const std::int16_t* samples, std::size_t count);
    // The words heard, in order, without silences, fillers and pronunciation marks. Throws
    // ToolError.failed when recognition fails.
    std::vector<Word> finish();
    // The words of the utterances that have ended since the last call, for a live transcript;
    // finish() then returns only the words heard after them.
    std::vector<Word> takeEnded();

  private:
    void* handle_ = nullptr;
};

}  // namespace quorvant::speech
