// The X11 display without a toolkit (xcb): turning the screen off through DPMS, and the active
// window, the monitors and moving a window through the window manager (EWMH, RandR). The library
// loads only when asked; outside X11 each call says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::screen {

enum class Outcome { done, noX11, refused };

// Forces the display into DPMS "off" until the next input.
Outcome displayOff();

// Rectangles in X11 root coordinates (origin top-left, y downwards).
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Monitor {
    Box frame;
    Box visible;  // the frame within the window manager's work area
};

struct FrontWindow {
    Outcome outcome = Outcome::noX11;  // refused: there is no window to act on
    std::uint32_t window = 0;
    Box frame;                                        // the window with its decorations
    double left = 0, right = 0, top = 0, bottom = 0;  // the decorations' widths
    std::vector<Monitor> monitors;                    // the primary first
};

// The active window, unless it belongs to this process; then the topmost window of
// `otherProcess`, when given.
FrontWindow frontWindow(std::optional<int> otherProcess);

// Asks the window manager to place the window's outer frame at `frame` (leaving a maximized
// state first). Failures are the window manager's to ignore.
void moveWindow(const FrontWindow& window, const Box& frame);

}  // namespace quorvant::screen
