// "Open at login" on Linux: the program's own XDG autostart entry.
#pragma once

#include <filesystem>

namespace quorvant::app {

class LoginItem {
  public:
    // $XDG_CONFIG_HOME/autostart/quorvant.desktop (default ~/.config/autostart).
    static std::filesystem::path entryPath();
    // True when our entry exists and is not hidden or disabled.
    static bool isEnabled();
    // Writes the entry (atomically) to start `executable`; throws std::runtime_error on failure.
    static void enable(const std::filesystem::path& executable);
    // Removes the entry; throws std::runtime_error on failure.
    static void disable();

    // The executable path quoted for a desktop entry's Exec key.
    static std::string quoteExec(const std::string& path);
};

}  // namespace quorvant::app
