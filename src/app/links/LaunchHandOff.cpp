/*
 * Settles where this user's instance files live, rewrites launch arguments so they no longer
 * depend on the working folder, and sends them over a local socket to a program that already runs.
 * The sender frames the arguments exactly as it gets them, so relative paths must be resolved
 * beforehand. Nothing is kept between calls.
 */
#include "app/links/LaunchHandOff.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/links/LaunchOptions.hpp"

namespace quorvant::links {

namespace {

// A folder we made for ourselves: a real directory, owned by us, closed to everyone else.
bool privateFolder(const std::filesystem::path& folder) {
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is ignored because the folder usually exists already; the checks below
    // decide.
    struct stat st {};
    // lstat doesn't follow a symbolic link, so a link under this name fails the directory test.
    if (::lstat(folder.c_str(), &st) != 0) return false;
    // Any permission bit for group or others refuses the folder: 0700 passes, 0750 doesn't.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// "scheme:" as a URL begins: a letter, then letters, digits, "+", "-" or ".".
bool hasScheme(const std::string& argument) {
    const auto colon = argument.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(argument[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(argument[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Works on the text alone, so the file needn't exist: "../b.png" from /work/in becomes
// /work/b.png.
std::string absolute(const std::string& argument, const std::filesystem::path& workingFolder) {
    // Joined to the folder, an empty argument would turn into the folder itself.
    if (argument.empty()) return argument;
    const std::filesystem::path path(argument);
    if (path.is_absolute()) return path.lexically_normal().string();
    return (workingFolder / path).lexically_normal().string();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a signal that ends the
        // process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::size_t kMaxFrame = 1 << 20;
constexpr char kAck = 'k';

}  // namespace

std::optional<std::filesystem::path> instanceFolder() {
    std::filesystem::path folder;
    // An unset, empty or relative value falls through to the temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        folder = std::filesystem::path(runtime) / "quorvant";
    } else {
        std::error_code ec;
        const auto tmp = std::filesystem::temp_directory_path(ec);
        if (ec) return std::nullopt;
        folder = tmp / ("quorvant-" + std::to_string(::getuid()));
    }
    if (!privateFolder(folder)) return std::nullopt;
    return folder;
}

std::vector<std::string> resolveLaunchArguments(const std::vector<std::string>& arguments,
                                                const std::filesystem::path& workingFolder) {
    std::vector<std::string> out = arguments;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Only entries before `i` have been rewritten, so the count is the same as for the
        // original arguments.
        const std::size_t taken = operandsAfter(out, i);
        if (const LaunchOption* option = launchOption(out[i])) {
            // Only file operands are paths; a tool id, an input text or a step name stays.
            const bool paths =
                option->operand == Operand::file || option->operand == Operand::files;
            for (std::size_t k = 1; k <= taken; ++k) {
                if (paths) out[i + k] = absolute(out[i + k], workingFolder);
            }
            // Steps over the operands; otherwise "case" in "--tool case" would be taken for an
            // opened file.
            i += taken;
        } else if (!isFlag(out[i]) && !hasScheme(out[i])) {
            out[i] = absolute(out[i], workingFolder);
        }
    }
    return out;
}

// {"--tool", "case"} gives 11 payload bytes (6 + 1 + 4) after the header 0, 0, 0, 11.
std::string encodeFrame(const std::vector<std::string>& arguments) {
    std::string payload;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) payload.push_back('\0');
        payload += arguments[i];
    }
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string frame{static_cast<char>((n >> 24) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
                      static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
    return frame + payload;
}

bool handOffToRunning(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments) {
    // The running program holds the instance lock; without it there is nobody to talk to.
    const auto lock = folder / "app.lock";
    // Without O_CREAT, a missing lock file simply means nothing is running.
    const int lockFd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (lockFd < 0) return false;
    int locked;
    // A shared lock, so two launches probing at once don't take each other for the running
    // program.
    while ((locked = ::flock(lockFd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Read before close(), which may change errno.
    const bool running = locked != 0 && errno == EWOULDBLOCK;
    ::close(lockFd);
    if (!running) return false;

    const std::string frame = encodeFrame(arguments);
    if (frame.size() - 4 > kMaxFrame) return false;
    const auto socketPath = (folder / "app.socket").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating NUL.
    if (socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        writeAll(fd, frame)) {
        // The running program answers once it has the whole frame.
        pollfd wait{fd, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&wait, 1, 3000)) < 0 && errno == EINTR) {
        }
        char answer = 0;
        // A closed connection also wakes poll, but then recv returns 0 and the launch counts as
        // not taken.
        taken = ready == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == kAck;
    }
    ::close(fd);
    return taken;
}

}  // namespace quorvant::links
