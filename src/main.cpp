// quorvant: command-line verbs run one tool headlessly and exit; anything else starts the
// desktop program.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

int runCommandLine(const std::vector<std::string>& args) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    quorvant::headless::StdinSupplier stdinSupplier = [terminal]() -> std::optional<std::string> {
        if (terminal) return std::nullopt;
        std::string data;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        if (!quorvant::utf8::isValid(data)) {
            throw quorvant::ToolError::invalidInput("Standard input isn\u2019t UTF-8 text.");
        }
        return data;
    };
    auto result = quorvant::headless::main(args, stdinSupplier);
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
    if (!args.empty() && quorvant::headless::verbs().count(args.front())) return runCommandLine(args);
    return runDesktopProgram(argc, argv);
}
