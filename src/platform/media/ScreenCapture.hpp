// The recording module's screen capture: FFmpeg's x11grab and PulseAudio sources through
// libavdevice, encoded to H.264 and AAC in a QuickTime movie. The program reaches it only through
// the module's table (RecordingAbi.h); screenrec::Recording is its light half.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/ScreenRecording.hpp"

namespace quorvant::screenrec {

class Capture {
  public:
    // As Recording::start: returns once capture has begun; throws Error, leaving no file.
    static std::unique_ptr<Capture> start(const Options& options);
    // Stops a capture still running; the movie so far is kept.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Called at most once, on the capture thread, when the capture fails while it runs; a
    // failure before the handler was set is told at once.
    void onFailure(std::function<void(const std::string& reason)> handler);
    // Ends capture and completes the movie. Throws Error when the file couldn't be finished.
    void stop();
    const std::filesystem::path& file() const;
    std::int64_t framesKept() const;
    std::int64_t framesDropped() const;

  private:
    Capture() = default;
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::screenrec
