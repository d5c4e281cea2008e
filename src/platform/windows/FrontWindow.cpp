/*
 * Asks the X server for the active window and its WM_CLASS, and turns that class into a readable
 * program name by searching desktop entries. frontAppName ties the steps together: frontWindow
 * supplies the two class strings, applicationFolders the places to look, desktopEntryName the
 * match, and a locked map remembers the outcome for the life of the process. activate goes the
 * other way and asks the window manager to bring a window forward. The X calls borrow Qt's
 * connection and give up when there is none.
 */
#include "platform/windows/FrontWindow.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace quorvant::windows {

namespace {

// Null when there is no application object or Qt is not running on X11. The connection stays Qt's
// and must not be closed here.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: tolower on a negative char value is undefined.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

// The [Desktop Entry] group's keys we need: Name and StartupWMClass.
struct Entry {
    std::string name, wmClass;
    bool hidden = false;
};

// Keys are compared whole, so a translated "Name[de]" is passed over. If a key repeats within the
// group, its last value wins. A file that cannot be opened or has no Name gives nothing.
std::optional<Entry> readEntry(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    Entry entry;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Another group, such as an action's, switches reading off, so its own Name cannot
            // overwrite the program's.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Spaces around the equals sign are dropped: "Name = Files" gives the key "Name" and the
        // value "Files".
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "Name") entry.name = value;
        if (key == "StartupWMClass") entry.wmClass = value;
        if ((key == "Hidden" || key == "NoDisplay") && value == "true") entry.hidden = true;
    }
    if (entry.name.empty()) return std::nullopt;
    return entry;
}

}  // namespace

std::optional<FrontWindow> frontWindow() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // An atom keeps its number for as long as the server runs, so one lookup per process is
    // enough.
    static const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    auto cookie = xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // window stays XCB_WINDOW_NONE unless the reply really holds one 32-bit window id.
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&window, xcb_get_property_value(reply), sizeof window);
    std::free(reply);
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    FrontWindow out;
    out.id = window;
    // The length counts 32-bit units, so up to 1024 bytes are read.
    auto classCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    xcb_get_property_reply_t* names = xcb_get_property_reply(c, classCookie, nullptr);
    if (names && names->format == 8) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(names));
        const std::string both(data,
                               static_cast<std::size_t>(xcb_get_property_value_length(names)));
        // The property is two NUL-terminated strings in a row. For "xterm\0XTerm\0" the first NUL
        // is at 5, so the instance is "xterm" and the class starts at 6 and is cut at its own NUL.
        // Without any NUL the whole text becomes the instance and the class stays empty.
        const auto nul = both.find('\0');
        out.instance = both.substr(0, nul);
        if (nul != std::string::npos) {
            out.wmClass = both.substr(nul + 1);
            if (const auto end = out.wmClass.find('\0'); end != std::string::npos)
                out.wmClass.resize(end);
        }
    }
    std::free(names);
    return out;
}

// True means the request was sent, not that the window came forward; no answer is awaited.
bool activate(std::uint32_t window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = 2;  // source: a pager, which window managers do not second-guess
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks because that is where a window manager listens;
    // event.window names the window meant.
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

// Folders are listed whether or not they exist, the user's own first so that its entries win. An
// empty variable counts as unset.
std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> out;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) {
        out.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (home && *home) {
        out.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        // The last piece has no colon after it, so its end is the list's size. "/a::/b" yields
        // "/a", skips the empty piece at 3, yields "/b" from 4 to 6, and stops at start 7.
        const auto end = std::min(list.find(':', start), list.size());
        if (end > start)
            out.emplace_back(std::filesystem::path(list.substr(start, end - start)) /
                             "applications");
        start = end + 1;
    }
    return out;
}

// Two passes: first by file name, which opens few files, then by reading each entry until a
// StartupWMClass equals the class or the instance.
std::optional<std::string> desktopEntryName(const FrontWindow& window,
                                            const std::vector<std::filesystem::path>& folders) {
    if (window.wmClass.empty() && window.instance.empty()) return std::nullopt;
    // An entry named after the program comes first; a matching StartupWMClass anywhere next.
    for (const std::string& stem : {window.wmClass, window.instance}) {
        // A slash would make the path reach into another folder, so such a name is left to the
        // second pass.
        if (stem.empty() || stem.find('/') != std::string::npos) continue;
        for (const auto& folder : folders) {
            // Tries the name as given and then in lower case: "Firefox" looks for Firefox.desktop,
            // then firefox.desktop, before the next folder.
            for (const std::string& name : {stem, lower(stem)}) {
                // A hidden entry does not end the search; the next spelling or folder may still
                // supply a name.
                if (auto entry = readEntry(folder / (name + ".desktop")); entry && !entry->hidden)
                    return entry->name;
            }
        }
    }
    for (const auto& folder : folders) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With the error code, a folder that cannot be opened yields no items instead of throwing.
        for (const auto& item : std::filesystem::directory_iterator(folder, ec))
            if (item.path().extension() == ".desktop") files.push_back(item.path());
        // Directory order is unspecified; sorting makes the same entry win each time when several
        // match.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            auto entry = readEntry(file);
            // Without the check for empty, an entry lacking StartupWMClass would match a window
            // whose class or instance is empty.
            if (entry && !entry->wmClass.empty() &&
                (entry->wmClass == window.wmClass || entry->wmClass == window.instance))
                return entry->name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> frontAppName() {
    const auto window = frontWindow();
    if (!window) return std::nullopt;
    static std::mutex lock;
    static std::map<std::string, std::optional<std::string>> known;
    // The newline keeps the halves apart, so "ab" with "c" and "a" with "bc" get different keys.
    const std::string key = window->instance + '\n' + window->wmClass;
    std::lock_guard guard(lock);
    auto it = known.find(key);
    // Misses are stored as well, so a program without an entry costs one search. An entry
    // installed afterwards is not noticed for a class already looked up. The lock is held
    // throughout, so a second caller waits instead of repeating the search.
    if (it == known.end())
        it = known.emplace(key, desktopEntryName(*window, applicationFolders())).first;
    if (it->second) return it->second;
    if (!window->wmClass.empty()) return window->wmClass;
    return std::nullopt;
}

}  // namespace quorvant::windows
