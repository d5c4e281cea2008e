#include "core/tool/OutputNaming.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/RunStop.hpp"
#include "base/Temporary.hpp"
#include "core/tool/RunOutputs.hpp"

namespace quorvant {

namespace fs = std::filesystem;

namespace {

bool itemExists(const Path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

Path standardised(const Path& p) {
    return fs::absolute(p).lexically_normal();
}

struct NameParts {
    Path folder;
    std::string base;
    std::string ext;
};

NameParts parts(const Path& source, const std::optional<std::string>& newExtension,
                const std::optional<Path>& folder) {
    NameParts n;
    Path src = source;
    std::string native = src.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    src = Path(native);
    n.folder = folder ? *folder : src.parent_path();
    n.base = src.stem().string();
    std::string ownExt = src.extension().string();
    if (!ownExt.empty()) ownExt.erase(0, 1);
    // "file." has the extension "." per std::filesystem; treat it as none.
    n.ext = newExtension ? *newExtension : ownExt;
    return n;
}

Path candidate(const NameParts& n, const std::string& suffix, unsigned long counter) {
    std::string name = n.base;
    name.append("-").append(suffix);
    if (counter >= 2) name.append(" ").append(std::to_string(counter));
    if (!n.ext.empty()) name.append(".").append(n.ext);
    return n.folder / name;
}

// Walks the names in order and returns the first one `take` accepts.
template <typename Take>
Path firstTaken(const Path& source, const std::string& suffix,
                const std::optional<std::string>& newExtension, const std::optional<Path>& folder,
                Take take) {
    NameParts n = parts(source, newExtension, folder);
    Path self = standardised(source);
    for (unsigned long counter = 1;; ++counter) {
        Path c = candidate(n, suffix, counter);
        if (standardised(c) == self) continue;
        if (take(c)) return c;
    }
}

// How much of a file is flushed at a time: a stop is seen between pieces, so flushing a large file
// to a slow disk (a network or USB one) doesn't outlast it.
constexpr off_t kSyncPiece = off_t{32} << 20;

// Flushes a finished item to the disk: a file, or a folder with everything in it. 0, else the
// error; ECANCELED when the run was asked to stop meanwhile. A file system that can't flush
// (EINVAL) has nothing to flush.
int syncItem(int fd, int depth) {
    if (runstop::requested()) return ECANCELED;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode) && depth < 16) {
        const int own = ::dup(fd);
        if (own < 0) return errno;
        DIR* dir = ::fdopendir(own);
        if (!dir) {
            const int err = errno;
            ::close(own);
            return err;
        }
        int err = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const int child = ::openat(::dirfd(dir), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child < 0) continue;  // a link or a special item holds nothing of ours to flush
            err = syncItem(child, depth + 1);
            ::close(child);
            if (err != 0) break;
        }
        ::closedir(dir);
        if (err != 0) return err;
    } else if (S_ISREG(st.st_mode)) {
        // The pieces are written out and waited for one by one (what fails here fails the
        // flush below again, which says so).
        for (off_t at = 0; st.st_size > kSyncPiece && at < st.st_size; at += kSyncPiece) {
            if (runstop::requested()) return ECANCELED;
            ::sync_file_range(
                fd, at, kSyncPiece,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        }
    } else if (!S_ISDIR(st.st_mode)) {
        return 0;
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return runstop::requested() ? ECANCELED : 0;
}

int syncPath(const Path& item) {
    const int fd = ::open(item.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    const int err = syncItem(fd, 0);
    ::close(fd);
    return err;
}

[[noreturn]] void cannotWrite(const Path& p, int err) {
    throw ToolError::failed("Couldn\u2019t write \u201c" + p.filename().string() +
                            "\u201d: " + std::strerror(err) + ".");
}

// Makes sure a finished item's content has reached the disk before any name shows it: after a
// crash the output is there whole or not at all. A stop asked for meanwhile ends the run here.
void flushFinished(const Path& temp, const Path& shownAs) {
    const int err = syncPath(temp);
    if (err == ECANCELED) throw Cancelled();
    if (err != 0) cannotWrite(shownAs, err);
}

// Gives the item `temp` the name `c` unless something has it already (false then).
bool takeName(const Path& temp, const Path& c) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, c.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename: a hard link is just as exclusive.
        if (::link(temp.c_str(), c.c_str()) == 0) {
            ::unlink(temp.c_str());
            return true;
        }
    }
    if (errno == EEXIST) return false;
    cannotWrite(c, errno);
}

// The new name itself lives in the folder, which is flushed in turn; throws as the flush of the
// item does. (A folder that can't be opened for reading, one others may only drop files into,
// can't be flushed.)
void flushFolderOf(const Path& placed) {
    const Path into = placed.parent_path().empty() ? Path(".") : placed.parent_path();
    const int dir = ::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = 0;
    if (dir >= 0 && ::fsync(dir) != 0 && errno != EINVAL) err = errno;
    if (dir >= 0) ::close(dir);
    if (err != 0) cannotWrite(placed, err);
    if (runstop::requested()) throw Cancelled();
}

}  // namespace

