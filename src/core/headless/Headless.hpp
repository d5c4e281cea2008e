// Runs one tool without a window: requests from command ids, command-line arguments and
// quorvant: links, the runner, result rendering, and the command-line verbs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::headless {

struct Request {
    std::string tool;
    std::optional<std::string> mode;
    std::map<std::string, std::string> params;
    std::optional<std::string> text;
    std::vector<Path> files;
    std::optional<Path> outputDirectory;

    // From "tool" or "tool.mode"; everything else empty.
    static Request fromCommand(const std::string& command);
    bool operator==(const Request&) const = default;
};

// Supplies standard input when a text tool needs it; nothing when there is none. Throws
// ToolError when what was piped is not text.
using StdinSupplier = std::function<std::optional<std::string>()>;
// Standard input as a stream, for tools that read their text a piece at a time; null when there
// is none.
using StdinStream = std::function<std::unique_ptr<TextStream>()>;

struct CommandLineResult {
    std::string out;
    std::string err;
    int code = 0;
};

const std::set<std::string>& verbs();
const std::string& usage();

// The arguments after "run". Throws ToolError.invalidInput on malformed options.
Request parseArguments(const std::vector<std::string>& arguments);
// A quorvant: link; nothing when it is not a request.
std::optional<Request> parseURL(const std::string& url);

// A path argument made absolute: "~" expanded, relative to the working folder; `standardise`
// also resolves "." and "..".
Path pathArgument(const std::string& argument, bool standardise);

struct Resolved {
    const Tool* tool;
    std::string mode;
};
Resolved resolve(const Request& request);

struct RunResult {
    ToolResult result;
    const Tool* tool;
};
RunResult run(const Request& request, const StdinSupplier& stdinSupplier = {},
              std::function<void(double)> progress = {}, const StdinStream& stdinStream = {});

// Text as is, an image written to a new PNG file (its path), files as paths one per line.
std::string render(const ToolResult& result, const Tool& tool,
                   const std::optional<Path>& outputDirectory);

std::string list(const std::string& query);
std::optional<std::string> help(const std::string& toolOrCommand);

// The whole command line after the program name; never throws.
CommandLineResult main(const std::vector<std::string>& arguments,
                       const StdinSupplier& stdinSupplier = {},
                       const StdinStream& stdinStream = {});

}  // namespace quorvant::headless
