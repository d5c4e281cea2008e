// The facts behind the permission probes on Linux, where nothing is asked of the user: what the
// session is, what its X server offers, which capture devices there are, whether a speech model
// is installed. Each answer is cheap enough to read once a second on the GUI thread; the X
// server is asked over one connection kept for the process, and what cannot change is asked once.
#pragma once

#include <filesystem>
#include <memory>

namespace quorvant::permissions {

enum class Session { x11, wayland, none };

// From the environment: Wayland when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says so, else
// X11 when DISPLAY is set.
Session session();

struct XServer {
    bool reachable = false;
    bool windowManager = false;  // an EWMH window manager (_NET_SUPPORTING_WM_CHECK)
    bool xtest = false;          // synthetic input
    bool record = false;         // watching other clients' input
};

// The X server of DISPLAY. Extensions are asked once; the window manager, whose absence may
// end when one starts, is asked again while it is missing.
class XProbe {
  public:
    XProbe();
    ~XProbe();
    XServer query();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

enum class Device { none, usable, refused };

// A video capture device (video0, video1 … as the kernel lists them in `classFolder`) in
// `dev`: usable when the user may open one for reading and writing, refused when they exist but
// none may be opened, none when there are none.
Device videoDevice(const std::filesystem::path& dev = "/dev",
                   const std::filesystem::path& classFolder = "/sys/class/video4linux");

// Whether the sound system lists a capture stream (ALSA's "/proc/asound/pcm").
bool captureSource(const std::filesystem::path& pcmList = "/proc/asound/pcm");

// Whether the English speech model package (pocketsphinx-en-us) is installed.
bool speechModel(const std::filesystem::path& root = "/");

}  // namespace quorvant::permissions
