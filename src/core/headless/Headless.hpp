// The command line and links: requests from command-line arguments and quorvant: links, result
// rendering, listing, help and the command-line verbs. Runs go through the runner.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/headless/Runner.hpp"

namespace quorvant::headless {

struct CommandLineResult {
    std::string out;
    // Lines for standard error: a failure, or notes beside a result; each line is escaped to
    // stay one line.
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

// Text as is (moved out of the result, never copied), an image written to a new PNG file (its
// path), files as paths one per line.
std::string render(ToolResult result, const Tool& tool, const std::optional<Path>& outputDirectory);

std::string list(const std::string& query);
std::optional<std::string> help(const std::string& toolOrCommand);

// What the command line says for a failure: the error's message on one line, shortened when
// huge; running out of memory reads as such.
std::string failureMessage(const std::exception& error);
// The error's own words, or that there was not enough memory: an allocation failure never shows
// as "std::bad_alloc".
std::string failureText(const std::exception& error);

// A verb the first argument was probably meant to be ("runn" → "run"); nothing when it looks
// like none.
std::optional<std::string> misspeltVerb(const std::string& argument);

// The whole command line after the program name; never throws. `stop` stops a run part-way;
// `resultSink` takes a large text result as it is made (the result's `out` is then what is left).
CommandLineResult main(const std::vector<std::string>& arguments,
                       const StdinSupplier& stdinSupplier = {}, const StdinStream& stdinStream = {},
                       std::stop_token stop = {}, TextSink* resultSink = nullptr);

}  // namespace quorvant::headless
