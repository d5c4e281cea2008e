// Work that links a library the test leaves out of every search path, as a family would whose
// heavy library is not installed.
#include "core/module/ModuleWork.hpp"

int quorvantProbeDependency();

namespace {

quorvant::ToolResult gap(const quorvant::ToolInput&, const std::string&, const quorvant::Params&,
                         const quorvant::ToolContext&) {
    return quorvant::ToolResult::makeText(std::to_string(quorvantProbeDependency()));
}

}  // namespace

QUORVANT_MODULE_WORK("probegap", {"echo", gap});
