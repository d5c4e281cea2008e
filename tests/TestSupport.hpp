// Helpers shared by tests: a scratch folder removed at the end of each test, and running a built
// program with its output, errors and exit status collected.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvant::testing {

// The message `f` fails with, or "(no error)" when it returns.
inline std::string errorMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "quorvant-test-XXXXXX").string();
        path_ = ::mkdtemp(templ.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file with the given contents and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& contents = "x") const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }

  private:
    std::filesystem::path path_;
};

struct ProgramOptions {
    // Piped to standard input; without it standard input is /dev/null.
    std::optional<std::string> input;
    // Added to the test's own environment.
    std::vector<std::string> extraEnv;
    // The whole environment instead of the test's own.
    std::optional<std::vector<std::string>> env;
    // Standard output opened on this file (e.g. /dev/full) instead of collected.
    std::optional<std::string> stdoutFile;
    // Standard output closed before the program starts.
    bool closeStdout = false;
    // A limit on the program's address space, in bytes.
    std::optional<rlim_t> addressSpace;
    // A program still running then is killed; the run reports it.
    std::chrono::seconds timeLimit{300};
};

struct ProgramRun {
    std::string out, err;
    int code = -1;   // the exit status; -1 when it didn't exit by itself
    int signal = 0;  // the signal that ended it, if one did
    bool timedOut = false;
};

namespace detail {

// The child's environment: the given one or the test's own, with the extra variables added.
inline std::vector<std::string> environment(const ProgramOptions& options) {
    std::vector<std::string> env;
    if (options.env) {
        env = *options.env;
    } else {
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
    }
    env.insert(env.end(), options.extraEnv.begin(), options.extraEnv.end());
    return env;
}

inline std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace detail

// Runs `program` with `args`. Standard output and error are read together as they come, and the
// input is written from its own thread, so that no amount of either can make the two sides wait on
// each other.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramOptions& options = {}) {
    ProgramRun run;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return run;
    // Everything the child needs is made before it forks: after the fork it only calls what is
    // safe in a child of a threaded process.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = detail::environment(options);
    auto cargv = detail::cStrings(argv);
    auto cenv = detail::cStrings(env);
    const std::string stdoutFile = options.stdoutFile.value_or("");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.input) {
            ::dup2(in[0], 0);
        } else {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
        }
        if (options.closeStdout) {
            ::close(1);
        } else if (!stdoutFile.empty()) {
            const int file = ::open(stdoutFile.c_str(), O_WRONLY);
            ::dup2(file, 1);
        } else {
            ::dup2(out[1], 1);
        }
        ::dup2(err[1], 2);
        ::signal(SIGPIPE, SIG_DFL);  // the test ignores it; the program must not inherit that
        if (options.addressSpace) {
            const rlimit limit{*options.addressSpace, *options.addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execve(program.c_str(), cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        for (int fd : {in[1], out[0], err[0]}) ::close(fd);
        return run;
    }
    // A program that stops reading ends the write, not the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([fd = in[1], &options] {
        if (options.input) {
            const char* p = options.input->data();
            std::size_t left = options.input->size();
            while (left > 0) {
                const ssize_t n = ::write(fd, p, left);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    });
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) ::close(f.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    writer.join();
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// Starts `program` in the background with every standard stream on /dev/null; the caller ends
// it. The same environment rules as `runProgram`.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const ProgramOptions& options = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = detail::environment(options);
    auto cargv = detail::cStrings(argv);
    auto cenv = detail::cStrings(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(program.c_str(), cargv.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace quorvant::testing
