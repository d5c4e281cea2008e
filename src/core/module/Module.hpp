// What a heavy family's shared module exports: the work of its tools, by tool id.
#pragma once

#include <cstddef>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

using ModulePerform = ToolResult (*)(const ToolInput& input, const std::string& mode,
                                     const Params& params, const ToolContext& context);

struct ModuleEntry {
    const char* toolId;
    ModulePerform perform;
};

// Every module defines this symbol; it lists the entries and their count.
#define QUORVANT_MODULE_ENTRIES_SYMBOL "quorvant_module_entries"
extern "C" using ModuleEntriesFunction = const ModuleEntry * (*)(std::size_t * count);

}  // namespace quorvant
