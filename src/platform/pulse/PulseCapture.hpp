// The default sound input as mono 32-bit float samples at a rate the caller asks for, through the
// sound server (PulseAudio, or PipeWire speaking its protocol). Samples arrive on the server
// connection's own thread, each block a copy the callback may keep.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvant::pulse {

// A failure worded for a person, without a final period.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// There is no sound input at all: no server answers, or it has no source.
class NoInput : public Error {
  public:
    using Error::Error;
};

class Capture {
  public:
    using Samples = std::function<void(std::vector<float> block)>;
    using Failure = std::function<void(const std::string& reason)>;

    // Connects, opens the default source as mono float at `rate` Hz and returns once it records.
    // `onSamples` runs on the connection's thread for every block; `onFailure` at most once there
    // when the input goes away while it records. Throws NoInput or Error.
    static std::unique_ptr<Capture> start(int rate, Samples onSamples, Failure onFailure = {});

    // Stops recording; no callback runs once it has returned.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

  private:
    Capture();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::pulse
