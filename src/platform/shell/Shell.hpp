// The one place the program starts other programs: an absolute path and an argument vector,
// never a shell string. The child gets no descriptor of ours, its own process group, and is
// killed with that group when its time is up, its output grows past the cap or the run is
// cancelled.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

namespace quorvant {

// The program could not be started (missing, not executable, not an absolute path …): nothing
// ran. Deliberately not a ToolError: its description is the system's own.
class ShellLaunchError : public std::system_error {
  public:
    ShellLaunchError(int error, const std::string& program);
};

// The run's stop token fired; the child has been killed and reaped. Callers with a tool context
// turn this into their run's cancellation.
class ShellCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "Cancelled."; }
};

class Shell {
  public:
    // Everything a child writes, standard output and error together, at most this much.
    static constexpr std::size_t kOutputCap = std::size_t{256} << 20;

    struct Options {
        // Written to the child's standard input, which is then closed; without it the child
        // reads an empty standard input (/dev/null).
        std::optional<std::string> input;
        // Zero: no limit.
        std::chrono::milliseconds timeLimit{0};
        std::stop_token stop;
        std::size_t outputCap = kOutputCap;
        // The child's whole environment, each entry "NAME=value"; without it the child gets
        // ours.
        std::optional<std::vector<std::string>> environment;
    };

    // Runs `path` with `arguments` (each reaches the program as it is) and returns its standard
    // output, UTF-8 with invalid bytes repaired, untrimmed. A non-zero exit status or a signal
    // throws ToolError.failed with the program's standard error, repaired and trimmed (empty when
    // it wrote none). Throws ShellLaunchError when it cannot start; ToolError.failed when it runs
    // past the time limit or writes past the cap; ShellCancelled when stopped.
    static std::string run(const std::string& path, const std::vector<std::string>& arguments);
    static std::string run(const std::string& path, const std::vector<std::string>& arguments,
                           const Options& options);

    // The absolute path of the first executable file `name` in the folders of $PATH (relative
    // folders skipped); none when no folder holds one. `name` must be a plain file name.
    static std::optional<std::string> find(const std::string& name);

    // Starts `path` with `arguments` and leaves it running on its own: a new session, standard
    // input and output on /dev/null, reaped in the background when it ends, never waited for.
    // Throws ShellLaunchError when it cannot start.
    static void startDetached(const std::string& path, const std::vector<std::string>& arguments);

    // Asks every process of this user whose name is `name` to end (SIGTERM) and waits up to
    // `wait` for them to be gone. Returns how many were asked.
    static std::size_t endProcesses(const std::string& name, std::chrono::milliseconds wait);

    Shell() = delete;
};

}  // namespace quorvant
