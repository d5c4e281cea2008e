/*
 * Answers each question by looking directly at the environment, the X server, the kernel's lists
 * or the installed files. The free functions keep nothing between calls, while XProbe makes one
 * connection in its first query() and reuses it with the facts learned then. X requests here wait
 * for their replies, and one that fails reads as absent. Nothing locks the kept state, so calls on
 * one XProbe must not overlap.
 */
#include "platform/permissions/Capabilities.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace quorvant::permissions {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset.
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool hasExtension(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_query_extension(c, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, cookie, nullptr);
    const bool present = reply && reply->present;
    // xcb hands over the reply for the caller to free; it is null when the request failed, which
    // free accepts.
    std::free(reply);
    return present;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 1 asks only for an existing atom, so an unknown name yields XCB_ATOM_NONE instead of
    // being created.
    auto cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The window named by `property` on `window`, or none.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    // A missing property still gets a reply, with another type and no value, so all of this must
    // hold before four bytes are copied.
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&found, xcb_get_property_value(reply), sizeof found);
    }
    std::free(reply);
    return found;
}

}  // namespace

Session session() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // Wayland goes first because a Wayland session running Xwayland usually sets DISPLAY too.
    if (set("WAYLAND_DISPLAY") || (type && std::string_view(type) == "wayland"))
        return Session::wayland;
    return set("DISPLAY") ? Session::x11 : Session::none;
}

struct XProbe::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t check = XCB_ATOM_NONE;
    XServer known;
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

// Defaulted here, where Connection is complete, as unique_ptr needs that to delete it.
XProbe::XProbe() = default;
XProbe::~XProbe() = default;

XServer XProbe::query() {
    if (!connection_) {
        // Stored before anything can fail, so a failed first attempt is remembered and later calls
        // return all false without connecting again.
        connection_ = std::make_unique<Connection>();
        if (!set("DISPLAY")) return {};
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            // xcb_connect returns an object even on failure, and it must still be released.
            xcb_disconnect(c);
            return {};
        }
        connection_->c = c;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // For DISPLAY ":0.1" the number is 1, so one step reaches the second screen's root.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) connection_->root = it.data->root;
        connection_->known.reachable = true;
        connection_->known.xtest = hasExtension(c, "XTEST");
        connection_->known.record = hasExtension(c, "RECORD");
        connection_->check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    }
    Connection& x = *connection_;
    if (!x.c || xcb_connection_has_error(x.c)) return {};
    if (!x.known.windowManager && x.check != XCB_ATOM_NONE && x.root != XCB_WINDOW_NONE) {
        // The root names a child window that names itself: a running EWMH window manager.
        const xcb_window_t child = windowProperty(x.c, x.root, x.check);
        // A property left by a dead manager names a window that is gone, so the second read finds
        // none.
        x.known.windowManager =
            child != XCB_WINDOW_NONE && windowProperty(x.c, child, x.check) == child;
    }
    return x.known;
}

Device videoDevice(const fs::path& dev, const fs::path& classFolder) {
    Device found = Device::none;
    std::error_code ec;
    // The kernel's list of video devices is short; /dev itself holds hundreds of entries.
    for (fs::directory_iterator it(classFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("video", 0) != 0) continue;
        // Asked without opening it, which on some cameras already lights the LED.
        if (::access((dev / name).c_str(), R_OK | W_OK) == 0) return Device::usable;
        found = Device::refused;
    }
    return found;
}

bool captureSource(const fs::path& pcmList) {
    std::ifstream in(pcmList);
    for (std::string line; std::getline(in, line);) {
        if (line.find("capture") != std::string::npos) return true;
    }
    return false;
}

bool speechModel(const fs::path& root) {
    std::error_code ec;
    // Either the package's file list or the model folder is enough, and an error counts as absent.
    // The paths have no leading slash, which would make `/` discard `root`.
    return fs::exists(root / "var/lib/dpkg/info/pocketsphinx-en-us.list", ec) ||
           fs::is_directory(root / "usr/share/pocketsphinx/model/en-us", ec);
}

}  // namespace quorvant::permissions
