// The module side of a heavy family: each work file registers the work of its tools by tool id,
// and the module's generated entry point hands the list to the loader.
#pragma once

#include <cstddef>

#include "core/module/Module.hpp"

namespace quorvant {

// Adds one tool's work to this module's list; used through QUORVANT_MODULE_WORK.
struct ModuleWorkRegistration {
    ModuleWorkRegistration(const char* toolId, ModulePerform perform);
};

// Every registration of this binary, in registration order.
const ModuleEntry* registeredModuleWork(std::size_t* count);

// This binary's ModuleRun: runs the work and catches what it throws, with this binary's runtime.
void runModuleWork(ModulePerform perform, const ToolInput& input, const std::string& mode,
                   const Params& params, const ToolContext& context,
                   ModuleOutcome& outcome) noexcept;

}  // namespace quorvant

#define QUORVANT_MODULE_WORK_JOIN2(a, b) a##b
#define QUORVANT_MODULE_WORK_JOIN(a, b) QUORVANT_MODULE_WORK_JOIN2(a, b)
// At namespace scope in a family's work file: QUORVANT_MODULE_WORK("imgconvert", convertImages);
#define QUORVANT_MODULE_WORK(toolId, function)                                 \
    static const ::quorvant::ModuleWorkRegistration QUORVANT_MODULE_WORK_JOIN( \
        quorvantModuleWork, __LINE__)(toolId, function)
