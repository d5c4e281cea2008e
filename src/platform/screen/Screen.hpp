// The X11 display without a toolkit (xcb): turning the screen off through DPMS. The library loads
// only when asked; outside X11 each call says so.
#pragma once

#include <string>

namespace quorvant::screen {

enum class Outcome { done, noX11, refused };

// Forces the display into DPMS "off" until the next input.
Outcome displayOff();

}  // namespace quorvant::screen
