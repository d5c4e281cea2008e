// The screen module: DPMS over xcb.
#include <unistd.h>
#include <xcb/dpms.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// --- windows ---------------------------------------------------------------------------------

namespace {

using quorvant::screen::Box;
using quorvant::screen::FrontWindow;
using quorvant::screen::Monitor;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// A property of 32-bit values; empty when absent.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type) {
    std::vector<std::uint32_t> out;
    auto reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        int n = xcb_get_property_value_length(reply) / 4;
        out.assign(values, values + n);
    }
    std::free(reply);
    return out;
}

Box intersect(const Box& a, const Box& b) {
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.width, b.x + b.width),
           y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return a;
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<Monitor> monitors(xcb_connection_t* c, xcb_window_t root, const xcb_screen_t* screen) {
    std::vector<Monitor> out;
    auto reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            Monitor m;
            m.frame = {double(it.data->x), double(it.data->y), double(it.data->width),
                       double(it.data->height)};
            if (it.data->primary)
                out.insert(out.begin(), m);
            else
                out.push_back(m);
        }
        std::free(reply);
    }
    if (out.empty())
        out.push_back(
            {{0, 0, double(screen->width_in_pixels), double(screen->height_in_pixels)}, {}});
    // The work area of the current desktop leaves out the panels.
    auto desktop = cardinals(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    auto area = cardinals(c, root, atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    std::size_t d = desktop.empty() ? 0 : desktop[0];
    for (auto& m : out) {
        m.visible = m.frame;
        if (area.size() >= 4 * (d + 1))
            m.visible = intersect(m.frame, {double(area[4 * d]), double(area[4 * d + 1]),
                                            double(area[4 * d + 2]), double(area[4 * d + 3])});
    }
    return out;
}

std::uint32_t pidOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    auto v = cardinals(c, w, pidAtom, XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : v[0];
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type,
                const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = type;
    for (int i = 0; i < 5; ++i) e.data.data32[i] = data[i];
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
}

}  // namespace

extern "C" void quorvant_screen_front_window(int otherProcess, FrontWindow* out) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conn(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    const xcb_screen_t* screen = it.data;
    const xcb_window_t root = screen->root;
    out->outcome = Outcome::refused;

    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    auto active = cardinals(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    xcb_window_t w = active.empty() ? 0 : active[0];
    if (w && pidOf(c, w, pidAtom) == static_cast<std::uint32_t>(::getpid())) w = 0;
    if (!w && otherProcess > 0) {
        // The topmost window of the last other program.
        auto stacking = cardinals(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        for (auto s = stacking.rbegin(); s != stacking.rend() && !w; ++s)
            if (pidOf(c, *s, pidAtom) == static_cast<std::uint32_t>(otherProcess)) w = *s;
    }
    if (!w) return;
    auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry) return;
    auto at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (!at) {
        std::free(geometry);
        return;
    }
    auto extents = cardinals(c, w, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() >= 4) {
        out->left = extents[0];
        out->right = extents[1];
        out->top = extents[2];
        out->bottom = extents[3];
    }
    out->window = w;
    out->frame = {at->dst_x - out->left, at->dst_y - out->top,
                  geometry->width + out->left + out->right,
                  geometry->height + out->top + out->bottom};
    std::free(geometry);
    std::free(at);
    out->monitors = monitors(c, root, screen);
    out->outcome = Outcome::done;
}

extern "C" void quorvant_screen_move_window(const FrontWindow* window, const Box* frame) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conn(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A maximized window keeps its place: leave that state first (remove = 0, source = pager).
    sendToRoot(c, root, window->window, atom(c, "_NET_WM_STATE"),
               {0, atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                2, 0});
    // North-west gravity places the outer frame at x, y; the size is the client's.
    const double width = std::max(1.0, frame->width - window->left - window->right);
    const double height = std::max(1.0, frame->height - window->top - window->bottom);
    const std::uint32_t flags = 1u | (0xFu << 8) | (2u << 12);
    auto clamp = [](double v) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(std::clamp(std::round(v), -32768.0, 32767.0)));
    };
    sendToRoot(c, root, window->window, atom(c, "_NET_MOVERESIZE_WINDOW"),
               {flags, clamp(frame->x), clamp(frame->y), clamp(width), clamp(height)});
    xcb_flush(c);
    // A round trip, so the requests have reached the server before the connection closes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
