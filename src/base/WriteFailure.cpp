/*
 * Turns an errno into words for the user, and finds a likely one when a library kept it to itself.
 * writeFailure trusts a telling errno first, then probes the file's size against the process
 * limit, and last the folder's file system and permissions.
 */
#include "base/WriteFailure.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvant {

std::string withReason(std::string_view sentence, int err) {
    std::string out(sentence);
    if (err == 0) return out;
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out + ": " + std::strerror(err) + ".";
}

int writeFailure(const Path& file, int seen) {
    switch (seen) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
        case EROFS:
        case EACCES:
        case EPERM:
            return seen;
        default:
            break;
    }
    struct stat st {};
    rlimit limit{};
    if (::stat(file.c_str(), &st) == 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur)
        return EFBIG;
    const Path folder = file.parent_path().empty() ? Path(".") : file.parent_path();
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0) {
        if (vfs.f_flag & ST_RDONLY) return EROFS;
        // What is left after a write ran out of room is less than the next write asked for.
        const unsigned long long blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
        // With 4096-byte fragments, 15 free blocks (61440 bytes) count as full and 16 don't. File
        // systems that report no inode total give f_files as 0, so their free count is ignored.
        if (blocks * vfs.f_frsize < (64u << 10) || (vfs.f_files > 0 && vfs.f_favail == 0))
            return ENOSPC;
    }
    if (::access(folder.c_str(), W_OK) != 0) return errno;
    return 0;
}

std::string readFailure(const Path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0;
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!read) return std::strerror(err);
    if (S_ISDIR(st.st_mode)) return "It\u2019s a folder";
    if (!S_ISREG(st.st_mode)) return "It isn\u2019t a regular file";
    return {};
}

}  // namespace quorvant
