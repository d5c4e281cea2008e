// The screen module: DPMS, the active window, the monitors and moving windows over xcb.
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
#include <mutex>
#include <string>
#include <vector>

#include "base/LayerModule.hpp"
#include "base/LayerRecord.hpp"
#include "platform/screen/Screen.hpp"
#include "platform/screen/ScreenAbi.h"

using quorvant::screen::Outcome;

// Answers the screen calls over xcb and offers them as a table of C functions. Turning the display
// off opens a connection of its own and closes it again, while the window calls share one kept
// connection under a lock. Finding the front window sends its requests in groups, gathers the
// replies into a FrontWindow and writes that out as a flat record. Moving a window sends messages
// to the root window, where the window manager picks them up. The entry functions at the end run
// this work inside layer::guard and translate between the C structs and the C++ ones.
static int turnDisplayOff() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return static_cast<int>(Outcome::noX11);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, and that too must be
    // disconnected, so it is owned before the error check and released on each return.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> conn(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return static_cast<int>(Outcome::noX11);
    // The reply is null when the request fails, for example when the server has no DPMS extension;
    // that ends as refused, not as noX11.
    auto capable = xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr);
    bool ok = capable && capable->capable;
    std::free(capable);
    if (!ok) return static_cast<int>(Outcome::refused);
    // Forcing a level needs DPMS enabled; the server's own timeouts stay as they were.
    std::free(xcb_request_check(c, xcb_dpms_enable_checked(c)));
    // Checking the request waits for the server's answer, so the display has been told before the
    // connection closes. A null result means no error was reported.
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

// The names this half asks the server about, interned together in one round trip.
enum Atom {
    // These values index both atomNames and Display::atoms, so their order is shared with the
    // table of names below.
    wmPid,
    activeWindow,
    clientListStacking,
    frameExtents,
    currentDesktop,
    workArea,
    wmState,
    maximizedVert,
    maximizedHorz,
    moveResizeWindow,
    atomCount
};
// The same order as Atom. A name left out would leave a null pointer at the end, which display()
// would hand to strlen.
constexpr const char* atomNames[atomCount] = {
    "_NET_WM_PID",           "_NET_ACTIVE_WINDOW",           "_NET_CLIENT_LIST_STACKING",
    "_NET_FRAME_EXTENTS",    "_NET_CURRENT_DESKTOP",         "_NET_WORKAREA",
    "_NET_WM_STATE",         "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_MOVERESIZE_WINDOW"};

// One connection for the life of the process: finding the front window and moving it are one
// exchange with the server, not a new connection and handshake each. Each request waits for its
// reply only after everything the answer doesn't depend on has been sent.
struct Display {
    xcb_connection_t* c = nullptr;
    const xcb_screen_t* screen = nullptr;
    // An entry is XCB_ATOM_NONE when interning failed; a property asked for with it comes back as
    // absent.
    xcb_atom_t atoms[atomCount] = {};
    bool randr = false;
    std::string name;  // the DISPLAY it was opened for
};

// Guards openDisplay and the use of its connection; it is held for a whole read or move, not just
// while the pointer is fetched.
std::mutex displayLock;
// Freed only when display() replaces it, so a Display pointer must not be kept after displayLock
// is released.
Display* openDisplay = nullptr;

// The connection for the current DISPLAY, opened (or opened again after an error) on demand;
// nullptr without X11. Callers hold displayLock.
Display* display() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    // A changed DISPLAY counts like a broken connection: the old one would still answer, but for
    // another display.
    if (openDisplay && (xcb_connection_has_error(openDisplay->c) || openDisplay->name != name)) {
        xcb_disconnect(openDisplay->c);
        delete openDisplay;
        openDisplay = nullptr;
    }
    if (openDisplay) return openDisplay;
    int screenNumber = 0;
    // With a null name xcb reads DISPLAY itself and reports the screen number in it: ":0.1" gives
    // 1.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the chosen screen: for ":0.1" it advances once, to the second root. If the server
    // has just one screen, rem reaches 0 and the connection is given up below.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto d = std::make_unique<Display>();
    d->c = c;
    // Points into the setup data the connection owns, so it is valid only until xcb_disconnect.
    d->screen = it.data;
    d->name = name;
    // Sends the extension query along with the atom requests, so that reading its answer further
    // down needs no separate wait.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_intern_atom_cookie_t cookies[atomCount];
    // The 0 lets the server create names it doesn't know yet, so the atoms hold even if the window
    // manager starts later.
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])),
                                     atomNames[i]);
    for (int i = 0; i < atomCount; ++i) {
        auto reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        d->atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    d->randr = ext && ext->present;
    // Stored only once the atoms and the RandR flag are filled in, so later callers find a
    // complete Display.
    openDisplay = d.release();
    return openDisplay;
}

