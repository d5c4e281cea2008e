/*
 * Reads whole files under a size cap and replaces them by writing a temporary file in the target's
 * folder, flushing it and renaming it into place. A file its caller can't use can be renamed aside
 * instead. Failures come back as a status, false, an empty optional or a lock that isn't held.
 * Nothing here takes a FileLock by itself, so a caller that wants load, change and save kept apart
 * from other processes holds one across all three.
 */
#include "core/store/AtomicFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quorvant::files {

namespace fs = std::filesystem;

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A write may take only part of the bytes, so the view shrinks by what was accepted until it is
// empty. On false, errno holds the cause; a write of 0 bytes sets none, hence EIO.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Where a write to `file` lands: the file itself, or the end of its chain of symbolic links.
// Replacing the link instead would leave the old content readable at the target.
fs::path writeTarget(const fs::path& file) {
    fs::path at = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) return at;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec || next.empty()) return at;
        // A relative link counts from the folder of the link, not the working directory: /a/cfg
        // pointing to ../b/real becomes /a/../b/real. The hop limit ends a circle of links.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

}  // namespace

FileRead readWhole(const fs::path& file, std::size_t maxBytes) {
    FileRead result;
    // Non-blocking, so a FIFO in the file's place fails the type check below instead of waiting
    // for a writer that never comes.
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (f.fd < 0) {
        // Only ENOENT counts as missing. A caller may start afresh on missing, so any other error
        // must stay apart as failed, which is also the status of the early returns below.
        result.status = errno == ENOENT ? ReadStatus::missing : ReadStatus::failed;
        return result;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > maxBytes) {
        return result;
    }
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        result.bytes.append(buf, static_cast<std::size_t>(n));
        // The size is checked again while reading because the file can grow after fstat.
        if (result.bytes.size() > maxBytes) {
            result.bytes.clear();
            return result;
        }
    }
    result.status = ReadStatus::ok;
    return result;
}

unsigned newFileMode() {
    // Linux says the umask in the process's status; 022, the usual one, where it can't be read.
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            // sscanf stores into mask only on a match, so 022 survives when no line fits. A mask
            // of 022 gives 0644, and 027 gives 0640.
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        }
        std::fclose(status);
    }
    return 0666u & ~mask;
}

bool writeAtomically(const fs::path& requested, std::string_view bytes, std::error_code* error,
                     unsigned mode) {
    const auto fail = [error](int err) {
        if (error) *error = std::error_code(err, std::generic_category());
        return false;
    };
    const fs::path file = writeTarget(requested);
    // The temporary file shares the target's folder because a rename can't cross file systems.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string tempName = ".";
    tempName += file.filename().string();
    tempName += ".XXXXXX";
    std::string temp = (folder / tempName).string();
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) return fail(errno);
    int err = 0;
    // fchmod sets the exact mode whatever the umask. The fsync has to come before the rename, or a
    // crash could leave the new name on content that never reached the disk.
    if (::fchmod(f.fd, static_cast<mode_t>(mode)) != 0 || !writeAll(f.fd, bytes) ||
        ::fsync(f.fd) != 0)
        err = errno;
    if (::close(f.fd) != 0 && err == 0) err = errno;
    // Cleared so that the destructor doesn't close the number a second time, when another thread
    // may already have it for a new file.
    f.fd = -1;
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    // Make the rename itself durable.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // The result is ignored on purpose: the new content is already in place, so reporting failure
    // would wrongly say that the old file remains.
    if (dir.fd >= 0) ::fsync(dir.fd);
    if (error) error->clear();
    return true;
}

std::optional<fs::path> keepAside(const fs::path& file) {
    const fs::path folder = file.parent_path();
    const std::string stem = file.stem().string();
    const std::string ext = file.extension().string();
    for (int n = 1; n <= 1000; ++n) {
        std::string name = stem;
        name += ".unreadable";
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ext;
        const fs::path target = folder / name;
        // The kernel refuses an existing target in the same step as the rename, so no other
        // process can slip a file in between. For clipboard.bin the names tried are
        // clipboard.unreadable.bin, then clipboard.unreadable-2.bin; only a taken name leads to
        // the next.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

FileLock::FileLock(const fs::path& lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) return;
    struct stat st {};
    int locked = -1;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        // Waits until the present holder lets go. The lock belongs to this open descriptor, so a
        // second FileLock on the same file waits even within one process.
        while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    if (locked != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvant::files
