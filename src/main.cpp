// quorvant: command-line verbs run one tool headlessly and exit; anything else starts the
// desktop program.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/headless/Headless.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && quorvant::headless::verbs().count(args.front())) return runCommandLine(args);
    // The desktop program is not part of this build yet: show how to use the command line.
    return runCommandLine({});
}
