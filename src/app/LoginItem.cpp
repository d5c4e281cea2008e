#include "app/LoginItem.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvant::app {

namespace {

std::runtime_error failure(const std::string& what, int err) {
    return std::runtime_error(what + ": " + std::strerror(err) + ".");
}

}  // namespace

std::filesystem::path LoginItem::entryPath() {
    std::filesystem::path config;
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
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("Couldn\u2019t create " + target.parent_path().string() + ".");
    std::ostringstream entry;
    entry << "[Desktop Entry]\nType=Application\nName=Quorvant\nExec="
          << quoteExec(executable.string()) << "\nIcon=quorvant\nTerminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    const std::string text = entry.str();
    std::string temp = (target.parent_path() / ".quorvant.desktop.XXXXXX").string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) throw failure("Couldn\u2019t write " + target.string(), errno);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = ok ? errno : err;
        ::unlink(temp.c_str());
        throw failure("Couldn\u2019t write " + target.string(), e);
    }
}

void LoginItem::disable() {
    const auto target = entryPath();
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        throw failure("Couldn\u2019t remove " + target.string(), errno);
    }
}

}  // namespace quorvant::app
