#include "core/module/ToolModules.hpp"

#include <new>
#include <stdexcept>

#include "base/ModuleLoader.hpp"

namespace quorvant {

const ModuleEntry& ToolModules::find(const std::string& family, const std::string& toolId) {
    // A module of tools lists their work; a module behind a platform layer exports functions only.
    if (auto entries = reinterpret_cast<ModuleEntriesFunction>(
            ModuleLoader::shared().optionalSymbol(family, QUORVANT_MODULE_ENTRIES_SYMBOL))) {
        std::size_t count = 0;
        const ModuleEntry* list = entries(&count);
        for (std::size_t i = 0; i < count; ++i) {
            if (list[i].toolId == toolId) return list[i];
        }
    }
    throw ToolError::unavailable("The \u201c" + family + "\u201d module has no work for \u201c" +
                                 toolId + "\u201d.");
}

ToolResult ToolModules::perform(const std::string& family, const std::string& toolId,
                                const ToolInput& input, const std::string& mode,
                                const Params& params, const ToolContext& context) {
    const ModuleEntry& entry = find(family, toolId);
    ModuleOutcome outcome;
    entry.run(entry.perform, input, mode, params, context, outcome);
    outcome.rethrow();
    return std::move(*outcome.result);
}

void ModuleOutcome::rethrow() const {
    switch (ended) {
        case Ended::done:
            return;
        case Ended::toolError:
            throw ToolError::of(kind, message);
        case Ended::cancelled:
            throw Cancelled();
        case Ended::outOfMemory:
            throw std::bad_alloc();
        case Ended::tooLong:
            throw std::length_error(message);
        case Ended::other:
            break;
    }
    throw std::runtime_error(message);
}

}  // namespace quorvant
