// quorvant: command-line verbs run one tool headlessly and exit; anything else starts the
// desktop program.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/headless/Headless.hpp"
#include "core/module/ModuleLoader.hpp"
#include "core/util/Utf8.hpp"

namespace {

void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

const char* const kNotText = "Standard input isn\u2019t UTF-8 text.";

// Standard input a piece at a time, checked to be UTF-8 text as it passes.
class StdinTextStream : public quorvant::TextStream {
  public:
    std::size_t read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw quorvant::ToolError::failed("Standard input couldn\u2019t be read.");
            const auto got = static_cast<std::size_t>(n);
            const bool valid = got > 0 ? validator_.feed({buffer, got}) : validator_.finish();
            if (!valid) throw quorvant::ToolError::invalidInput(kNotText);
            return got;
        }
    }

  private:
    quorvant::utf8::Validator validator_;
};

int runCommandLine(const std::vector<std::string>& args) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    quorvant::headless::StdinSupplier stdinSupplier = [terminal]() -> std::optional<std::string> {
        if (terminal) return std::nullopt;
        std::string data;
        // A file on standard input says how big it is: one allocation, no regrowth.
        struct stat info {};
        if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            data.reserve(static_cast<std::size_t>(info.st_size) + 1);
        }
        StdinTextStream stream;
        char buffer[1 << 16];
        while (const std::size_t n = stream.read(buffer, sizeof buffer)) data.append(buffer, n);
        return data;
    };
    quorvant::headless::StdinStream stdinStream =
        [terminal]() -> std::unique_ptr<quorvant::TextStream> {
        if (terminal) return nullptr;
        return std::make_unique<StdinTextStream>();
    };
    auto result = quorvant::headless::main(args, stdinSupplier, stdinStream);
    if (!result.out.empty()) {
        if (result.out.back() != '\n') result.out += '\n';
        writeAll(STDOUT_FILENO, result.out);
    }
    if (!result.err.empty()) writeAll(STDERR_FILENO, result.err + "\n");
    return result.code;
}

// The desktop program lives in its own module so that a command-line run never maps Qt.
int runDesktopProgram(int argc, char** argv) {
    using AppEntry = int (*)(int, char**);
    std::string lastError;
    for (const auto& folder : quorvant::ModuleLoader::searchPath()) {
        const std::filesystem::path candidate = folder / "libquorvant-app.so";
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) continue;
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* err = ::dlerror();
            lastError = err ? err : "unknown error";
            continue;
        }
        // Never closed: Qt registers exit handlers that must outlive the event loop.
        if (auto entry = reinterpret_cast<AppEntry>(::dlsym(handle, "quorvant_app_main"))) {
            return entry(argc, argv);
        }
        lastError = candidate.string() + " has no desktop program in it";
    }
    writeAll(STDERR_FILENO,
             lastError.empty()
                 ? std::string("Quorvant\u2019s desktop program isn\u2019t installed "
                               "(libquorvant-app.so wasn\u2019t found). The command line still "
                               "works: run \u201cquorvant help\u201d.\n")
                 : "Quorvant\u2019s desktop program couldn\u2019t be started: " + lastError + "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && quorvant::headless::verbs().count(args.front()))
        return runCommandLine(args);
    return runDesktopProgram(argc, argv);
}