// Owns a reply, which xcb allocates with malloc and leaves to the caller. It must not be copied,
// since both copies would free the same pointer.
template <typename T>
struct Freed {
    T* p = nullptr;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Only sends the request; the cookie has to be collected or discarded later. The length is counted
// in 32-bit units, so 1024 allows up to 4096 bytes of the value.
xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                      xcb_atom_t type) {
    return xcb_get_property(c, 0, w, property, type, 0, 1024);
}

// A property of 32-bit values; empty when absent.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    std::vector<std::uint32_t> out;
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(c, cookie, nullptr)};
    // A property of another type than the one asked for comes back without its value, so it ends
    // up empty like an absent one.
    if (reply && reply->format == 32) {
        auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply.p));
        // The length is in bytes: 16 bytes make 4 values.
        int n = xcb_get_property_value_length(reply.p) / 4;
        out.assign(values, values + n);
    }
    return out;
}

// Gives 0 for an absent property. The callers rely on this: window 0 means none, and a missing
// process id matches no process they look for.
std::uint32_t firstCardinal(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto v = cardinals(c, cookie);
    return v.empty() ? 0 : v[0];
}

// Gives `a` back unchanged when the two don't overlap, so a monitor outside the work area keeps
// its full frame. A monitor of 1920 by 1080 at 0, 0 with a work area of 1920 by 1048 at 0, 32
// gives 0, 32, 1920, 1048.
Box intersect(const Box& a, const Box& b) {
    double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    double x1 = std::min(a.x + a.width, b.x + b.width),
           y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return a;
    return {x0, y0, x1 - x0, y1 - y0};
}

// The monitors' requests, sent before their answers are needed.
struct MonitorQuery {
    xcb_randr_get_monitors_cookie_t monitors{};
    xcb_get_property_cookie_t desktop{}, area{};
    bool randr = false;
};

// Sends without waiting. Each query must later be passed to monitors(), or its replies would pile
// up in the long-lived connection.
MonitorQuery askMonitors(const Display& d) {
    MonitorQuery q;
    const xcb_window_t root = d.screen->root;
    q.randr = d.randr;
    // The 1 asks for active monitors only.
    if (q.randr) q.monitors = xcb_randr_get_monitors(d.c, root, 1);
    q.desktop = askProperty(d.c, root, d.atoms[currentDesktop], XCB_ATOM_CARDINAL);
    q.area = askProperty(d.c, root, d.atoms[workArea], XCB_ATOM_CARDINAL);
    return q;
}

std::vector<Monitor> monitors(const Display& d, const MonitorQuery& q) {
    std::vector<Monitor> out;
    if (q.randr) {
        Freed<xcb_randr_get_monitors_reply_t> reply{
            xcb_randr_get_monitors_reply(d.c, q.monitors, nullptr)};
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.p); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                Monitor m;
                m.frame = {double(it.data->x), double(it.data->y), double(it.data->width),
                           double(it.data->height)};
                // The primary goes to the front, as FrontWindow promises; the others keep the
                // server's order.
                if (it.data->primary)
                    out.insert(out.begin(), m);
                else
                    out.push_back(m);
            }
        }
    }
    // Without RandR, or with no monitor reported, the whole X screen stands in as one monitor. Its
    // visible box is filled in below like the others.
    if (out.empty())
        out.push_back(
            {{0, 0, double(d.screen->width_in_pixels), double(d.screen->height_in_pixels)}, {}});
    // The work area of the current desktop leaves out the panels.
    auto desktop = cardinals(d.c, q.desktop);
    auto area = cardinals(d.c, q.area);
    // The work areas are listed by desktop, four values each. Desktop 1 uses values 4 to 7 and so
    // needs at least 8; with a shorter list the visible box stays the whole frame.
    std::size_t n = desktop.empty() ? 0 : desktop[0];
    for (auto& m : out) {
        m.visible = m.frame;
        if (area.size() >= 4 * (n + 1))
            m.visible = intersect(m.frame, {double(area[4 * n]), double(area[4 * n + 1]),
                                            double(area[4 * n + 2]), double(area[4 * n + 3])});
    }
    return out;
}

