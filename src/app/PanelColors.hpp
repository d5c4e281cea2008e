// The colours of the panel that shows the tray icon, as far as the desktop tells them.
#pragma once

#include <QColor>
#include <optional>

namespace quorvant::app {

// The panel's text colour as the X11 tray manager advertises it (_NET_SYSTEM_TRAY_COLORS, the
// first of its four colours); nothing when the program is not on X11, no tray manager runs or
// it does not say.
std::optional<QColor> panelTextColor();

// The colour the tray itself shows: the average of the tray manager's window as the screen
// draws it; nothing when the program is not on X11, no tray manager runs or its window is not
// on the screen.
std::optional<QColor> panelBackgroundColor();

}  // namespace quorvant::app
