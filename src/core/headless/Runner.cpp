#include "core/headless/Runner.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "base/HugePages.hpp"
#include "base/Strings.hpp"
#include "base/Temporary.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/OutputFolder.hpp"
#include "core/search/NearestName.hpp"
#include "core/tool/ModesTakingOneFile.hpp"
#include "core/tool/ModesWithoutInput.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/tool/RunOutputs.hpp"
#include "core/util/Quote.hpp"

namespace quorvant::headless {

namespace fs = std::filesystem;

namespace {

// The whole stream in memory, for a tool that needs all of its text at once.
std::string readAll(TextStream& stream) {
    std::string text;
    // A stream that knows its size (a file on standard input) is read in one allocation.
    if (const std::size_t hint = stream.sizeHint()) {
        text.reserve(hint + 1);
        memory::adviseHugePages(text.data(), text.capacity());
    }
    char buffer[1 << 16];
    while (const std::size_t n = stream.read(buffer, sizeof buffer)) text.append(buffer, n);
    return text;
}

// A path as given, without the "/" that may end it.
std::string shownPath(const Path& file) {
    std::string native = file.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

// The last component of a path as given, without the "/" that may end it.
std::string shownName(const Path& file) {
    std::string native = file.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return Path(native).filename().string();
}

// The files a request gave that its tool won't see, as sentences for the run's result: the files
// the tool can't open fail the run, files past the one a single-file tool takes are noted.
struct LeftOut {
    std::vector<std::string> failures;
    std::vector<std::string> notices;
};

ToolInput filesInput(const Tool& tool, const std::string& mode, const Request& request,
                     LeftOut& leftOut) {
    if (request.files.empty()) throw ToolError::invalidInput(tool.title() + " needs files.");
    std::vector<std::string> missing;
    for (const auto& f : request.files) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            missing.push_back(f.string());
    }
    if (!missing.empty()) throw ToolError::invalidInput("Not found: " + join(missing, ", "));
    for (const auto& f : request.files) {
        struct stat st {};
        // A file that is there but can't be reached (a folder on the way the user may not
        // enter) says why.
        if (::stat(f.c_str(), &st) != 0)
            throw ToolError::failed("Couldn\u2019t read " + quote::input(shownName(f)) + ": " +
                                    std::strerror(errno) + ".");
        // A FIFO, socket or device would block the tool that opens it, or never end.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw ToolError::failed("Couldn\u2019t read " + quote::input(shownName(f)) +
                                    ": It isn\u2019t a regular file.");
    }
    std::vector<Path> kept;
    std::vector<Path> refused;
    for (const auto& f : request.files) {
        (tool.accepts(f) ? kept : refused).push_back(f);
    }
    if (kept.empty())
        throw ToolError::invalidInput(tool.title() + " can\u2019t open " +
                                      quote::input(shownName(request.files.front())) + ".");
    std::vector<std::string> cantOpen;
    for (const auto& f : refused)
        cantOpen.push_back(shownName(f) + ": " + tool.title() +
                           " can\u2019t open this kind of file.");
    // One output of all the files would leave these out unseen: nothing is made instead.
    if (!cantOpen.empty() && tool.joinsFiles(mode))
        throw ToolError::invalidInput(join(cantOpen, "\n"));
    leftOut.failures.insert(leftOut.failures.end(), cantOpen.begin(), cantOpen.end());
    if (modeTakesOneFile(tool, mode) && kept.size() > 1) {
        const std::size_t others = kept.size() - 1;
        // A tool whose other modes take several files: the mode is what takes one.
        std::string who = tool.title();
        if (tool.inputKind().multiple)
            for (const auto& m : tool.modes())
                if (m.id == mode) who = m.title;
        leftOut.notices.push_back(
            who + " takes one file; " + quote::input(shownName(kept[1])) +
            (others > 1 ? " and " + std::to_string(others - 1) + " more were" : " was") +
            " left out.");
        kept.resize(1);
    }
    return ToolInput::makeFiles(std::move(kept));
}

}  // namespace

Resolved resolve(const Request& request) {
    const Tool* tool = ToolRegistry::tool(request.tool);
    if (!tool) {
        std::string message = "No tool " + quote::input(request.tool) + ".";
        std::vector<std::string> ids;
        for (const auto& c : ToolRegistry::search(request.tool, 3)) ids.push_back(c.id());
        if (!ids.empty()) message += " Did you mean " + join(ids, ", ") + "?";
        throw ToolError::invalidInput(message);
    }
    auto modes = tool->modes();
    std::string mode =
        request.mode ? *request.mode : (modes.empty() ? std::string() : modes.front().id);
    if (!tool->hasMode(mode)) {
        std::vector<std::string> ids;
        for (const auto& m : modes) ids.push_back(m.id);
        throw ToolError::unknownMode(quote::oneLine(mode, quote::kInputLimit) +
                                     "\u201d. Modes: \u201c" + join(ids, ", "));
    }
    return {tool, mode};
}

