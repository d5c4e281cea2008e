// The probe family's work. Loading the module appends a line to $QUORVANT_PROBE_LOG, so a test
// can tell whether, and how often, the module was loaded. Its modes each send one thing a run can
// carry across the module's table.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/module/ModuleWork.hpp"

namespace {

const bool kLoaded = [] {
    if (const char* log = std::getenv("QUORVANT_PROBE_LOG"); log && *log)
        std::ofstream(log, std::ios::app) << "loaded\n";
    return true;
}();

using quorvant::ToolResult;

ToolResult probe(const quorvant::ToolInput& input, const std::string& mode,
                 const quorvant::Params& params, const quorvant::ToolContext& context) {
    if (mode == "fail") throw quorvant::ToolError::failed("The probe failed on purpose.");
    if (mode == "lacking")
        throw quorvant::ToolError::unavailable(
            "The probe needs a model, which isn\u2019t installed.");
    if (mode == "files") {
        std::vector<quorvant::Path> outputs;
        for (const quorvant::Path& file : input.files())
            outputs.push_back(context.fallbackDirectory() / file.filename());
        ToolResult result = ToolResult::makeFiles(std::move(outputs));
        result.failures = {"b.png: The probe skipped it."};
        result.notices = {params["note"]};
        return result;
    }
    if (mode == "image") return ToolResult::makeImage({0x89, 'P', 0, 0xff});
    if (mode == "prompt") return ToolResult::makePrompt("Enter a " + params["what"] + ".");
    if (mode == "kind") {
        const char* kinds[] = {"text", "files", "none"};
        return ToolResult::makeText(kinds[static_cast<int>(input.kind())]);
    }
    if (mode == "stream") {
        quorvant::TextStream& stream = *input.stream();
        std::string text = std::to_string(stream.sizeHint()) + ":";
        char piece[4];
        while (std::size_t n = stream.read(piece, sizeof piece)) text.append(piece, n);
        return ToolResult::makeText(text);
    }
    if (mode == "wait") {
        // Asks only the context, as most work does between its steps; gives up long after any
        // test would have stopped it.
        context.report(0.5);
        for (int i = 0; i < 60000 && !context.cancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        context.checkCancelled();
        return ToolResult::makeText("never stopped");
    }
    context.report(1.0);
    return ToolResult::makeText(params["prefix"] + mode + ":" + input.text());
}

}  // namespace

QUORVANT_MODULE_WORK("probe", {"echo", probe}, {"fail", probe}, {"stray", probe},
                     {"lacking", probe}, {"files", probe}, {"image", probe}, {"prompt", probe},
                     {"kind", probe}, {"stream", probe}, {"wait", probe});
