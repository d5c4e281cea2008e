// The module side of a heavy family: each work file registers the work of its tools by tool id,
// and the module's one exported symbol (ModuleEntries.cpp.in) hands the program a C table over
// them (ModuleAbi.h). The work itself is written against the tool model like any other code.
#pragma once

#include <string>

#include "core/module/ModuleAbi.h"
#include "core/tool/ToolValues.hpp"

namespace quorvant {

using ModulePerform = ToolResult (*)(const ToolInput& input, const std::string& mode,
                                     const Params& params, const ToolContext& context);

// Adds one tool's work to this module's list; used through QUORVANT_MODULE_WORK.
struct ModuleWorkRegistration {
    ModuleWorkRegistration(const char* toolId, ModulePerform perform);
};

// This binary's table over every registration, in registration order; null when it couldn't be
// made. Its `run` turns the C request into the tool model's values, runs the work, and catches
// whatever the work throws.
const QuorvantModuleTable* moduleWorkTable() noexcept;

}  // namespace quorvant

#define QUORVANT_MODULE_WORK_JOIN2(a, b) a##b
#define QUORVANT_MODULE_WORK_JOIN(a, b) QUORVANT_MODULE_WORK_JOIN2(a, b)
// At namespace scope in a family's work file: QUORVANT_MODULE_WORK("imgconvert", convertImages);
#define QUORVANT_MODULE_WORK(toolId, function)                                 \
    static const ::quorvant::ModuleWorkRegistration QUORVANT_MODULE_WORK_JOIN( \
        quorvantModuleWork, __LINE__)(toolId, function)
