// A module built only for the loader's test: one tool whose work echoes its mode.
#include "core/module/Module.hpp"

namespace {

quorvant::ToolResult echo(const quorvant::ToolInput& input, const std::string& mode,
                          const quorvant::Params&, const quorvant::ToolContext&) {
    if (mode == "fail") throw quorvant::ToolError::failed("Module failure.");
    return quorvant::ToolResult::makeText(mode + ":" + input.text());
}

const quorvant::ModuleEntry kEntries[] = {{"echo", &echo}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const quorvant::ModuleEntry*
quorvant_module_entries(std::size_t* count) {
    *count = sizeof kEntries / sizeof kEntries[0];
    return kEntries;
}

// A plain function, as the modules behind platform layers export them.
extern "C" __attribute__((visibility("default"))) int quorvant_test_twice(int n) {
    return 2 * n;
}
