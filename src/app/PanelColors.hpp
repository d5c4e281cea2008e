// The colours of the panel that shows the tray icon, as far as the desktop tells them.
#pragma once

#include <QColor>
#include <optional>

namespace quorvant::app {

// The panel's text colour as the X11 tray manager advertises it (_NET_SYSTEM_TRAY_COLORS, the
// first of its four colours); nothing when the program is not on X11, no tray manager runs or
// it does not say.
std::optional<QColor> panelTextColor();

// The colour the tray itself shows: once our icon is taken into the tray, the colour around it
// in the window that holds it (the tray's own ground); before that the tray manager's window
// where it is a visible one. Nothing when the program is not on X11, no tray manager runs or
// neither can be read.
std::optional<QColor> panelBackgroundColor();

// Whether the tray manager has taken our tray icon in (its window is no longer the screen's).
bool trayIconEmbedded();

}  // namespace quorvant::app
