#include "app/Present.hpp"

#include <QWidget>

namespace quorvant::app {

void bringToFront(QWidget& window, bool activate) {
    // A minimised window that is only shown and raised stays iconic under X11 window managers.
    Qt::WindowStates state = window.windowState() & ~Qt::WindowMinimized;
    if (activate) state |= Qt::WindowActive;
    window.setWindowState(state);
    window.show();
    window.raise();
    if (activate) window.activateWindow();
}

}  // namespace quorvant::app
