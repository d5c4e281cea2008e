/*
 * Turns a snapshot of the program's state into a tree of menu rows, and such a tree into live
 * QActions. buildStatusMenu lists the rows in their fixed order and leaves it to tidy, run last,
 * to drop those without a handler. fillMenu empties a QMenu and recreates it from the tree,
 * calling itself for each submenu. A click and a shortcut pressed in the open menu end in the same
 * place: the action's triggered signal, which calls the caller's trigger with a copy of the row.
 */
#include "app/StatusMenu.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace quorvant::app {

namespace {

// The name has to match a member of StatusMenuState::actions exactly, or tidy drops the row. The
// shortcut stays plain text until fillMenu parses it.
MenuEntry action(const QString& title, const std::string& name, const QString& shortcut = {}) {
    MenuEntry e;
    e.title = title;
    e.action = name;
    e.shortcut = shortcut;
    return e;
}

MenuEntry info(const QString& title) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::info;
    e.title = title;
    return e;
}

MenuEntry submenu(const QString& title, std::vector<MenuEntry> children) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::submenu;
    e.title = title;
    e.children = std::move(children);
    return e;
}

MenuEntry separator() {
    MenuEntry e;
    e.kind = MenuEntry::Kind::separator;
    return e;
}

// Drops rows whose handler is missing, then separators left leading, trailing or doubled.
std::vector<MenuEntry> tidy(std::vector<MenuEntry> rows, const std::set<std::string>& actions) {
    // Separators are judged against the last kept row, not the last listed one. With B's handler
    // missing, A, separator, B, separator, C gives A, separator, C: the second separator finds the
    // first at the back of `kept` and is skipped.
    std::vector<MenuEntry> kept;
    for (auto& row : rows) {
        if (row.kind == MenuEntry::Kind::action && !actions.count(row.action)) continue;
        if (row.kind == MenuEntry::Kind::submenu) {
            // Children go first, so that a submenu left with no rows is dropped as well. An info
            // row counts as a row and keeps its submenu alive.
            row.children = tidy(std::move(row.children), actions);
            if (row.children.empty()) continue;
        }
        if (row.kind == MenuEntry::Kind::separator &&
            (kept.empty() || kept.back().kind == MenuEntry::Kind::separator)) {
            continue;
        }
        kept.push_back(std::move(row));
    }
    while (!kept.empty() && kept.back().kind == MenuEntry::Kind::separator) kept.pop_back();
    return kept;
}

// The shortcut of a row anywhere under `menu` that is pressed as `keys`.
QAction* rowFor(const QMenu& menu, const QKeySequence& keys) {
    // Depth first in menu order, so the first match wins when two rows share a shortcut. A
    // disabled or hidden submenu row hides everything beneath it from the search.
    for (QAction* a : menu.actions()) {
        if (!a->isEnabled() || !a->isVisible()) continue;
        if (QMenu* sub = a->menu()) {
            if (QAction* found = rowFor(*sub, keys)) return found;
        } else if (!a->shortcut().isEmpty() && a->shortcut() == keys) {
            return a;
        }
    }
    return nullptr;
}

// A tray menu is a popup that belongs to no window, so the shortcuts it shows beside its rows
// reach nothing while it is open and has the keyboard. This filter, on the menu and its
// submenus, runs the row whose shortcut was pressed.
class MenuShortcuts : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain keys move between rows and pick them; only chords are shortcuts.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // The key may reach an open submenu, but a shortcut can belong to any branch, so the
        // search starts at the top menu. The climb relies on fillMenu making each submenu a child
        // of the menu above it.
        auto* root = qobject_cast<QMenu*>(watched);
        while (root && qobject_cast<QMenu*>(root->parent()))
            root = qobject_cast<QMenu*>(root->parent());
        if (!root) return false;
        QAction* row = rowFor(*root, QKeySequence(key->keyCombination()));
        if (!row) return false;
        // Closed first, as a click on the row would, then run.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // trigger() emits the same signal as a click, so the row's connection from fillMenu runs
        // and a checkable row flips its mark.
        row->trigger();
        return true;
    }
};

void watchShortcuts(QMenu& menu) {
    // The menu is filled again on every opening; one filter is enough.
    if (menu.property("quorvantShortcuts").toBool()) return;
    // The mark lives on the menu object, so a submenu, made anew on each filling, gets a filter of
    // its own.
    menu.setProperty("quorvantShortcuts", true);
    menu.installEventFilter(new MenuShortcuts(&menu));
}

}  // namespace

