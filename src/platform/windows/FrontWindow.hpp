// The program in front on X11: the active window (_NET_ACTIVE_WINDOW), its WM_CLASS, the name
// its desktop entry gives it, and bringing that window back to the front later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::windows {

struct FrontWindow {
    std::uint32_t id = 0;
    std::string instance;  // WM_CLASS, first half ("xterm")
    std::string wmClass;   // WM_CLASS, second half ("XTerm")
};

// The active window over Qt's X connection; nothing outside X11 or when none is active.
std::optional<FrontWindow> frontWindow();

// Asks the window manager to activate `window` as a pager would, so it is not refused for
// lacking a recent user action. False outside X11.
bool activate(std::uint32_t window);

// The Name of the desktop entry for a WM_CLASS: the entry named after the class or instance
// ("firefox.desktop"), else one whose StartupWMClass is the class, searched in `folders` in order
// (each an "applications" folder). Nothing when no entry matches.
std::optional<std::string> desktopEntryName(const FrontWindow& window,
                                            const std::vector<std::filesystem::path>& folders);

// The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, in lookup order.
std::vector<std::filesystem::path> applicationFolders();

// What the user calls the program in front: its desktop entry's Name, else its WM_CLASS class;
// nothing when no window is active. Entries are read once per class and remembered.
std::optional<std::string> frontAppName();

}  // namespace quorvant::windows
