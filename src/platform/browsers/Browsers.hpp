// The web browsers installed for this user, by their desktop entries: listing them, opening a
// link in one, and asking the desktop which program handles web links. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvant::browsers {

struct Browser {
    std::string id;    // the desktop-entry id, e.g. "firefox-esr.desktop"
    std::string name;  // the entry's display name
    std::string icon;  // a theme icon name or an icon file's path; empty without one
    std::string file;  // the desktop entry's path

    bool operator==(const Browser&) const = default;
};

// The programs that open https links, in the desktop's order, one per desktop-entry id, without
// the entry `except` (this program's own).
std::vector<Browser> installed(const std::string& except);

// Opens the link in the browser with this desktop-entry id; the failure's sentence otherwise.
std::optional<std::string> launch(const std::string& id, const std::string& url);

// Makes the entry `id` the default handler of links with this scheme ("http", "https"); the
// failure's sentence otherwise.
std::optional<std::string> setDefault(const std::string& id, const std::string& scheme);

// The desktop-entry id that handles links with this scheme now; nothing when none does.
std::optional<std::string> defaultFor(const std::string& scheme);

}  // namespace quorvant::browsers
