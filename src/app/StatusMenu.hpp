// The tray icon's menu as data, rebuilt from the current state each time it opens, and its
// rendering into a QMenu. Rows appear only for actions the program has; the rest of the
// menu's order is kept so that later windows slot into their places.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QMenu;

namespace quorvant::app {

struct MenuEntry {
    enum class Kind { action, separator, submenu, info };
    Kind kind = Kind::action;
    QString title;
    std::string action;  // the handler's name; empty for rows without one
    QString shortcut;    // shown beside the title, e.g. "Ctrl+Q"
    bool checkable = false;
    bool checked = false;
    QString tooltip;
    std::vector<MenuEntry> children;  // a submenu's rows
};

struct StatusMenuState {
    std::set<std::string> actions;  // handlers the program has now
    bool loginEnabled = false;
    QString versionRow;  // "Quorvant <version> · <label>"
    // The live readout (countdown, meter) a tray icon cannot show beside itself: the first row,
    // disabled; none when empty.
    QString liveRow;
    // Set when the palette's hot key is not registered: the "Search tools…" row then shows no
    // shortcut and carries this text, if any, as its tooltip.
    std::optional<QString> paletteKeyMissing;
    // The clipboard history module is on: its row shows.
    bool clipboardOn = false;
    // The background modules switched on, by their stored names ("clipboard", "windowKeys" …).
    std::set<std::string> modulesOn;
    // Keep-awake is on now: its row carries a check mark and says so.
    bool awakeOn = false;
    // The running timers, first to end first: each one's title and time left ("4:59").
    std::vector<std::pair<QString, QString>> timers;
    bool stopwatchRunning = false;
};

std::vector<MenuEntry> buildStatusMenu(const StatusMenuState& state);

// Replaces `menu`'s contents with `entries`; choosing a row calls `trigger` with it.
void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
              const std::function<void(const MenuEntry&)>& trigger);

}  // namespace quorvant::app