// The topmost window of `pid` in the window manager's stacking order, or 0.
xcb_window_t topmostOf(const Display& d, std::uint32_t pid) {
    const xcb_window_t root = d.screen->root;
    auto stacking =
        cardinals(d.c, askProperty(d.c, root, d.atoms[clientListStacking], XCB_ATOM_WINDOW));
    std::vector<xcb_get_property_cookie_t> pids;
    pids.reserve(stacking.size());
    // All the process ids are asked for before the first is read, so many windows cost about one
    // round trip instead of one each.
    for (auto w : stacking) pids.push_back(askProperty(d.c, w, d.atoms[wmPid], XCB_ATOM_CARDINAL));
    xcb_window_t found = 0;
    // The stacking list runs from bottom to top, so the search starts at its end and the first
    // match is the topmost.
    for (std::size_t i = pids.size(); i-- > 0;) {
        if (found) {
            // The remaining replies are already on their way; xcb is told to drop them, or they
            // would stay queued in the kept connection.
            xcb_discard_reply(d.c, pids[i].sequence);
        } else if (firstCardinal(d.c, pids[i]) == pid) {
            found = stacking[i];
        }
    }
    return found;
}

// Window managers listen for these requests on the root window through the two substructure masks,
// while the event itself names the window to act on. The event is only queued here; the round trip
// that ends placeWindow pushes it out.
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

static void readFrontWindow(int otherProcess, FrontWindow* out) {
    std::lock_guard lock(displayLock);
    Display* d = display();
    if (!d) return;
    xcb_connection_t* c = d->c;
    const xcb_window_t root = d->screen->root;
    // There is a display from here on, so each early return below reports refused until the frame
    // is known.
    out->outcome = Outcome::refused;

    const MonitorQuery monitorQuery = askMonitors(*d);
    xcb_window_t w =
        firstCardinal(c, askProperty(c, root, d->atoms[activeWindow], XCB_ATOM_WINDOW));
    // A window that doesn't state its process gives 0, which is never this process's id, so it
    // counts as another program's.
    if (w && firstCardinal(c, askProperty(c, w, d->atoms[wmPid], XCB_ATOM_CARDINAL)) ==
                 static_cast<std::uint32_t>(::getpid()))
        w = 0;
    // Otherwise the topmost window of the last other program.
    if (!w && otherProcess > 0) w = topmostOf(*d, static_cast<std::uint32_t>(otherProcess));
    // Collected before the check for a window, so that the replies are taken off the connection
    // even when there is none.
    auto windowMonitors = monitors(*d, monitorQuery);
    if (!w) return;
    auto geometryCookie = xcb_get_geometry(c, w);
    // The geometry's own position is relative to the parent, which is often the window manager's
    // frame, so the client's corner is translated to root coordinates instead.
    auto atCookie = xcb_translate_coordinates(c, w, root, 0, 0);
    auto extentsCookie = askProperty(c, w, d->atoms[frameExtents], XCB_ATOM_CARDINAL);
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, geometryCookie, nullptr)};
    Freed<xcb_translate_coordinates_reply_t> at{
        xcb_translate_coordinates_reply(c, atCookie, nullptr)};
    auto extents = cardinals(c, extentsCookie);
    // The window may have closed since it was found; the replies are then null and the outcome
    // stays refused.
    if (!geometry || !at) return;
    // Without this property the decorations stay 0 and the frame is just the client area.
    if (extents.size() >= 4) {
        out->left = extents[0];
        out->right = extents[1];
        out->top = extents[2];
        out->bottom = extents[3];
    }
    out->window = w;
    // Grows the client area by its decorations. A client of 800 by 600 at 105, 130 with extents 5,
    // 5, 30, 5 gives a frame of 810 by 635 at 100, 100.
    out->frame = {at->dst_x - out->left, at->dst_y - out->top,
                  geometry->width + out->left + out->right,
                  geometry->height + out->top + out->bottom};
    out->monitors = std::move(windowMonitors);
    out->outcome = Outcome::done;
}

