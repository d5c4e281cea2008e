// The screen module: DPMS over xcb.
#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/screen/Screen.hpp"

using quorvant::screen::Outcome;

extern "C" int quorvant_screen_display_off() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return static_cast<int>(Outcome::noX11);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conn(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return static_cast<int>(Outcome::noX11);
    auto capable = xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr);
    bool ok = capable && capable->capable;
    std::free(capable);
    if (!ok) return static_cast<int>(Outcome::refused);
    // Forcing a level needs DPMS enabled; the server's own timeouts stay as they were.
    std::free(xcb_request_check(c, xcb_dpms_enable_checked(c)));
    auto error = xcb_request_check(c, xcb_dpms_force_level_checked(c, XCB_DPMS_DPMS_MODE_OFF));
    ok = error == nullptr;
    std::free(error);
    return static_cast<int>(ok ? Outcome::done : Outcome::refused);
}
