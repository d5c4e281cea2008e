/*
 * Runs other programs without a shell, finds them on PATH, starts detached ones and asks running
 * ones to end. Shell::run checks its input, makes the pipes, spawns the child in its own process
 * group and then drives one poll loop that feeds input, gathers output and watches for a stop, the
 * time limit and the child's end. Cleanup rests on destructors: whichever way run is left, Fd
 * closes the descriptors and Child kills and reaps. Failures to start surface as ShellLaunchError,
 * a stop as ShellCancelled, and an unsuccessful run as ToolError.
 */
#include "platform/shell/Shell.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "base/SigpipeGuard.hpp"
#include "base/ToolError.hpp"
#include "base/Utf8.hpp"

extern char** environ;

namespace quorvant {

// The errno value travels in the system_error code, so a caller can tell a missing program
// (ENOENT) from a refused argument (EINVAL).
ShellLaunchError::ShellLaunchError(int error, const std::string& program)
    : std::system_error(error, std::generic_category(),
                        "Couldn\u2019t start \u201c" + program + "\u201d") {}

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    // The source lets go before reset closes the old descriptor, so even a self-move keeps its
    // descriptor open.
    Fd& operator=(Fd&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Pipe makePipe(const std::string& program) {
    int fds[2];
    // Close-on-exec is set in the same call that makes the pipe, leaving no moment in which a
    // spawn on another thread could inherit it.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ShellLaunchError(errno, program);
    Pipe p;
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    return p;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Is `cp` white space or a line break as Unicode counts them?
bool isSpace(char32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680)
        return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// The code point that starts at `i` of valid UTF-8, and its length.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t* length) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length. For E2 80 83, n is 3 and the lead contributes 2; the two
    // following bytes make it 0x80 and then 0x2003, an em space.
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Keeps the reads inside the string when a sequence is cut off at its end.
    n = std::min(n, s.size() - i);
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    *length = n;
    return cp;
}

// Works by whole code points at both ends, so a multi-byte space is removed entirely and no
// character is split. The text must already be valid UTF-8; a string of nothing but spaces gives
// an empty one.
std::string trimmed(const std::string& s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t n = 0;
        if (!isSpace(decodeAt(s, begin, &n))) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t n = 0;
        if (!isSpace(decodeAt(s, start, &n))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// The child and its process group: killed and reaped whatever way the run ends.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {
        // Where the kernel can't supply a pidfd this holds -1, and run falls back to asking at
        // short intervals.
        pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    }
    ~Child() {
        // Reached when an exception leaves run before finish. The negative id addresses the whole
        // group, whose id equals the child's pid because spawn makes it the leader. SIGKILL can't
        // be ignored, so the wait that follows is for a process already told to die.
        if (!reaped_) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    int pidfd() const { return pidfd_.get(); }
    // Has it ended? It stays a zombie, so its group id cannot be reused meanwhile.
    bool exited() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }
    // Kills whatever is left of its group (a helper it started, say) and takes its status.
    int finish() {
        ::kill(-pid_, SIGKILL);
        // Reaping must follow the kill: it frees the pid, after which the same number could belong
        // to a stranger's group.
        return reap();
    }

  private:
    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }
    pid_t pid_;
    Fd pidfd_;
    bool reaped_ = false;
};

// Wakes the poll loop when the run's stop token fires.
struct StopWake {
    Pipe pipe;
};

std::string programName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A child of a run gets its own process group, to be killed with it; a detached one its own
// session, so that it outlives us and no terminal's signals reach it.
enum class Session { group, own };

// Starts the program and returns its pid, which the caller must reap. The three descriptors stay
// the caller's to close. A null environment means the child inherits ours.
pid_t spawn(const std::string& path, const std::vector<std::string>& arguments, int in, int out,
            int err, Session session = Session::group,
            const std::vector<std::string>* environment = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lack close-on-exec, so 0, 1 and 2 survive into the new program
    // although the originals were opened with it.
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    // Nothing else of ours reaches the child, whatever was opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // A blocked-signal mask is inherited across exec; an empty one keeps the child from ignoring a
    // SIGTERM that the calling thread happens to block.
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals this program ignores (SIGPIPE) are default again in the child.
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (session == Session::own) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        // Group 0 means a new group named after the child's own pid, which is what lets Child
        // signal it as -pid.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> argv;
    // Two more than the arguments: the program's path as argv[0] and the closing null. The
    // pointers borrow from the strings, which outlive the call.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> envp;
    if (environment) {
        envp.reserve(environment->size() + 1);
        for (const std::string& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not promise to set errno, so rc is what
    // goes into the exception.
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(),
                                 environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw ShellLaunchError(rc, path);
    return pid;
}

std::string formatSeconds(std::chrono::milliseconds limit) {
    // Rounds up, so a limit under a second is not reported as 0: 1 ms gives "1 second", 1500 ms
    // gives (1500 + 999) / 1000 = "2 seconds".
    const auto seconds = (limit.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

std::string Shell::run(const std::string& path, const std::vector<std::string>& arguments) {
    return run(path, arguments, Options{});
}

std::string Shell::run(const std::string& path, const std::vector<std::string>& arguments,
                       const Options& options) {
    // Only an absolute path names one program; anything else would depend on where we run.
    if (path.empty() || path.front() != '/') throw ShellLaunchError(ENOENT, path);
    // The child receives C strings, so an embedded NUL would silently cut the argument short.
    for (const std::string& a : arguments)
        if (a.find('\0') != std::string::npos) throw ShellLaunchError(EINVAL, path);
    // Entries need the form NAME=value with a name: "A=" passes, "=x" and "A" don't. An empty
    // entry fails on the missing "=" before front() is reached.
    if (options.environment)
        for (const std::string& e : *options.environment)
            if (e.find('\0') != std::string::npos || e.find('=') == std::string::npos ||
                e.front() == '=')
                throw ShellLaunchError(EINVAL, path);
    // A stop that came early ends the run before anything is started.
    if (options.stop.stop_requested()) throw ShellCancelled();

    Pipe out = makePipe(path);
    Pipe err = makePipe(path);
    Pipe in;
    // Without input, in.write stays at -1, which the loop takes as nothing to feed; the child
    // reads an immediate end from /dev/null.
    if (options.input) {
        in = makePipe(path);
    } else {
        in.read.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (in.read.get() < 0) throw ShellLaunchError(errno, path);
    }
    // Declared before onStop so that it is destroyed after it: the callback's destructor waits for
    // a call in progress on another thread, which still needs this pipe.
    StopWake wake{makePipe(path)};
    // The callback runs in the thread that requests the stop, which must not be held up by a full
    // pipe.
    setNonBlocking(wake.pipe.write.get());
    std::stop_callback onStop(options.stop, [&wake] {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake.pipe.write.get(), &byte, 1);
    });

    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process.
    // The input loop needs the failed write instead, to give up feeding.
    SigpipeGuard sigpipe;
    // The pid goes straight into a Child, so whatever throws from here on still kills and reaps
    // it.
    Child child(spawn(path, arguments, in.read.get(), out.write.get(), err.write.get(),
                      Session::group, options.environment ? &*options.environment : nullptr));
    // Only the child holds these ends now, so the pipes end when it (and what it started) does.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    // One thread serves all the pipes, so no read or write may block. A pipe's two ends carry
    // separate flags, so the child's ends stay blocking as programs expect.
    setNonBlocking(out.read.get());
    setNonBlocking(err.read.get());
    if (options.input) setNonBlocking(in.write.get());

    const std::string name = programName(path);
    const auto started = std::chrono::steady_clock::now();
    // A limit of zero or less means none.
    const bool timed = options.timeLimit.count() > 0;
    std::string stdoutBytes;
    std::string stderrBytes;
    std::size_t written = 0;
    std::array<char, 65536> buffer{};

    // Both streams count towards one cap, and output of exactly the cap's size is still accepted.
    auto overCap = [&] { return stdoutBytes.size() + stderrBytes.size() > options.outputCap; };
    // Reads what `fd` has now; false at its end.
    auto drain = [&](Fd& fd, std::string& into) {
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n > 0) {
                into.append(buffer.data(), static_cast<std::size_t>(n));
                // Leaves at once, since a child that writes without pause could otherwise hold the
                // loop here; the caller then throws.
                if (overCap()) return true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            // End of file, or a read error other than the two above. Closing sets the descriptor
            // to -1, which keeps it out of the next poll.
            fd.reset();
            return false;
        }
    };
    auto throwOverCap = [&] {
        throw ToolError::failed("\u201c" + name + "\u201d wrote more than " +
                                std::to_string(options.outputCap >> 20) + " MB and was stopped.");
    };

    bool ended = false;
    // Ends with the child's exit, not with the end of its pipes, which a helper could hold open
    // for long afterwards.
    while (!ended) {
        // One slot for each add below; closed descriptors are left out.
        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        const auto add = [&](int fd, short events) {
            if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
        };
        add(out.read.get(), POLLIN);
        add(err.read.get(), POLLIN);
        add(in.write.get(), POLLOUT);
        add(wake.pipe.read.get(), POLLIN);
        add(child.pidfd(), POLLIN);

        // With a pidfd, poll wakes when the child exits and can wait indefinitely; without one, it
        // wakes every 50 ms to ask.
        int timeout = child.pidfd() >= 0 ? -1 : 50;
        if (timed) {
            const auto left =
                options.timeLimit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started);
            if (left.count() <= 0)
                throw ToolError::failed("\u201c" + name + "\u201d took longer than " +
                                        formatSeconds(options.timeLimit) + " and was stopped.");
            // Capping at a minute keeps the value within an int. A limit of 90 s is waited out in
            // rounds, the time left being worked out afresh in each.
            const int ms = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        const int ready = ::poll(fds.data(), count, timeout);
        // An interrupted poll is no failure: the pass goes on, and the non-blocking reads find
        // whatever is there.
        if (ready < 0 && errno != EINTR) throw ToolError::failed(std::strerror(errno));
        // The token decides, not the wake pipe, whose byte only serves to end the poll and is
        // never read.
        if (options.stop.stop_requested()) throw ShellCancelled();

        // Which descriptors poll reported doesn't matter: each open one is simply tried, and one
        // with nothing ready returns at once.
        if (out.read.get() >= 0) drain(out.read, stdoutBytes);
        if (err.read.get() >= 0) drain(err.read, stderrBytes);
        if (overCap()) throwOverCap();

        if (in.write.get() >= 0) {
            const std::string& text = *options.input;
            // Writes until the pipe is full; written carries the position over to the next pass,
            // so reading and writing alternate and neither side waits on the other for ever.
            while (written < text.size()) {
                const ssize_t n = ::write(in.write.get(), text.data() + written,
                                          std::min<std::size_t>(text.size() - written, 65536));
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno == EAGAIN) break;
                // The child stopped reading: the rest of its input is of no use to it.
                written = text.size();
            }
            // Closing is what tells the child its input is complete. Empty input gets here on the
            // first pass.
            if (written >= text.size()) in.write.reset();
        }

        // Asked after the reads, so bytes written between them and the exit are left for the drain
        // below.
        ended = child.exited();
    }
    // The child is gone; a helper it left behind may still hold the pipes, so take only what is
    // there now.
    if (out.read.get() >= 0) drain(out.read, stdoutBytes);
    if (err.read.get() >= 0) drain(err.read, stderrBytes);
    if (overCap()) throwOverCap();
    const int status = child.finish();

    // A child killed by a signal has no exit status and counts as failed. Repair waits for the
    // whole output, because a single read may end in the middle of a character.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return utf8::repair(stdoutBytes);
    // The child's own error text becomes the message, and is empty if it wrote none. Repair comes
    // first since trimmed relies on valid UTF-8.
    throw ToolError::failed(trimmed(utf8::repair(stderrBytes)));
}

std::optional<std::string> Shell::find(const std::string& name) {
    // Only a bare name is looked up; a slash would lead out of the PATH folder being searched.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        // Without a further colon the count is npos, which takes the rest. "/usr/bin::bin:/bin"
        // yields four entries, of which the second and third are skipped.
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        // An empty or relative entry means the current folder, which is no place to run from.
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = std::string(folder) + "/" + name;
        struct stat info {};
        // Folders can pass the X_OK test too, hence the check for a regular file; stat follows
        // links, so a link to a program counts.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// Throws if the program can't be started; how it fares afterwards is not reported.
void Shell::startDetached(const std::string& path, const std::vector<std::string>& arguments) {
    if (path.empty() || path.front() != '/') throw ShellLaunchError(ENOENT, path);
    for (const std::string& a : arguments)
        if (a.find('\0') != std::string::npos) throw ShellLaunchError(EINVAL, path);
    // Serves as input, output and errors. Ours closes on return, while the child keeps its copies.
    Fd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null.get() < 0) throw ShellLaunchError(errno, path);
    const pid_t pid = spawn(path, arguments, null.get(), null.get(), null.get(), Session::own);
    // Only its exit status is collected, so that it leaves no zombie behind in a long-running
    // program; nobody waits for it to finish.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Sends SIGTERM to this user's processes of that name and waits up to `wait` for them to go. The
// result counts those signalled, some of which may still be running when the time is up.
std::size_t Shell::endProcesses(const std::string& name, std::chrono::milliseconds wait) {
    // The kernel keeps the first 15 bytes of a process's name.
    const std::string wanted = name.substr(0, 15);
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    std::vector<pid_t> asked;
    std::error_code ec;
    // If /proc can't be opened, the error code makes this an empty loop and the result 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pidText = entry.path().filename().string();
        if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(),
                                            [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(pidText.c_str(), nullptr, 10));
        struct stat info {};
        // A process may vanish while the list is read; the failed stat then passes over it.
        if (pid == self || ::stat(entry.path().c_str(), &info) != 0 || info.st_uid != me) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string processName;
        // Compared in shortened form, so "gnome-calculator" is sought as "gnome-calculato", and
        // names alike in their first 15 bytes all match.
        if (!std::getline(comm, processName) || processName != wanted) continue;
        // A process that couldn't be signalled is neither counted nor waited for.
        if (::kill(pid, SIGTERM) == 0) asked.push_back(pid);
    }
    // Gone, or only a zombie its parent has yet to collect.
    auto gone = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // The name stands in parentheses and may contain some itself, so the last one counts: in
        // "12 (a) b) Z 1" the state is two characters after it.
        const std::size_t close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
    };
    const auto until = std::chrono::steady_clock::now() + wait;
    // Looks before sleeping, so with nothing signalled, or a wait of zero, it returns without
    // delay.
    while (!std::all_of(asked.begin(), asked.end(), gone) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return asked.size();
}

}  // namespace quorvant