static void placeWindow(const FrontWindow* window, const Box* frame) {
    std::lock_guard lock(displayLock);
    Display* d = display();
    if (!d) return;
    xcb_connection_t* c = d->c;
    const xcb_window_t root = d->screen->root;
    // A maximized window keeps its place: leave that state first (remove = 0, source = pager).
    sendToRoot(c, root, window->window, d->atoms[wmState],
               {0, d->atoms[maximizedVert], d->atoms[maximizedHorz], 2, 0});
    // North-west gravity places the outer frame at x, y; the size is the client's.
    const double width = std::max(1.0, frame->width - window->left - window->right);
    const double height = std::max(1.0, frame->height - window->top - window->bottom);
    // The low byte is the gravity (1, north-west), bits 8 to 11 say that x, y, width and height
    // are all given, and bits 12 up name the source (2, a pager). Together they make 0x2F01.
    const std::uint32_t flags = 1u | (0xFu << 8) | (2u << 12);
    // Rounds to whole pixels within X's 16-bit coordinates. The step through a signed integer
    // keeps negative positions intact: -10.4 becomes -10 and is sent as 0xFFFFFFF6.
    auto clamp = [](double v) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(std::clamp(std::round(v), -32768.0, 32767.0)));
    };
    sendToRoot(c, root, window->window, d->atoms[moveResizeWindow],
               {flags, clamp(frame->x), clamp(frame->y), clamp(width), clamp(height)});
    // A round trip, so the requests have reached the server before the process may end.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

namespace {

using namespace quorvant;

// The order must match readBox in Screen.cpp, since the record is read back by position.
void writeBox(layer::RecordWriter& w, const screen::Box& b) {
    for (double v : {b.x, b.y, b.width, b.height}) w.number(v);
}

int displayOffEntry(int* outcome, QuorvantBuffer* message) {
    *outcome = static_cast<int>(Outcome::noX11);
    return layer::guard(message, "The display couldn\u2019t be turned off.", [&] {
        *outcome = turnDisplayOff();
        // A refusal or a missing display is still a successful call; it travels in `outcome`, and
        // other statuses are left to failures caught by the guard.
        return QUORVANT_STATUS_OK;
    });
}

int frontWindowEntry(int otherProcess, QuorvantBuffer* window, QuorvantBuffer* message) {
    return layer::guard(message, "The front window couldn\u2019t be found.", [&] {
        FrontWindow front;
        readFrontWindow(otherProcess, &front);
        layer::RecordWriter w;
        // Order and number widths from here on mirror frontWindow in Screen.cpp. Without a window
        // the record is still complete, with zeros and no monitors.
        w.number(static_cast<std::uint32_t>(front.outcome));
        w.number(front.window);
        writeBox(w, front.frame);
        for (double v : {front.left, front.right, front.top, front.bottom}) w.number(v);
        // Written ahead of the monitors, because the reader needs the count to know how many pairs
        // of boxes follow.
        w.number(static_cast<std::uint64_t>(front.monitors.size()));
        for (const screen::Monitor& m : front.monitors) {
            writeBox(w, m.frame);
            writeBox(w, m.visible);
        }
        layer::put(window, w.bytes());
        return QUORVANT_STATUS_OK;
    });
}

int moveWindowEntry(const QuorvantScreenWindow* window, const QuorvantScreenBox* frame,
                    QuorvantBuffer* message) {
    return layer::guard(message, "The window couldn\u2019t be moved.", [&] {
        // placeWindow uses only the id and the decorations, so the other fields keep their
        // defaults.
        FrontWindow front;
        front.window = window->window;
        front.left = window->left;
        front.right = window->right;
        front.top = window->top;
        front.bottom = window->bottom;
        const Box box{frame->x, frame->y, frame->width, frame->height};
        placeWindow(&front, &box);
        return QUORVANT_STATUS_OK;
    });
}

// The entries are matched to QuorvantScreenTable by position. The table is static, so pointers to
// it hold for as long as the module is loaded.
const QuorvantScreenTable kTable = {
    {QUORVANT_SCREEN_ABI, sizeof(QuorvantScreenTable), layer::freeBuffer},
    displayOffEntry,
    frontWindowEntry,
    moveWindowEntry,
};

}  // namespace

// The header is the table's first member, so its address is also that of the whole table, and a
// caller can reach the functions from it.
QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
