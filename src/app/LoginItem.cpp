/*
 * Turns starting at login on and off through one desktop entry file, whose presence and contents
 * are the only state. Each operation works out the path afresh from the environment, so a changed
 * variable points the next call at another file. Enabling replaces the whole file, which also
 * drops any line that had switched the entry off.
 */
#include "app/LoginItem.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/store/AtomicFile.hpp"

namespace quorvant::app {

namespace {

std::runtime_error failure(const std::string& what, int err) {
    return std::runtime_error(what + ": " + std::strerror(err) + ".");
}

}  // namespace

std::filesystem::path LoginItem::entryPath() {
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask. With neither
    // variable usable the result is the relative autostart/quorvant.desktop, which enable()
    // refuses.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::filesystem::path(home) / ".config";
    }
    return config / "autostart" / "quorvant.desktop";
}

bool LoginItem::isEnabled() {
    std::ifstream in(entryPath());
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

std::string LoginItem::quoteExec(const std::string& path) {
    // Quoted always; inside quotes the desktop-entry rules escape " ` $ \ and "%" doubles.
    std::string out = "\"";
    // For example, /opt/a$b%c comes out as "/opt/a\$b%%c", quotes included.
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

void LoginItem::enable(const std::filesystem::path& executable) {
    const auto target = entryPath();
    if (target.is_relative()) throw std::runtime_error("No home folder is set.");
    std::error_code ec;
    // A folder that already exists is no error here, so enabling again passes.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("Couldn\u2019t create " + target.parent_path().string() + ".");
    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nName=Quorvant\nExec="
          << quoteExec(executable.string()) << "\nIcon=quorvant\nTerminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    const std::string text = entry.str();
    std::error_code error;
    if (!files::writeAtomically(target, text, &error, 0644))
        throw failure("Couldn\u2019t write " + target.string(), error.value());
}

void LoginItem::disable() {
    const auto target = entryPath();
    // An entry that is already gone counts as removed, so a second call succeeds too.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        throw failure("Couldn\u2019t remove " + target.string(), errno);
    }
}

}  // namespace quorvant::app
