/*
 * Follows the root window's active-window property over Qt's own X connection, resolves the window
 * to its process id and records it unless it is this process. start() fills in the filter, widens
 * the root's event mask, installs the filter and then reads once, so a window that is already
 * active counts without waiting for a change. The recorded id and the observer are shared by the
 * whole file without a lock, so recording, asking and setting the observer belong on one thread.
 */
#include "platform/windows/ActiveWindow.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace quorvant::windows {

namespace {

std::optional<int> lastOther;
std::function<void(int)> otherAppObserver;

// Interns the name, creating the atom if the server lacks it; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The first 32-bit value of a property of `type`, or nothing.
std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type) {
    // Offset 0 and length 1 count 32-bit units, so at most four bytes come back.
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<uint32_t> value;
    // An absent property or one of another type still gets a reply, so type, format and length are
    // checked before the copy.
    if (reply && reply->type == type && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4) {
        uint32_t v = 0;
        std::memcpy(&v, xcb_get_property_value(reply), sizeof v);
        value = v;
    }
    std::free(reply);
    return value;
}

}  // namespace

std::optional<int> lastOtherApp() {
    return lastOther;
}

void noteActive(int pid) {
    // Skipping our own pid keeps the earlier program on record while our window is in front: after
    // 500 and then ourselves, lastOther is still 500.
    if (pid <= 0 || pid == ::getpid()) return;
    lastOther = pid;
    if (otherAppObserver) otherAppObserver(pid);
}

void onOtherApp(std::function<void(int pid)> observer) {
    // Replaces the previous observer; an empty function turns the calls off. An id recorded
    // earlier is not replayed.
    otherAppObserver = std::move(observer);
}

struct ActiveWindowWatch::Filter : QAbstractNativeEventFilter {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;

    void read() {
        const auto window = cardinal(c, root, active, XCB_ATOM_WINDOW);
        // With no active window the last recorded program stays.
        if (!window || *window == XCB_WINDOW_NONE) return;
        // A window that carries no process id leaves the record unchanged as well.
        if (const auto owner = cardinal(c, *window, pid, XCB_ATOM_CARDINAL))
            noteActive(static_cast<int>(*owner));
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client; clearing it lets those match too.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->window == root && notify->atom == active) read();
        return false;  // Qt keeps its own use of the event
    }
};

std::unique_ptr<ActiveWindowWatch> ActiveWindowWatch::start() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return nullptr;
    std::unique_ptr<ActiveWindowWatch> watch(new ActiveWindowWatch);
    watch->filter_ = std::make_unique<Filter>();
    Filter& f = *watch->filter_;
    f.c = c;
    f.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    f.active = atom(c, "_NET_ACTIVE_WINDOW");
    f.pid = atom(c, "_NET_WM_PID");
    // Property changes on the root are added to what Qt already listens for there.
    auto cookie = xcb_get_window_attributes(c, f.root);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, cookie, nullptr);
    // Setting an event mask replaces this client's earlier one on that window, so Qt's bits are
    // read back and kept; without them Qt would stop receiving its root events.
    const uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, f.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Qt keeps only a pointer; filter_ owns the object, so the destructor takes it out before the
    // member is freed.
    qGuiApp->installNativeEventFilter(&f);
    f.read();
    return watch;
}

ActiveWindowWatch::~ActiveWindowWatch() {
    // qGuiApp is null once the application object is gone, and then there is nothing to remove it
    // from.
    if (filter_ && qGuiApp) qGuiApp->removeNativeEventFilter(filter_.get());
}

}  // namespace quorvant::windows
