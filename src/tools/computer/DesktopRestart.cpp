#include "tools/computer/DesktopRestart.hpp"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ToolError.hpp"
#include "platform/shell/Shell.hpp"

namespace quorvant::desktop {

namespace {

// How a program is brought back. `replace` starts a new instance that takes over from the
// running one; `ask` has the running one restart itself; `quit` asks it to quit with "-q" and
// starts it again; `end` ends it by name and starts it again.
enum class Way { none, replace, ask, quit, end };

struct Restart {
    Way way = Way::none;
    const char* program = nullptr;
};

struct Desktop {
    std::string_view id;  // as XDG_CURRENT_DESKTOP names it, compared without letter case
    const char* name;     // as people know it
    Restart panel;
    Restart files;
};

// GNOME's panel is part of its compositor: under Wayland nothing can restart it, and under X11
// only by replacing the whole shell, which is no job for a one-shot action.
constexpr Desktop desktops[] = {
    {"GNOME", "GNOME", {}, {Way::quit, "nautilus"}},
    {"KDE", "KDE", {Way::replace, "plasmashell"}, {Way::end, "dolphin"}},
    {"XFCE", "Xfce", {Way::ask, "xfce4-panel"}, {Way::quit, "thunar"}},
    {"MATE", "MATE", {Way::replace, "mate-panel"}, {Way::quit, "caja"}},
    {"X-Cinnamon", "Cinnamon", {Way::replace, "cinnamon"}, {Way::quit, "nemo"}},
    {"Cinnamon", "Cinnamon", {Way::replace, "cinnamon"}, {Way::quit, "nemo"}},
    {"LXQt", "LXQt", {Way::end, "lxqt-panel"}, {Way::end, "pcmanfm-qt"}},
};

bool sameId(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The first desktop of the list ("ubuntu:GNOME") that is known here.
const Desktop* runningDesktop(std::string_view list) {
    while (true) {
        const std::size_t colon = list.find(':');
        const std::string_view id = list.substr(0, colon);
        for (const Desktop& d : desktops)
            if (sameId(d.id, id)) return &d;
        if (colon == std::string_view::npos) return nullptr;
        list.remove_prefix(colon + 1);
    }
}

std::string currentDesktop() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return value ? value : "";
}

std::string notPossible(const std::string& what, const std::string& list) {
    return "Restarting " + what + " isn\u2019t possible on " +
           (list.empty() ? std::string("this desktop") : "\u201c" + list + "\u201d") + ".";
}

void restart(const Desktop& desktop, const Restart& how, const std::string& role) {
    const std::optional<std::string> path = Shell::find(how.program);
    if (!path) {
        throw ToolError::unavailable(std::string(desktop.name) + "\u2019s " + role + ", " +
                                     how.program + ", isn\u2019t installed.");
    }
    // A program that won't quit must not hold the action up for long.
    Shell::Options options;
    options.timeLimit = std::chrono::seconds(10);
    switch (how.way) {
        case Way::none:
            break;
        case Way::replace:
            Shell::startDetached(*path, {"--replace"});
            break;
        case Way::ask:
            Shell::run(*path, {"-r"}, options);
            break;
        case Way::quit:
            Shell::run(*path, {"-q"}, options);
            Shell::startDetached(*path, {});
            break;
        case Way::end:
            Shell::endProcesses(how.program, std::chrono::seconds(3));
            Shell::startDetached(*path, {});
            break;
    }
}

}  // namespace

std::string restartPanel() {
    const std::string list = currentDesktop();
    const Desktop* desktop = runningDesktop(list);
    if (!desktop) throw ToolError::unavailable(notPossible("the panel", list));
    if (desktop->panel.way == Way::none) {
        throw ToolError::unavailable(std::string(desktop->name) +
                                     "\u2019s panel can\u2019t be restarted by another program.");
    }
    restart(*desktop, desktop->panel, "panel");
    return "Panel restarted.";
}

std::string restartFiles() {
    const std::string list = currentDesktop();
    const Desktop* desktop = runningDesktop(list);
    if (!desktop) throw ToolError::unavailable(notPossible("Files", list));
    restart(*desktop, desktop->files, "file manager");
    return "Files restarted.";
}

}  // namespace quorvant::desktop
