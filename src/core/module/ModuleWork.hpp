// The module side of a heavy family: each work file registers the work of its tools by tool id,
// and the module's one exported symbol (ModuleEntries.cpp.in) hands the program a C table over
// them (ModuleAbi.h). The work itself is written against the tool model like any other code.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/module/ModuleAbi.h"
#include "core/tool/ToolValues.hpp"

namespace quorvant {

using ModulePerform = ToolResult (*)(const ToolInput& input, const std::string& mode,
                                     const Params& params, const ToolContext& context);

// One row of a tool's work: a mode the tool declares and the function that runs it. The table
// lists each tool's rows, and the catalogue's test holds them against the declaration: every
// declared mode has its row, and every row a declared mode.
struct ModeWork {
    const char* mode;
    ModulePerform perform;
};

// Adds one tool's work to this module's list; used through QUORVANT_MODULE_WORK, or with a
// function making the rows from the table the tool's modes come from too.
struct ModuleWorkRegistration {
    ModuleWorkRegistration(const char* toolId, std::initializer_list<ModeWork> rows);
    ModuleWorkRegistration(const char* toolId, std::vector<ModeWork> (*rows)());
};

// This binary's table over every registration, in registration order; null when it couldn't be
// made. Its `run` turns the C request into the tool model's values, runs the work, and catches
// whatever the work throws.
const QuorvantModuleTable* moduleWorkTable() noexcept;

}  // namespace quorvant

#define QUORVANT_MODULE_WORK_JOIN2(a, b) a##b
#define QUORVANT_MODULE_WORK_JOIN(a, b) QUORVANT_MODULE_WORK_JOIN2(a, b)
// At namespace scope in a family's work file, one row per mode:
// QUORVANT_MODULE_WORK("pdflayout", {"nup", nup}, {"booklet", booklet}, …);
#define QUORVANT_MODULE_WORK(toolId, ...)                                      \
    static const ::quorvant::ModuleWorkRegistration QUORVANT_MODULE_WORK_JOIN( \
        quorvantModuleWork, __LINE__)(toolId, {__VA_ARGS__})
// The rows made by a function: QUORVANT_MODULE_WORK_ROWS("imgconvert", convertRows);
#define QUORVANT_MODULE_WORK_ROWS(toolId, rows)                                \
    static const ::quorvant::ModuleWorkRegistration QUORVANT_MODULE_WORK_JOIN( \
        quorvantModuleWork, __LINE__)(toolId, rows)
