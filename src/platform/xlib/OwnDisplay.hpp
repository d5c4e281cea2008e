// A connection to the X server of our own, beside the toolkit's. Xlib's answer to a lost server
// is to end the process from whichever thread notices first: a listener's thread then runs the
// program's exit at the same moment as the GUI thread, which sees the loss on its own connection
// and ends the program too, and two exits at once free the same things twice or wait on each
// other for good. On a connection opened here the loss only marks it dead: every call on it
// returns at once, a listener blocked on it comes back, and the toolkit alone ends the program,
// on its own thread. Other connections keep the handler they had.
// Header-only: only layers that already build against Xlib include it.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorvant::xlib {

namespace detail {

struct Owned {
    std::mutex lock;
    std::vector<Display*> displays;  // under lock
    XIOErrorHandler before = nullptr;
    bool installed = false;
};

// Never destroyed: a listener's thread may still meet the lost server while the GUI thread's exit
// runs the destructors of statics.
inline Owned& owned() {
    static Owned& o = *new Owned;
    return o;
}

// Xlib's handler is the process's. Returning lets the connection's own exit handler decide.
inline int onLostServer(Display* display) {
    Owned& o = owned();
    XIOErrorHandler before = nullptr;
    {
        std::lock_guard guard(o.lock);
        if (std::find(o.displays.begin(), o.displays.end(), display) != o.displays.end()) return 0;
        before = o.before;
    }
    return before ? before(display) : 0;
}

inline void keepRunning(Display*, void*) {}

}  // namespace detail

// XOpenDisplay(nullptr), or null when there is no server to reach.
inline Display* openOwnDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    detail::Owned& o = detail::owned();
    {
        std::lock_guard guard(o.lock);
        o.displays.push_back(display);
        if (!o.installed) {
            o.before = XSetIOErrorHandler(detail::onLostServer);
            o.installed = true;
        }
    }
    XSetIOErrorExitHandler(display, detail::keepRunning, nullptr);
    return display;
}

inline void closeOwnDisplay(Display* display) {
    if (!display) return;
    // Still ours while it closes: a server that goes meanwhile must not end the process from this
    // thread. The close gives the address back, and a connection another thread opens at that
    // moment may get it and count itself in before the entry below leaves; so exactly one entry
    // leaves, and the new connection's stays.
    XCloseDisplay(display);
    detail::Owned& o = detail::owned();
    std::lock_guard guard(o.lock);
    if (const auto it = std::find(o.displays.begin(), o.displays.end(), display);
        it != o.displays.end())
        o.displays.erase(it);
}

}  // namespace quorvant::xlib
