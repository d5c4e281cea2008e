// Screen recording on X11: one monitor's area of the display, with the pointer drawn, and the
// default microphone and the computer's sound when asked, written as a QuickTime movie (H.264
// video, AAC audio). Capture and encoding run on a thread of the recording module, which loads
// with its FFmpeg libraries at the first start; start and stop block their caller, so the desktop
// program calls them from a worker, never from the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvant::screenrec {

// A failure worded for a person, without a final period ("No display", "Can’t open the
// microphone"); the recorder puts it into its own sentence.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A rectangle of the X screen in pixels: the monitor to record.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Options {
    std::string display;  // the X display, ":0"; empty: $DISPLAY
    Area area;            // the monitor under the pointer, found by the caller
    std::filesystem::path
        file;             // a new file, created exclusively; an existing file is never touched
    bool withMic = true;  // the default source
    bool withSystemAudio = true;  // the default sink's monitor
    int maxFramesPerSecond = 60;
};

// Why screen recording can't work in this session at all ("Screen recording needs an X11
// session." under Wayland or without a display); none when it can.
std::optional<std::string> unavailableReason();

class Recording {
  public:
    // Opens the display and the sound sources, creates the file and returns once capture has
    // really begun. Throws Error; a failed start leaves no file behind.
    static std::unique_ptr<Recording> start(const Options& options);
    // Stops a recording still running.
    virtual ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Called at most once, on the capture thread, when the recording fails while it runs (the disk
    // is full, the display went away). Capture has stopped by then; the file stays as written.
    // Set it right after start().
    void onFailure(std::function<void(const std::string& reason)> handler);

    // Ends capture and completes the movie. Throws Error when the file couldn't be finished.
    void stop();

    const std::filesystem::path& file() const;

    // Pictures taken from the display and passed on to the encoder so far, and pictures lost
    // because the encoder was behind.
    std::int64_t framesKept() const;
    std::int64_t framesDropped() const;

  protected:
    Recording() = default;
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::screenrec