RunResult run(const Request& request, const RunOptions& options) {
    return run(resolve(request), request, options);
}

RunResult run(const Resolved& resolved, Request request, const RunOptions& options) {
    const Tool& tool = *resolved.tool;
    // Lives until `perform` returns: a stream input only borrows it.
    std::unique_ptr<TextStream> stream;
    ToolInput input = ToolInput::makeNone();
    LeftOut leftOut;
    switch (tool.inputKind().kind) {
        case InputKind::Kind::text:
            if (request.text) {
                input = ToolInput::makeText(std::move(*request.text));
            } else if (options.stdinStream && (stream = options.stdinStream())) {
                input = tool.readsStream(resolved.mode) ? ToolInput::makeStream(*stream)
                                                        : ToolInput::makeText(readAll(*stream));
            } else {
                std::optional<std::string> text;
                if (!options.stdinStream && options.stdinSupplier) text = options.stdinSupplier();
                input = ToolInput::makeText(std::move(text).value_or(""));
            }
            break;
        case InputKind::Kind::none:
            break;
        case InputKind::Kind::files:
            if (request.files.empty() && modeTakesNoInput(tool, resolved.mode)) break;
            input = filesInput(tool, resolved.mode, request, leftOut);
            break;
    }
    Params given;
    given.values = request.params;
    const Params params = tool.mergedParams(given);
    // Made here for every tool, so that no family has to; a run that ends in text takes it away.
    OutputFolder folder(request.outputDirectory);
    // A tool writes its hidden temporary items into the output folder, else beside its inputs.
    // The tool may run in a module that keeps its own note of them: these folders are noted
    // here too, so that a forced end of the process (a second stop signal) finds those items.
    if (input.kind() == ToolInput::Kind::files) {
        if (request.outputDirectory) {
            temporary::watch(*request.outputDirectory);
        } else {
            std::set<std::string> parents;
            for (const Path& file : input.files()) {
                const Path parent = Path(shownPath(file)).parent_path();
                if (parents.insert(parent.string()).second)
                    temporary::watch(parent.empty() ? Path(".") : parent);
            }
        }
    }
    ToolContext context;
    context.outputDirectory = request.outputDirectory;
    context.progress = options.progress;
    context.stop = options.stop;
    const textrun::SinkScope sinkScope(options.resultSink, &tool);
    ToolResult result = runoutputs::run(
        context.stop, [&] { return tool.perform(input, resolved.mode, params, context); });
    // Files are in it already; an image is written there next, by the front end.
    if (result.kind() != ToolResult::Kind::text) folder.keep();
    result.failures.insert(result.failures.begin(), leftOut.failures.begin(),
                           leftOut.failures.end());
    result.notices.insert(result.notices.end(), leftOut.notices.begin(), leftOut.notices.end());
    return {std::move(result), &tool};
}

RunResult run(const Request& request, const StdinSupplier& stdinSupplier,
              std::function<void(double)> progress, const StdinStream& stdinStream) {
    RunOptions options;
    options.stdinSupplier = stdinSupplier;
    options.stdinStream = stdinStream;
    options.progress = std::move(progress);
    return run(request, options);
}

std::vector<std::string> ignoredParts(const Request& request) {
    std::vector<std::string> notes;
    const Tool* tool = ToolRegistry::tool(request.tool);
    if (!tool) return notes;
    std::vector<std::string> declared;
    for (const auto& p : tool->parameters()) declared.push_back(p.id);
    for (const auto& [name, value] : request.params) {
        if (std::find(declared.begin(), declared.end(), name) != declared.end()) continue;
        std::string note = quote::input(name) + " isn\u2019t a parameter of " + tool->title() + ".";
        if (auto near = nearestName(name, declared))
            note += " Did you mean " + quote::input(*near) + "?";
        notes.push_back(std::move(note));
    }
    if (tool->inputKind().kind == InputKind::Kind::text && !request.files.empty()) {
        std::string note = tool->title() + " reads text; files are ignored.";
        if (!tool->fileVersion().empty())
            note += " For files use \u201c" + tool->fileVersion() + "\u201d.";
        notes.push_back(std::move(note));
    }
    return notes;
}

}  // namespace quorvant::headless
