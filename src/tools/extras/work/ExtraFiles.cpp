/*
 * Reads a file into memory through one descriptor: open, check its kind and size, then read to the
 * end. System failures go through one helper that adds the system's reason, while an oversized
 * file is reported as invalid input.
 */
#include "tools/extras/ExtraFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ToolError.hpp"

namespace quorvant::extras {

std::string quoted(const Path& file) {
    return "\u201c" + file.filename().string() + "\u201d";
}

namespace {

[[noreturn]] void unreadable(const Path& file, int err) {
    throw ToolError::failed("Couldn\u2019t read " + quoted(file) + ": " + std::strerror(err) + ".");
}

}  // namespace

std::string readWhole(const Path& file, std::uintmax_t maxBytes, const std::string& limitText) {
    // Non-blocking open, so a FIFO never holds the run up before it is refused.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) unreadable(file, errno);
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asking the descriptor, not the path, keeps these checks on the very file that was opened.
    if (::fstat(fd, &st) != 0) unreadable(file, errno);
    if (S_ISDIR(st.st_mode)) unreadable(file, EISDIR);
    if (!S_ISREG(st.st_mode)) unreadable(file, EINVAL);
    // A file of exactly maxBytes is accepted.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw ToolError::invalidInput(quoted(file) + " is larger than " + limitText + ".");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            unreadable(file, errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grew while it was read is held to the same bound.
        if (bytes.size() > maxBytes)
            throw ToolError::invalidInput(quoted(file) + " is larger than " + limitText + ".");
    }
    return bytes;
}

}  // namespace quorvant::extras
