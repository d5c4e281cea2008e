// Reading a freedesktop desktop entry (an installed application's .desktop file): the keys the
// app uninstaller needs from its [Desktop Entry] group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Path.hpp"

namespace quorvant {

struct DesktopEntry {
    std::string name;      // Name= (the untranslated one), unescaped
    std::string exec;      // Exec=, unescaped
    bool flatpak = false;  // X-Flatpak= present
    bool snap = false;     // X-SnapInstanceName= present
    // The program Exec starts, as written (quotes removed); empty when there is none.
    std::string program() const;

    // The entry of a desktop file's text; none when it has no [Desktop Entry] group.
    static std::optional<DesktopEntry> parse(std::string_view text);
    // The entry of a file of at most 1 MB; none when it cannot be read or is no desktop entry.
    static std::optional<DesktopEntry> read(const Path& file);
};

}  // namespace quorvant
