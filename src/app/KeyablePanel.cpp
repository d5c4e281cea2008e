#include "app/KeyablePanel.hpp"
#include "app/Present.hpp"

#include <xcb/xcb.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvant::app {

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asks the window manager to keep the panel above other windows and on every workspace, from
// its first mapping on.
void keepAboveOnAllWorkspaces(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return a;
    };
    const xcb_atom_t states[] = {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"),
                                 atom("_NET_WM_STATE_SKIP_TASKBAR")};
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 3,
                        states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    xcb_flush(c);
}

Qt::WindowFlags panelFlags(bool takesFocus) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!takesFocus) flags |= Qt::WindowDoesNotAcceptFocus;
    return flags;
}

std::optional<bool>& compositorOverride() {
    static std::optional<bool> runs;
    return runs;
}

// The screen number the display name asks for (":0.1" is screen 1).
int screenNumber() {
    const QByteArray name = qgetenv("DISPLAY");
    const int colon = name.lastIndexOf(':');
    const int dot = name.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0) return 0;
    bool ok = false;
    const int n = name.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

// Whether the X server's keyboard focus is on `window` itself. Qt may tell of a focus change
// late, after the window manager has already passed the keyboard on again.
bool holdsXFocus(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window.windowHandle()) return false;
    xcb_connection_t* c = x11->connection();
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool ours = focus && focus->focus == static_cast<xcb_window_t>(window.winId());
    free(focus);
    return ours;
}

// The windows that follow the compositor, and the timer that asks after it while there are any.
// A compositor announces itself only through the selection's owner, so its coming and going is
// read from that owner once a second: one round trip, far cheaper than a selection watch's
// event plumbing for something that changes a few times a session at most.
class CompositorWatch {
  public:
    static CompositorWatch& shared() {
        static auto* watch = new CompositorWatch;  // lives to the process's end
        return *watch;
    }
    void add(CompositedWindow* window) {
        windows_.push_back(window);
        if (!timer_) {
            timer_ = new QTimer(qApp);
            timer_->setInterval(1000);
            QObject::connect(timer_, &QTimer::timeout, timer_, [this] { check(); });
        }
        if (!timer_->isActive()) timer_->start();
    }
    void remove(CompositedWindow* window) {
        std::erase(windows_, window);
        if (windows_.empty() && timer_) timer_->stop();
    }
    void check() {
        const bool runs = compositorRuns();
        // A copy: a window may go while another one is made again.
        const std::vector<CompositedWindow*> now = windows_;
        for (CompositedWindow* w : now) {
            if (std::find(windows_.begin(), windows_.end(), w) != windows_.end())
                w->followCompositor(runs);
        }
    }

  private:
    std::vector<CompositedWindow*> windows_;
    QPointer<QTimer> timer_;
};

}  // namespace

CompositedWindow::CompositedWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
    // See-through corners only where a compositor blends them; elsewhere the window is opaque
    // and its content fills the square.
    setAttribute(Qt::WA_TranslucentBackground, compositorRuns());
    CompositorWatch::shared().add(this);
}

CompositedWindow::~CompositedWindow() {
    CompositorWatch::shared().remove(this);
}

void CompositedWindow::followCompositor(bool runs) {
    if (testAttribute(Qt::WA_TranslucentBackground) == runs) return;
    const bool shown = isVisible();
    if (shown) hide();
    setAttribute(Qt::WA_TranslucentBackground, runs);
    // Turning see-through on also turned the system background off; opaque needs it back.
    if (!runs) setAttribute(Qt::WA_NoSystemBackground, false);
    // The alpha channel is the native window's own, chosen when it is made.
    if (testAttribute(Qt::WA_WState_Created)) destroy();
    nativeWindowRemade(shown);
    if (shown) show();
    update();
    for (QWidget* child : findChildren<QWidget*>()) child->update();
}

bool compositorRuns() {
    if (compositorOverride()) return *compositorOverride();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
    if (!onX11()) return true;  // Wayland: the display server is the compositor
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    auto* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody owns it
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    return owned;
}

void overrideCompositor(std::optional<bool> runs) {
    compositorOverride() = runs;
}

bool roundedPanel(const QWidget* content) {
    return content->window()->testAttribute(Qt::WA_TranslucentBackground);
}

bool placesWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

QScreen* screenUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