std::vector<MenuEntry> buildStatusMenu(const StatusMenuState& state) {
    std::vector<MenuEntry> rows;
    if (!state.liveRow.isEmpty()) {
        MenuEntry live;
        live.kind = MenuEntry::Kind::info;
        live.title = state.liveRow;
        rows.push_back(live);
        rows.push_back(separator());
    }
    MenuEntry search = action(QStringLiteral("Search tools\u2026"), "openPalette",
                              QStringLiteral("Ctrl+Shift+Space"));
    // Tested for being set, not for its text: an empty string still clears the shortcut, and
    // fillMenu then sets no tooltip.
    if (state.paletteKeyMissing) {
        search.shortcut.clear();
        search.tooltip = *state.paletteKeyMissing;
    }
    rows.push_back(search);
    rows.push_back(action(QStringLiteral("Open toolbox"), "openToolbox", QStringLiteral("Ctrl+T")));
    if (state.clipboardOn)
        rows.push_back(action(QStringLiteral("Clipboard history"), "openClipboard",
                              QStringLiteral("Ctrl+Alt+V")));
    rows.push_back(separator());

    MenuEntry awake = action(
        state.awakeOn ? QStringLiteral("Keep awake \u2014 on") : QStringLiteral("Keep awake"),
        "toggleAwake");
    awake.checkable = true;
    awake.checked = state.awakeOn;
    rows.push_back(awake);
    // Each row's handler is "awakeFor." followed by its minutes; 0 has no end.
    rows.push_back(submenu(QStringLiteral("Keep awake for"),
                           {action(QStringLiteral("Indefinitely"), "awakeFor.0"),
                            action(QStringLiteral("30 minutes"), "awakeFor.30"),
                            action(QStringLiteral("1 hour"), "awakeFor.60"),
                            action(QStringLiteral("2 hours"), "awakeFor.120"),
                            action(QStringLiteral("5 hours"), "awakeFor.300")}));
    // "startTimer." followed by minutes, or -1 Pomodoro, -2 cancel all, -3 the stopwatch.
    std::vector<MenuEntry> timerRows = {
        action(QStringLiteral("5 minutes"), "startTimer.5"),
        action(QStringLiteral("10 minutes"), "startTimer.10"),
        action(QStringLiteral("15 minutes"), "startTimer.15"),
        action(QStringLiteral("30 minutes"), "startTimer.30"),
        action(QStringLiteral("1 hour"), "startTimer.60"),
        action(QStringLiteral("Pomodoro 25 / 5"), "startTimer.-1"),
        action(state.stopwatchRunning ? QStringLiteral("Stop stopwatch")
                                      : QStringLiteral("Start stopwatch"),
               "startTimer.-3")};
    // With one timer, "Tea" and "4:59", this adds a separator, the disabled row "Tea — 4:59" and
    // "Cancel all". The submenu's title becomes "Timer — 4:59", taken from the front of the list,
    // so it shows the next timer to end only while the list is kept in that order.
    if (!state.timers.empty()) {
        timerRows.push_back(separator());
        for (const auto& [title, left] : state.timers)
            timerRows.push_back(info(title + QStringLiteral(" \u2014 ") + left));
        timerRows.push_back(action(QStringLiteral("Cancel all"), "startTimer.-2"));
    }
    rows.push_back(submenu(state.timers.empty()
                               ? QStringLiteral("Timer")
                               : QStringLiteral("Timer \u2014 ") + state.timers.front().second,
                           std::move(timerRows)));
    rows.push_back(action(QStringLiteral("Capture and annotate"), "captureAnnotate",
                          QStringLiteral("Ctrl+Alt+Shift+3")));
    rows.push_back(action(QStringLiteral("Text from screen"), "screenOCR",
                          QStringLiteral("Ctrl+Alt+Shift+2")));
    rows.push_back(action(QStringLiteral("Record\u2026"), "openRecorder"));
    rows.push_back(action(QStringLiteral("Drop shelf"), "openShelf"));
    rows.push_back(action(QStringLiteral("Calendar and world clock"), "openCalendar"));
    rows.push_back(action(QStringLiteral("Edit a PDF\u2026"), "openPDFEditor"));
    rows.push_back(action(QStringLiteral("Scan\u2026"), "openScanner"));
    rows.push_back(action(QStringLiteral("Pick color"), "pickColor"));
    rows.push_back(action(QStringLiteral("Turn screen off"), "screenOff"));
    rows.push_back(
        action(QStringLiteral("Snippets, folder actions, browser\u2026"), "openAutomation"));
    rows.push_back(separator());

    MenuEntry settings;
    settings.kind = MenuEntry::Kind::submenu;
    settings.title = QStringLiteral("Settings");
    // One switch per background module, in the modules' order; each toggles through the handler
    // "toggleModule." followed by the module's stored name.
    static const std::pair<const char*, const char*> kModuleRows[] = {
        {"clipboard", "Clipboard history  Ctrl+Alt+V"},
        {"cpuMeter", "CPU and memory in the tray"},
        {"windowKeys", "Window shortcuts  Ctrl+Alt arrows"},
        {"shelfShake", "Shake while dragging files for shelf"},
        {"expander", "Text expander snippets"},
        {"reverseScroll", "Reverse scroll for mouse only"},
        {"menuBarHider", "Hide tray icons"},
        {"folderActions", "Folder actions"},
        {"browserRouter", "Choose browser for each link"}};
    // The name serves twice: "clipboard" gives the handler "toggleModule.clipboard", which decides
    // whether the row stays, and is looked up in modulesOn, which decides only its check mark.
    // Keys written in these titles are plain text, so MenuShortcuts never matches them; Ctrl+Alt+V
    // can only run the "Clipboard history" row above.
    for (const auto& [name, title] : kModuleRows) {
        MenuEntry row = action(QString::fromUtf8(title), std::string("toggleModule.") + name);
        row.checkable = true;
        row.checked = state.modulesOn.count(name) > 0;
        settings.children.push_back(row);
    }
    settings.children.push_back(separator());
    settings.children.push_back(action(QStringLiteral("Permissions\u2026"), "openPermissions"));
    settings.children.push_back(
        action(QStringLiteral("Show welcome tour\u2026"), "openOnboarding"));
    MenuEntry login = action(QStringLiteral("Open at login"), "toggleLogin");
    login.checkable = true;
    login.checked = state.loginEnabled;
    settings.children.push_back(login);
    settings.children.push_back(separator());
    MenuEntry version;
    version.kind = MenuEntry::Kind::info;
    // Shown even when empty, since tidy never drops info rows; Settings therefore always has at
    // least this row.
    version.title = state.versionRow;
    settings.children.push_back(version);
    rows.push_back(settings);

    rows.push_back(separator());
    rows.push_back(action(QStringLiteral("Quit Quorvant"), "terminate", QStringLiteral("Ctrl+Q")));
    // Comes last, since only the full list shows which separators have lost their neighbours;
    // without a "terminate" handler, for one, the separator before Quit goes too.
    return tidy(std::move(rows), state.actions);
}

