// The one way every front end runs a tool: resolve the request, build the input, lay the
// parameters over the defaults, call `perform` with progress and cancellation, return the result.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/headless/Request.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {
class TextSink;
}

namespace quorvant::headless {

// Standard input as a stream, for a text tool given no text; null when there is none. Tools that
// read streams get it as it is; for the others the runner reads it whole.
using StdinStream = std::function<std::unique_ptr<TextStream>()>;
// Standard input whole; nothing when there is none. Throws ToolError when it is not text.
using StdinSupplier = std::function<std::optional<std::string>()>;

struct RunOptions {
    // At most one of these is asked, once, and only for a text tool given no text; the stream
    // wins when both are given.
    StdinStream stdinStream;
    StdinSupplier stdinSupplier;
    // Called from the thread of the run with fractions from 0 to 1.
    std::function<void(double)> progress;
    // Asks the run to stop; the tool then throws Cancelled.
    std::stop_token stop;
    // Where a text tool whose result may be far larger than its input passes it on as it is made
    // (core/tool/ResultWriter.hpp); the result then holds only what is left. None: whole.
    TextSink* resultSink = nullptr;
};

struct Resolved {
    const Tool* tool;
    std::string mode;
};
// The tool and mode; throws ToolError.invalidInput for an unknown tool, unknownMode for a mode
// the tool doesn't offer.
Resolved resolve(const Request& request);

struct RunResult {
    ToolResult result;
    const Tool* tool;
};
RunResult run(const Request& request, const RunOptions& options = {});
// The same steps for a tool already in hand (a command picked in a window, which may come from a
// catalogue of its own); the request's tool and mode are not looked at. Its text is moved into
// the run rather than copied.
RunResult run(const Resolved& resolved, Request request, const RunOptions& options = {});
RunResult run(const Request& request, const StdinSupplier& stdinSupplier,
              std::function<void(double)> progress = {}, const StdinStream& stdinStream = {});

// Sentences about parts of a request the tool will ignore: parameters it doesn't declare (with
// the nearest declared name), files given to a text tool (with the file tool that takes them).
// Nothing when the request doesn't resolve.
std::vector<std::string> ignoredParts(const Request& request);

}  // namespace quorvant::headless
