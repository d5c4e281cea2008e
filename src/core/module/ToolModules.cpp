#include "core/module/ToolModules.hpp"

#include "base/ModuleLoader.hpp"

namespace quorvant {

ModulePerform ToolModules::find(const std::string& family, const std::string& toolId) {
    // A module of tools lists their work; a module behind a platform layer exports functions only.
    if (auto entries = reinterpret_cast<ModuleEntriesFunction>(
            ModuleLoader::shared().optionalSymbol(family, QUORVANT_MODULE_ENTRIES_SYMBOL))) {
        std::size_t count = 0;
        const ModuleEntry* list = entries(&count);
        for (std::size_t i = 0; i < count; ++i) {
            if (list[i].toolId == toolId) return list[i].perform;
        }
    }
    throw ToolError::unavailable("The \u201c" + family + "\u201d module has no work for \u201c" +
                                 toolId + "\u201d.");
}

}  // namespace quorvant
