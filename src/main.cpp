// quorvant: command-line verbs run one tool headlessly and exit; anything else starts the
// desktop program.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/AppTable.h"
#include "app/links/LaunchHandOff.hpp"
#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"
#include "base/PublishedItems.hpp"
#include "base/StopSignals.hpp"
#include "base/Temporary.hpp"
#include "base/Utf8.hpp"
#include "core/headless/Headless.hpp"
#include "core/tool/ResultWriter.hpp"

namespace {

// Whether descriptors 0, 1 and 2 were closed when the program started.
bool startedClosed[3] = {false, false, false};

// A closed standard descriptor is given /dev/null, so that no file or socket opened later takes
// its number and receives what was meant for the terminal.
void reserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        startedClosed[fd] = true;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view text) {
    if (fd <= 2 && startedClosed[fd]) return EBADF;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

void say(const std::string& line) {
    writeAll(STDERR_FILENO, line);
    writeAll(STDERR_FILENO, "\n");
}

// How long a run's work has to come back once asked to stop, and what the run then says.
constexpr int kStopGrace = 1000;
const char* const kCancelled = "Cancelled.\n";

const char* const kNotText = "Standard input isn\u2019t UTF-8 text.";

// The most standard input a text tool is given. Text is held in memory whole, often several
// times over while a tool works on it, and a pipe may never end (/dev/zero): past this the run
// stops with a sentence rather than filling the computer's memory.
constexpr std::size_t kStandardInputLimit = std::size_t{512} << 20;

const char* const kTooLong = "Standard input is longer than 512 MiB, the most a text tool reads.";

// Standard input a piece at a time, checked to be UTF-8 text as it passes. A stop request ends
// a read that waits for more, as it ends any other part of the run.
class StdinTextStream : public quorvant::TextStream {
  public:
    explicit StdinTextStream(std::stop_token stop) : stop_(std::move(stop)) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        for (;;) {
            if (stop_.stop_requested()) throw quorvant::Cancelled();
            // Waits a moment at a time, so that a pipe with nothing to say can still be stopped.
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            const int polled = ::poll(&ready, 1, 100);
            if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
            const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) throw quorvant::ToolError::failed("Standard input couldn’t be read.");
            const auto got = static_cast<std::size_t>(n);
            total_ += got;
            if (total_ > kStandardInputLimit) throw quorvant::ToolError::invalidInput(kTooLong);
            const bool valid = got > 0 ? validator_.feed({buffer, got}) : validator_.finish();
            if (!valid) throw quorvant::ToolError::invalidInput(kNotText);
            return got;
        }
    }

    // A file on standard input says how big it is; one over the limit fails before any of it
    // is read.
    std::size_t sizeHint() const override {
        struct stat info {};
        if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            const auto size = static_cast<std::size_t>(info.st_size);
            if (size > kStandardInputLimit) throw quorvant::ToolError::invalidInput(kTooLong);
            return size;
        }
        return 0;
    }

  private:
    std::stop_token stop_;
    std::size_t total_ = 0;
    quorvant::utf8::Validator validator_;
};

std::string resultWriteFailure(int error) {
    return std::string("Couldn\u2019t write the result: ") + std::strerror(error) + ".";
}

// Standard output for a text result passed on as it is made; remembers whether anything went
// and how it ended, for the line feed after it.
class StdoutSink final : public quorvant::TextSink {
  public:
    void write(std::string_view piece) override {
        if (piece.empty()) return;
        if (const int error = writeAll(STDOUT_FILENO, piece); error != 0)
            throw quorvant::ToolError::failed(resultWriteFailure(error));
        wrote_ = true;
        last_ = piece.back();
    }
    bool wrote() const { return wrote_; }
    char last() const { return last_; }

  private:
    bool wrote_ = false;
    char last_ = 0;
};

