// The probe family's work. Loading the module appends a line to $QUORVANT_PROBE_LOG, so a test
// can tell whether, and how often, the module was loaded.
#include <cstdlib>
#include <fstream>

#include "core/module/ModuleWork.hpp"

namespace {

const bool kLoaded = [] {
    if (const char* log = std::getenv("QUORVANT_PROBE_LOG"); log && *log)
        std::ofstream(log, std::ios::app) << "loaded\n";
    return true;
}();

quorvant::ToolResult probe(const quorvant::ToolInput& input, const std::string& mode,
                           const quorvant::Params& params, const quorvant::ToolContext& context) {
    if (mode == "fail") throw quorvant::ToolError::failed("The probe failed on purpose.");
    context.report(1.0);
    return quorvant::ToolResult::makeText(params["prefix"] + mode + ":" + input.text());
}

}  // namespace

QUORVANT_MODULE_WORK("probe", probe);
