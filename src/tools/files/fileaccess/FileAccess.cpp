/*
 * Wraps file system calls so that callers get a finished result or a ToolError naming the file and
 * the reason. Reading starts with openRegularForReading, whose descriptor readUpTo then drains
 * piece by piece; writeAll is the counterpart for output. These throw through fail, whereas
 * itemStatus and isFolderItself answer without throwing on a failed lookup, and renameNoReplace
 * returns an errno value. Output written under a hiddenTemporary name gets its final one through
 * publish.
 */
#include "tools/files/FileAccess.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Temporary.hpp"
#include "core/tool/OutputNaming.hpp"

namespace quorvant::files {

ToolError failure(const std::string& verb, const Path& file, int err) {
    std::string why = err == EISDIR        ? std::string("It\u2019s a folder.")
                      : err == kNotRegular ? std::string("It isn\u2019t a regular file.")
                                           : std::string(std::strerror(err)) + ".";
    return ToolError::failed("Couldn\u2019t " + verb + " \u201c" + displayName(file) +
                             "\u201d: " + why);
}

void fail(const std::string& verb, const Path& file, int err) {
    throw failure(verb, file, err);
}

void FileDescriptor::reset() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 stored, a second reset closes nothing, so a number the system has since reused is
    // left alone.
    fd_ = -1;
}

FileDescriptor openRegularForReading(const Path& file) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; cleared again for a file.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) fail("read", file, errno);
    struct stat st {};
    // The check asks the open descriptor, not the path, so the file examined is the one that will
    // be read even if the path changes meanwhile.
    if (::fstat(fd.get(), &st) != 0) fail("read", file, errno);
    if (S_ISDIR(st.st_mode)) fail("read", file, EISDIR);
    if (!S_ISREG(st.st_mode)) fail("read", file, kNotRegular);
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A single read may return less than asked, so it repeats until `size` bytes are in. A result
// below `size` therefore means the end of the file, and 0 that nothing was left.
std::size_t readUpTo(int fd, std::uint8_t* out, std::size_t size, const Path& file) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("read", file, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void writeAll(int fd, const void* data, std::size_t size, const Path& file) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", file, errno);
        }
        // Without this, a write that accepts nothing would repeat forever.
        if (n == 0) fail("write", file, EIO);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

ItemStatus itemStatus(const Path& item, bool followLinks) {
    ItemStatus s;
    struct statx sx {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, item.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        // Whatever the reason statx failed, the caller sees only the default status, with `exists`
        // not set here.
        return s;
    }
    s.exists = true;
    s.regular = S_ISREG(sx.stx_mode);
    s.directory = S_ISDIR(sx.stx_mode);
    s.link = S_ISLNK(sx.stx_mode);
    s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    s.inode = sx.stx_ino;
    s.size = static_cast<std::int64_t>(sx.stx_size);
    // stx_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are
    // 4096 bytes.
    s.allocated = static_cast<std::int64_t>(sx.stx_blocks) * 512;
    if (sx.stx_mask & STATX_BTIME)
        s.created = static_cast<double>(sx.stx_btime.tv_sec) + sx.stx_btime.tv_nsec / 1e9;
    if (sx.stx_mask & STATX_MTIME)
        s.modified = static_cast<double>(sx.stx_mtime.tv_sec) + sx.stx_mtime.tv_nsec / 1e9;
    return s;
}

bool isFolderItself(const Path& item) {
    const std::string& native = item.native();
    // A trailing slash makes the system follow a link to its folder, so such a path counts as a
    // folder without a lookup.
    if (!native.empty() && native.back() == '/') return true;
    struct stat st {};
    return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string displayName(const Path& file) {
    std::string native = file.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return Path(native).filename().string();
}

Path hiddenTemporary(const Path& folder) {
    return temporary::name(folder);
}

int renameNoReplace(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    // Other errors, such as EEXIST for a name in use, go straight back to the caller.
    if (err != EINVAL && err != ENOSYS) return err;
    // A file system without the no-replace rename: a hard link is just as exclusive (files only).
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

Path publish(
    const Path& temp, const Path& preferred,
    const std::function<Path(const std::function<bool(const Path&)>& taken)>& alternative) {
    return OutputNaming::publish(temp, preferred, [&](const OutputNaming::Take& take) {
        if (take(preferred)) return preferred;
        // Asking whether a candidate is taken is itself the attempt to take it, so `alternative`
        // must return the candidate that got false.
        return alternative([&](const Path& candidate) { return !take(candidate); });
    });
}

}  // namespace quorvant::files