int runCommandLine(const std::vector<std::string>& args) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1 || startedClosed[STDIN_FILENO];
    // A stopped run unwinds like one stopped in the desktop program, and removes what it began.
    // Only a run has work to stop: listing and help start no watcher.
    // Work held inside a library never looks at the request: a second after it the run ends
    // itself, what it had begun and published removed, as a second signal ends it at once.
    std::optional<quorvant::StopSignals> signals;
    if (!args.empty() && args.front() == "run") {
        quorvant::published::arm();
        signals.emplace(
            quorvant::StopSignals::Ending{std::chrono::milliseconds(kStopGrace), kCancelled});
    }
    const std::stop_token stop = signals ? signals->token() : std::stop_token();
    quorvant::headless::StdinStream stdinStream =
        [terminal, stop]() -> std::unique_ptr<quorvant::TextStream> {
        if (terminal) return nullptr;
        return std::make_unique<StdinTextStream>(stop);
    };
    StdoutSink sink;
    auto result = quorvant::headless::main(args, {}, stdinStream, stop, &sink);
    if (signals) signals->workReturned();
    if (signals && signals->received() != 0) {
        quorvant::temporary::removeOwn();
        if (!result.err.empty() && signals->claimLastWord()) say(result.err);
        return signals->exitCode();
    }
    if (!result.err.empty()) say(result.err);
    // What the run passed on as it went came first; the rest of the result is written as it is,
    // and the line feed after the whole, so that a large result is never copied to add one
    // character. A run that failed after passing some of its result on ends where it was cut.
    if (!result.out.empty() || (sink.wrote() && result.code == 0)) {
        const char last = result.out.empty() ? sink.last() : result.out.back();
        int error = writeAll(STDOUT_FILENO, result.out);
        if (error == 0 && last != '\n') error = writeAll(STDOUT_FILENO, "\n");
        if (error != 0) {
            say(resultWriteFailure(error));
            return 1;
        }
    }
    return result.code;
}

// The desktop program lives in its own module so that a command-line run never maps Qt. When it
// already runs, the arguments go to it from here, before any of Qt is loaded. Paths are made
// absolute first: the running program has a working folder of its own.
int runDesktopProgram(int argc, char** argv) {
    std::error_code ec;
    const auto workingFolder = std::filesystem::current_path(ec);
    std::vector<std::string> resolved(argv + 1, argv + argc);
    // A window process the running program started for itself: its arguments are its own.
    const bool windowProcess = !resolved.empty() && resolved.front() == "--window-process";
    if (!ec && !windowProcess)
        resolved = quorvant::links::resolveLaunchArguments(resolved, workingFolder);
    if (const auto folder = quorvant::links::instanceFolder(); folder && !windowProcess) {
        if (quorvant::links::handOffToRunning(*folder, resolved)) return 0;
    }
    std::vector<char*> resolvedArgv{argv[0]};
    for (auto& argument : resolved) resolvedArgv.push_back(argument.data());
    resolvedArgv.push_back(nullptr);

    auto& loader = quorvant::ModuleLoader::shared();
    if (!loader.locate(quorvant::kAppModule)) {
        say("Quorvant\u2019s desktop program isn\u2019t installed (libquorvant-app.so wasn\u2019t "
            "found). The command line still works: run \u201cquorvant help\u201d.");
        return 1;
    }
    const QuorvantAppTable* table = nullptr;
    try {
        table = loader.function<QuorvantAppTableFunction>(quorvant::kAppModule,
                                                          QUORVANT_APP_TABLE_SYMBOL)();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        say(std::string("Quorvant\u2019s desktop program couldn\u2019t be started: ") + e.what());
        return 1;
    }
    if (!table || table->header.abi_version != QUORVANT_APP_ABI ||
        table->header.size != sizeof(QuorvantAppTable)) {
        say("Quorvant\u2019s desktop program couldn\u2019t be started: libquorvant-app.so is from "
            "another build.");
        return 1;
    }
    return table->run(static_cast<int>(resolved.size()) + 1, resolvedArgv.data());
}

}  // namespace

int main(int argc, char** argv) {
    reserveStandardDescriptors();
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && quorvant::headless::verbs().count(args.front()))
            return runCommandLine(args);
        // A slip of the keys in a verb is said as such, instead of starting the desktop program.
        if (!args.empty() && quorvant::headless::misspeltVerb(args.front())) {
            const auto result = quorvant::headless::main(args);
            say(result.err);
            return result.code;
        }
        return runDesktopProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        say("Not enough memory for this input.");
        return 1;
    }
}