void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries,
              const std::function<void(const MenuEntry&)>& trigger) {
    watchShortcuts(menu);
    // Submenus made last time go with their parent's actions.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    // deleteLater leaves the old submenus alive until the event loop runs again, while clear()
    // deletes the actions this menu owns at once. A QAction pointer from an earlier filling must
    // not be used after this.
    menu.clear();
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::separator:
                menu.addSeparator();
                break;
            case MenuEntry::Kind::info: {
                QAction* a = menu.addAction(entry.title);
                a->setEnabled(false);
                if (!entry.tooltip.isEmpty()) a->setToolTip(entry.tooltip);
                break;
            }
            case MenuEntry::Kind::submenu: {
                // The parent does three jobs: it owns the submenu, which addMenu does not; it lets
                // the next filling find the submenu among the direct children; and it gives
                // MenuShortcuts its way up to the top menu.
                auto* sub = new QMenu(entry.title, &menu);
                fillMenu(*sub, entry.children, trigger);
                menu.addMenu(sub);
                break;
            }
            case MenuEntry::Kind::action: {
                QAction* a = menu.addAction(entry.title);
                if (!entry.shortcut.isEmpty()) a->setShortcut(QKeySequence(entry.shortcut));
                a->setCheckable(entry.checkable);
                a->setChecked(entry.checked);
                if (!entry.tooltip.isEmpty()) a->setToolTip(entry.tooltip);
                // Copies of the row and the function are captured, as `entries` and `trigger` may
                // be gone by the time the row is chosen.
                QObject::connect(a, &QAction::triggered, &menu,
                                 [entry, trigger] { trigger(entry); });
                break;
            }
        }
    }
}

}  // namespace quorvant::app
