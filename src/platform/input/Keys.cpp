#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <deque>
#include <mutex>

#include "platform/input/Input.hpp"
#include "platform/xlib/OwnDisplay.hpp"

namespace quorvant::input {

namespace {

using Clock = std::chrono::steady_clock;

struct Posted {
    std::uint8_t keycode;
    bool press;
    Clock::time_point at;
};

std::mutex lock;
std::deque<Posted> posted;  // under lock

// The posting connection, opened on first use and kept.
Display* display() {
    static Display* d = [] {
        Display* opened = xlib::openOwnDisplay();
        int event = 0, error = 0, major = 0, minor = 0;
        if (opened && !XTestQueryExtension(opened, &event, &error, &major, &minor)) {
            xlib::closeOwnDisplay(opened);
            opened = nullptr;
        }
        return opened;
    }();
    return d;
}

void send(Display* d, std::uint8_t keycode, bool press, bool tagged) {
    if (tagged) posted.push_back({keycode, press, Clock::now()});
    XTestFakeKeyEvent(d, keycode, press ? True : False, CurrentTime);
}

}  // namespace

bool canPost() {
    std::lock_guard guard(lock);
    return display() != nullptr;
}

void post(std::uint32_t keysym, bool control, bool tagged) {
    std::lock_guard guard(lock);
    Display* d = display();
    if (!d) return;
    const KeyCode key = XKeysymToKeycode(d, keysym);
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    if (!key || (control && !ctrl)) return;
    if (control) send(d, ctrl, true, tagged);
    send(d, key, true, tagged);
    send(d, key, false, tagged);
    if (control) send(d, ctrl, false, tagged);
    // Processed before this returns: keys typed next by anyone come after these.
    XSync(d, False);
}

bool takePosted(std::uint8_t keycode, bool press) {
    std::lock_guard guard(lock);
    // One that never came back (a server that dropped it) must not swallow the user's keys.
    const auto now = Clock::now();
    while (!posted.empty() && now - posted.front().at > std::chrono::seconds(2)) posted.pop_front();
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (it->keycode == keycode && it->press == press) {
            posted.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace quorvant::input
