#include "app/KeyablePanel.hpp"
#include "app/Present.hpp"

#include <xcb/xcb.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <cstring>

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

}  // namespace

bool placesWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

QScreen* screenUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

KeyablePanel::KeyablePanel(Options options, QWidget* parent)
    : QWidget(parent, panelFlags(options.takesFocus)), options_(std::move(options)) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (!options_.takesFocus) setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(options_.title);
    // The keyboard moving to any other window also counts as losing it. A panel shown again
    // right after it was hidden gets the keyboard back before Qt has let go of it, so Qt sends
    // the panel no activation then, and no deactivation when a click elsewhere takes it away;
    // the change of focus window still comes.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!options_.takesFocus || !isVisible() || !onDeactivated) return;
        for (QWindow* w = now; w; w = w->transientParent()) {
            if (w == windowHandle()) return;
        }
        onDeactivated();
    });
}

void KeyablePanel::present(QWidget* focus) {
    // The window manager reads these when the window first maps.
    if (options_.allWorkspaces && !workspacesSet_ && onX11()) {
        keepAboveOnAllWorkspaces(this);
        workspacesSet_ = true;
    }
    bringToFront(*this, options_.takesFocus);
    if (!options_.takesFocus) return;
    if (QWindow* window = windowHandle()) window->requestActivate();
    if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
}

void KeyablePanel::dismiss() {
    if (isVisible()) hide();
}

void KeyablePanel::place(const QRect& frame) {
    setFixedSize(frame.size());
    if (placesWindows()) move(frame.topLeft());
}

bool KeyablePanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible() && onDeactivated) onDeactivated();
    return QWidget::event(event);
}

}  // namespace quorvant::app
