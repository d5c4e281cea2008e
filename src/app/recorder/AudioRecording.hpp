// One recording from the default sound input: the input's blocks go to a thread of the recording's
// own, which writes the file, keeps the level and feeds the speech recogniser, so neither the
// sound server's thread nor the GUI thread waits for a disk or for recognition.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/recorder/AudioFiles.hpp"
#include "platform/pulse/PulseCapture.hpp"

namespace quorvant::app {

// The voice memo's level: −60 dB gives 0, 0 dB gives 1, linearly; below −60 dB 0.
float levelFromDecibels(float decibels);
// The RMS of `count` samples in dB relative to full scale; −infinity for silence.
float rmsDecibels(const float* samples, std::size_t count);

struct AudioSetup {
    int rate = 44100;
    // Where the sound goes; none in dictation.
    std::unique_ptr<AudioFile> file;
    // Feed pocketsphinx (rate must be its 16 kHz).
    bool recognize = false;
    // The level as the RMS of the last 50 ms mapped from dB (voice memos), else twice the peak.
    bool rmsLevel = true;
    // On the recording's thread: the words of an utterance that has just ended.
    std::function<void(const std::string& text)> onSegment;
    // On the recording's thread, at most once: writing the file failed; nothing more is written.
    std::function<void()> onWriteFailed;
    // On the sound server's thread, at most once: the input went away while recording.
    std::function<void(const std::string& reason)> onInputFailed;
    // Opens the input; the sound server's default source when empty.
    std::function<std::unique_ptr<pulse::Capture>(int rate, pulse::Capture::Samples,
                                                  pulse::Capture::Failure)>
        openInput;
};

class AudioRecording {
  public:
    // Loads the recogniser and opens the input; blocks, so call it from a worker. Throws
    // pulse::NoInput, pulse::Error, ToolError (no recogniser) or std::exception.
    static std::unique_ptr<AudioRecording> start(AudioSetup setup);
    ~AudioRecording();
    AudioRecording(const AudioRecording&) = delete;
    AudioRecording& operator=(const AudioRecording&) = delete;

    // 0 … 1, for the level meter; any thread.
    float level() const { return level_.load(); }

    // Ends the input, writes out what is queued, hands over the last words and completes the
    // file; blocks. False when the file is incomplete (a write or the completion failed).
    bool stop();

  private:
    AudioRecording() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<float> level_{0.0f};
};

}  // namespace quorvant::app
