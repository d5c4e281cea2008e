/*
 * Finds the user's folders from environment variables, falling back on the passwd entry and fixed
 * paths, and makes the private ones on demand. Environment variables are read afresh on each call.
 * Data and settings paths come from base() and pass through privateFolder(), while downloads()
 * parses user-dirs.dirs and creates nothing.
 */
#include "platform/dirs/Dirs.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quorvant::dirs {

namespace fs = std::filesystem;

namespace {

// Unset and empty look alike to callers, so an empty HOME falls through to the passwd entry.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An XDG base variable must be an absolute path to count.
fs::path base(const char* variable, const char* fallback) {
    std::string v = env(variable);
    if (!v.empty() && v.front() == '/') return fs::path(v);
    return home() / fallback;
}

// Reads XDG_DOWNLOAD_DIR="$HOME/…" or an absolute path from user-dirs.dirs.
fs::path userDir(const std::string& key) {
    std::ifstream in(base("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=\"";
    while (std::getline(in, line)) {
        // The size test keeps a line that stops at its opening quote from counting that quote as
        // the closing one, which would wrap the length below.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // Drops "$HOME/", slash included, because joining home() with an absolute path would
        // discard home(): "$HOME/Files" leaves "Files".
        if (value.rfind("$HOME", 0) == 0) return home() / value.substr(value.size() > 5 ? 6 : 5);
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return {};
}

fs::path privateFolder(const fs::path& folder) {
    ensureFolder(folder, fs::perms::owner_all);
    return folder;
}

}  // namespace

fs::path home() {
    std::string h = env("HOME");
    if (!h.empty()) return fs::path(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/");
}

fs::path downloads() {
    fs::path dir = userDir("XDG_DOWNLOAD_DIR");
    // user-dirs.dirs sets a folder to $HOME/ itself to disable it; fall back then too.
    if (dir.empty() || dir == home() || dir == home() / "") return home() / "Downloads";
    return dir;
}

bool ensureFolder(const fs::path& folder, fs::perms perms) {
    std::error_code ec;
    // A folder that already exists keeps its own mode; perms reach only one made here.
    if (fs::is_directory(folder, ec)) return true;
    // create_directories also returns false when another process made the folder first, so the
    // second look decides.
    if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return false;
    fs::permissions(folder, perms, ec);
    return true;
}

fs::path applicationSupport() {
    return privateFolder(base("XDG_DATA_HOME", ".local/share") / "Quorvant");
}

fs::path configuration() {
    return privateFolder(base("XDG_CONFIG_HOME", ".config") / "Quorvant");
}

fs::path temporary() {
    std::string runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/')
        return privateFolder(fs::path(runtime) / "quorvant");
    std::string tmp = env("TMPDIR");
    fs::path root = (!tmp.empty() && tmp.front() == '/') ? fs::path(tmp) : fs::path("/tmp");
    fs::path folder = root / ("quorvant-" + std::to_string(getuid()));
    // A shared /tmp may hold a folder of that name made by someone else: refuse to use it.
    struct stat st {};
    // lstat does not follow links, so a symlink under this name is refused too.
    if (lstat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            folder =
                root / ("quorvant-" + std::to_string(getuid()) + "-" + std::to_string(getpid()));
        }
    }
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

}  // namespace quorvant::dirs
