// One QApplication per test process, on the offscreen platform unless another is asked for,
// with the shipped fonts registered.
#pragma once

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvant::testing {

QApplication& ensureApp();

// Sets an environment variable for the rest of the test and restores it afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The mean lightness (0 to 255) of the pixels of `image`; -1 when it has none.
int meanLightness(const QImage& image);
// The mean lightness of the vertical scroll bar that shows under `root`; -1, and a failure of the
// test, when none shows.
int scrollBarLightness(const QWidget& root);

// Starts `argv` (found on PATH) with its input and output on /dev/null, so a test that dies cannot
// leave it holding the test's pipes; its process id, or -1 when it didn't start.
int spawnQuietly(char* const argv[]);

// A private D-Bus session bus (dbus-daemon) listening in `folder`, stopped at the end.
class SessionBus {
  public:
    explicit SessionBus(const std::filesystem::path& folder);
    ~SessionBus();
    bool running() const;
    const std::string& address() const { return address_; }

  private:
    std::filesystem::path socket_;
    std::string address_;
    int pid_ = -1;
};

// A sound server of the test's own (PulseAudio), listening in `folder`, with a silent output and a
// 440 Hz sine wave as the default microphone; reached through PULSE_SERVER, by the test and the
// programs it starts, until it is stopped at the end.
class PrivatePulse {
  public:
    explicit PrivatePulse(const std::filesystem::path& folder);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;
    bool ready() const { return ready_; }

  private:
    std::filesystem::path socket_;
    ScopedEnv server_;
    int pid_ = -1;
    bool ready_ = false;
};

}  // namespace quorvant::testing