Path OutputNaming::folderFor(const Path& source, const std::optional<Path>& outputDirectory) {
    if (outputDirectory) {
        std::error_code ec;
        std::filesystem::create_directories(*outputDirectory, ec);
        return *outputDirectory;
    }
    return source.parent_path().empty() ? Path(".") : source.parent_path();
}

Path OutputNaming::url(const Path& source, const std::string& suffix,
                       std::optional<std::string> newExtension, std::optional<Path> folder,
                       const Exists& exists) {
    return firstTaken(source, suffix, newExtension, folder,
                      [&](const Path& c) { return !(exists ? exists(c) : itemExists(c)); });
}

Path OutputNaming::claimFile(const Path& source, const std::string& suffix,
                             std::optional<std::string> newExtension, std::optional<Path> folder) {
    return firstTaken(source, suffix, newExtension, folder, [](const Path& c) {
        int fd = ::open(c.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno == EEXIST) return false;
        cannotWrite(c, errno);
    });
}

Path OutputNaming::claimFolder(const Path& source, const std::string& suffix,
                               std::optional<Path> folder) {
    return firstTaken(source, suffix, std::string(), folder, [](const Path& c) {
        if (::mkdir(c.c_str(), 0755) == 0) return true;
        if (errno == EEXIST) return false;
        cannotWrite(c, errno);
    });
}

Path OutputNaming::writeNew(const Path& source, const std::string& suffix,
                            std::optional<std::string> newExtension, std::optional<Path> folder,
                            std::string_view bytes) {
    // The bytes go to a hidden temporary file first and take their name only when complete, so
    // a run stopped part-way (a signal, a full disk) never leaves a truncated output under the
    // name a user would open.
    const NameParts n = parts(source, newExtension, folder);
    const Path into = n.folder.empty() ? Path(".") : n.folder;
    std::string temp = temporary::pattern(into);
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) cannotWrite(candidate(n, suffix, 1), errno);
    int err = ::fchmod(fd, 0644) == 0 ? 0 : errno;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (err == 0 && left > 0) {
        ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (written == 0) {
            err = EIO;
            break;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        cannotWrite(candidate(n, suffix, 1), err);
    }
    try {
        return placeNew(temp, source, suffix, std::move(newExtension), std::move(folder));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

Path OutputNaming::placeNew(const Path& temp, const Path& source, const std::string& suffix,
                            std::optional<std::string> newExtension, std::optional<Path> folder) {
    const Path first = candidate(parts(source, newExtension, folder), suffix, 1);
    return publish(temp, first, [&](const Take& take) {
        return firstTaken(source, suffix, newExtension, folder, take);
    });
}

Path OutputNaming::publish(const Path& temp, const Path& shownAs,
                           const std::function<Path(const Take& take)>& choose) {
    flushFinished(temp, shownAs);
    const Path placed = choose([&](const Path& c) { return takeName(temp, c); });
    // When the disk refuses the name, or a stop comes meanwhile, the item goes back to its
    // temporary name for the caller to remove, as after any other failure.
    try {
        flushFolderOf(placed);
    } catch (...) {
        ::rename(placed.c_str(), temp.c_str());
        throw;
    }
    // Noted for the run, which takes it back should it be stopped before it ends.
    runoutputs::note(placed);
    return placed;
}

std::vector<Path> OutputNaming::publishSet(
    const std::vector<Path>& temps,
    const std::function<std::vector<Path>(unsigned long counter)>& names) {
    if (temps.empty()) return {};
    const std::vector<Path> first = names(1);
    for (std::size_t i = 0; i < temps.size(); ++i) flushFinished(temps[i], first.at(i));
    std::vector<Path> placed;
    // Puts back what took its name, for the caller to remove or to name again.
    auto putBack = [&] {
        for (std::size_t i = placed.size(); i-- > 0;) ::rename(placed[i].c_str(), temps[i].c_str());
        placed.clear();
    };
    for (unsigned long counter = 1; placed.size() < temps.size(); ++counter) {
        const std::vector<Path> candidates = names(counter);
        try {
            for (std::size_t i = 0; i < temps.size(); ++i) {
                if (!takeName(temps[i], candidates.at(i))) {
                    putBack();
                    break;
                }
                placed.push_back(candidates[i]);
            }
        } catch (...) {
            putBack();
            throw;
        }
    }
    try {
        // Each folder once: the set's names mostly share one.
        std::vector<Path> folders;
        for (const Path& p : placed) {
            if (std::find(folders.begin(), folders.end(), p.parent_path()) != folders.end())
                continue;
            folders.push_back(p.parent_path());
            flushFolderOf(p);
        }
    } catch (...) {
        putBack();
        throw;
    }
    for (const Path& p : placed) runoutputs::note(p);
    return placed;
}

bool isDirectory(const Path& path) {
    const std::string& native = path.native();
    if (!native.empty() && native.back() == '/') return true;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace quorvant
