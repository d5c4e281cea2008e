/*
 * Reads a desktop file and picks out the few keys that matter here. read loads the bytes under a
 * size limit and passes them to parse, which goes line by line and fills a DesktopEntry. program
 * then works on the stored, already unescaped Exec value to find the command it starts.
 */
#include "tools/files/DesktopEntry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvant {

namespace {

constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is dropped at the end only, which lets files with CRLF line ends parse
    // the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The value escapes of the format: \s \n \t \r \\.
std::string unescaped(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end is kept. An unknown escape loses only its backslash,
        // and a doubled backslash becomes one in the same way.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out.push_back(v[i]);
            continue;
        }
        const char c = v[++i];
        out.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inGroup = false, found = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            // Stays true once the group has been seen, while inGroup turns off at the next header,
            // so a Name or Exec in a later group doesn't replace the main one.
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        // Split at the first equals sign, so "Exec=env A=b app" keeps "env A=b app" as its value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (key == "Name")
            entry.name = unescaped(value);
        else if (key == "Exec")
            entry.exec = unescaped(value);
        else if (key == "X-Flatpak")
            entry.flatpak = true;
        else if (key == "X-SnapInstanceName")
            entry.snap = true;
    }
    if (!found) return std::nullopt;
    return entry;
}

std::string DesktopEntry::program() const {
    std::string_view s = trimmed(exec);
    std::string out;
    if (!s.empty() && s.front() == '"') {
        // A quoted program: backslash escapes ", `, $ and \ inside the quotes.
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (s[i] == '"') return out;
            if (s[i] == '\\' && i + 1 < s.size()) ++i;
            out.push_back(s[i]);
        }
        // The closing quote never came, so there is no program.
        return {};
    }
    // Arguments are cut off: "/usr/bin/app %U" gives "/usr/bin/app".
    const std::size_t space = s.find_first_of(" \t");
    return std::string(s.substr(0, space));
}

std::optional<DesktopEntry> DesktopEntry::read(const Path& file) {
    // Non-blocking, so a FIFO never holds the run up; only regular files are read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= kMaxBytes;
    char buffer[1 << 14];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked again after each block, since the file may have grown after its size was read.
        ok = bytes.size() <= kMaxBytes;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return parse(bytes);
}

}  // namespace quorvant
