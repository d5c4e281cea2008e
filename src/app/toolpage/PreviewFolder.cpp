#include "app/toolpage/PreviewFolder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace quorvant::app {

namespace {

bool privateStat(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder at `path` that is ours and private, made when missing.
bool ensurePrivate(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(path.c_str(), 0700) != 0) return false;
        if (::lstat(path.c_str(), &st) != 0) return false;
    }
    return privateStat(st);
}

// Removes `name` in the folder open as `dirfd` with everything in it; a link is removed as a
// link. Only descends through descriptors opened without following links.
void removeTree(int dirfd, const char* name, int depth = 0) {
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirfd, name, 0);
        return;
    }
    if (depth > 64) return;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* dir = ::fdopendir(fd)) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const auto& n : names) removeTree(::dirfd(dir), n.c_str(), depth + 1);
        ::closedir(dir);  // closes fd
    } else {
        ::close(fd);
    }
    ::unlinkat(dirfd, name, AT_REMOVEDIR);
}

}  // namespace

bool PreviewFolder::isPrivateFolder(const Path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && privateStat(st);
}

Path PreviewFolder::privateBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        // The runtime folder is this user's alone when it is a real folder of ours.
        struct stat st {};
        if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            const Path base = Path(runtime) / "quorvant";
            if (ensurePrivate(base)) return base;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    const Path shared = tmp && tmp[0] == '/' ? Path(tmp) : Path("/tmp");
    const std::string ours = "quorvant-" + std::to_string(::geteuid());
    if (ensurePrivate(shared / ours)) return shared / ours;
    // Someone else holds that name: a fresh folder with a name nobody can guess.
    std::string pattern = (shared / (ours + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) return Path(pattern);
    return {};
}

std::optional<Path> PreviewFolder::fresh(const Path& base, const std::string& name) {
    if (base.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..")
        return std::nullopt;
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (baseFd < 0) return std::nullopt;
    std::optional<Path> out;
    struct stat st {};
    if (::fstat(baseFd, &st) == 0 && privateStat(st)) {
        removeTree(baseFd, rootName);
        // What couldn't be removed (a preview given up on, still writing; a tree too deep) stays
        // until the next preview: the folder, checked below like a new one, is used as it is.
        if (::mkdirat(baseFd, rootName, 0700) == 0 || errno == EEXIST) {
            const int rootFd =
                ::openat(baseFd, rootName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (rootFd >= 0) {
                struct stat rs {};
                if (::fstat(rootFd, &rs) == 0 && privateStat(rs) &&
                    ::mkdirat(rootFd, name.c_str(), 0700) == 0)
                    out = base / rootName / name;
                ::close(rootFd);
            }
        }
    }
    ::close(baseFd);
    return out;
}

}  // namespace quorvant::app
