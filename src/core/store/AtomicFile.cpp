#include "core/store/AtomicFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvant::files {

namespace fs = std::filesystem;

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

FileRead readWhole(const fs::path& file, std::size_t maxBytes) {
    FileRead result;
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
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
        if (result.bytes.size() > maxBytes) {
            result.bytes.clear();
            return result;
        }
    }
    result.status = ReadStatus::ok;
    return result;
}

bool writeAtomically(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string tempName = ".";
    tempName += file.filename().string();
    tempName += ".XXXXXX";
    std::string temp = (folder / tempName).string();
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) return false;
    bool ok = ::fchmod(f.fd, 0600) == 0 && writeAll(f.fd, bytes) && ::fsync(f.fd) == 0;
    ok = ::close(f.fd) == 0 && ok;
    f.fd = -1;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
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
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quorvant::files
