// The desktop's own settings (GSettings): the colour scheme and whether file choosers and Files
// show hidden items. GLib loads only when one is read or written.
#pragma once

#include <optional>
#include <string>

namespace quorvant::settings {

struct Outcome {
    bool ok = false;
    std::string error;   // why not, when not ok
    bool value = false;  // the new value when ok
};

// Switches org.gnome.desktop.interface color-scheme between "prefer-dark" and "default";
// `value` is true when dark is now preferred.
Outcome toggleDarkMode();

// Switches GTK's file-chooser "show-hidden" (GTK 4's settings, else GTK 3's); `value` is true
// when hidden files are now shown. An unreadable current value counts as off.
Outcome toggleHiddenFiles();

}  // namespace quorvant::settings