KeyablePanel::KeyablePanel(Options options, QWidget* parent)
    : CompositedWindow(parent, panelFlags(options.takesFocus)), options_(std::move(options)) {
    if (!options_.takesFocus) setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(options_.title);
    // On X11 Qt's word on the focus window can't be trusted for a panel: a panel shown again
    // right after it was hidden gets the keyboard back before Qt has let go of it, so Qt tells
    // of no activation then; and Qt tells of a loss only after a pause, by which time the window
    // manager may have handed the keyboard back. The server's focus events are read instead.
    if (options_.takesFocus && onX11())
        QCoreApplication::instance()->installNativeEventFilter(this);
    // Elsewhere the keyboard moving to any other window counts as losing it.
    //
    // Only a panel that has had the keyboard can lose it. A hot key's grab hands the keyboard
    // back to the window that had it when the key is let go: with one of our own windows in
    // front, that window's focus comes in before the window manager has passed the keyboard to
    // the panel just shown, and would close the panel at once.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!options_.takesFocus || !isVisible() || onX11()) return;
        for (QWindow* w = now; w; w = w->transientParent()) {
            if (w == windowHandle()) {
                hadKeyboard_ = true;
                return;
            }
        }
        if (hadKeyboard_ && onDeactivated) onDeactivated();
    });
}

void KeyablePanel::present(QWidget* focus) {
    // The window manager reads these when the window first maps.
    if (options_.allWorkspaces && !workspacesSet_ && onX11()) {
        keepAboveOnAllWorkspaces(this);
        workspacesSet_ = true;
    }
    hadKeyboard_ = onX11() ? holdsXFocus(*this)
                           : windowHandle() && QGuiApplication::focusWindow() == windowHandle();
    bringToFront(*this, options_.takesFocus);
    if (!options_.takesFocus) return;
    if (QWindow* window = windowHandle()) window->requestActivate();
    if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
}

void KeyablePanel::nativeWindowRemade(bool shown) {
    // The new window is mapped afresh: the window manager reads the states again, and the
    // keyboard the old one had is no loss of this one's.
    hadKeyboard_ = false;
    workspacesSet_ = false;
    if (shown && options_.allWorkspaces && onX11()) {
        keepAboveOnAllWorkspaces(this);
        workspacesSet_ = true;
    }
    // A panel that had the keyboard gets it back once shown again.
    if (shown && options_.takesFocus) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) present();
        });
    }
}

void KeyablePanel::dismiss() {
    if (isVisible()) hide();
}

void KeyablePanel::place(const QRect& frame) {
    setFixedSize(frame.size());
    if (placesWindows()) move(frame.topLeft());
}

bool KeyablePanel::event(QEvent* event) {
    if (!onX11()) {
        if (event->type() == QEvent::WindowActivate) hadKeyboard_ = true;
        if (event->type() == QEvent::WindowDeactivate && isVisible() && hadKeyboard_ &&
            onDeactivated)
            onDeactivated();
    }
    return CompositedWindow::event(event);
}

bool KeyablePanel::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !isVisible() || !internalWinId()) return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = generic->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return false;
    // Focus-in and focus-out events share one layout.
    const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
    if (focus->event != static_cast<xcb_window_t>(internalWinId())) return false;
    // A pointer detail only says where the pointer is; an inferior one stays inside the panel.
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR)
        return false;
    if (type == XCB_FOCUS_IN) {
        hadKeyboard_ = true;
    } else if (focus->mode != XCB_NOTIFY_MODE_GRAB && focus->mode != XCB_NOTIFY_MODE_UNGRAB) {
        // A grab (a menu's, a hot key's) lends the keyboard and gives it back; anything else
        // took it. Decided once Qt has dealt with the event.
        QMetaObject::invokeMethod(
            this, [this] { lostKeyboard(); }, Qt::QueuedConnection);
    }
    return false;
}

void KeyablePanel::lostKeyboard() {
    if (!isVisible() || !hadKeyboard_ || !onDeactivated) return;
    // A dialog of the panel's own keeps it open. The panel itself holding the keyboard again
    // doesn't: a late activation request of Qt's may have given it back after the user moved on.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        xcb_connection_t* c = x11->connection();
        auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t now = reply ? reply->focus : xcb_window_t{XCB_NONE};
        free(reply);
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window == windowHandle() || !window->handle() || window->winId() != now) continue;
            for (QWindow* w = window->transientParent(); w; w = w->transientParent())
                if (w == windowHandle()) return;
        }
    }
    onDeactivated();
}

}  // namespace quorvant::app
