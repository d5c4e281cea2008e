// What a heavy family's shared module exports: the work of its tools, by tool id.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

using ModulePerform = ToolResult (*)(const ToolInput& input, const std::string& mode,
                                     const Params& params, const ToolContext& context);

// How a run inside a module ended. A module may carry its own copy of the C++ runtime, and an
// exception can't pass from one copy to another, so the module catches what its work throws and
// the program throws the same again on its side (`rethrow`).
struct ModuleOutcome {
    enum class Ended { done, toolError, cancelled, outOfMemory, tooLong, other };
    Ended ended = Ended::done;
    std::optional<ToolResult> result;
    ToolError::Kind kind = ToolError::Kind::failed;
    // The tool error's payload, or what() of any other exception.
    std::string message;

    // Throws what the module's work threw, as this side's exception of the same kind.
    void rethrow() const;
};

// Runs `perform` inside the module; never throws. Callbacks the program hands over in the context
// (progress) must not throw either.
using ModuleRun = void (*)(ModulePerform perform, const ToolInput& input, const std::string& mode,
                           const Params& params, const ToolContext& context,
                           ModuleOutcome& outcome) noexcept;

struct ModuleEntry {
    const char* toolId;
    ModulePerform perform;
    ModuleRun run;
};

// Every module defines this symbol; it lists the entries and their count.
#define QUORVANT_MODULE_ENTRIES_SYMBOL "quorvant_module_entries"
extern "C" using ModuleEntriesFunction = const ModuleEntry * (*)(std::size_t * count);

}  // namespace quorvant
