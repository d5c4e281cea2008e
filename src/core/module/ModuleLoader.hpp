// Loads a heavy family's module on first use and runs the work it registered for a tool id.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/module/Module.hpp"

namespace quorvant {

class ModuleLoader {
  public:
    static ModuleLoader& shared();

    // Folders searched for modules: $QUORVANT_MODULE_PATH (colon-separated), then ../lib/quorvant
    // beside the executable.
    static std::vector<Path> searchPath();

    // The file of the module of `family` found first on the search path; nothing when none is.
    static std::optional<Path> locate(const std::string& family);

    // The work registered for `toolId` in the module of `family` (libquorvant-<family>.so).
    // Throws ToolError.unavailable when the module or the tool's work cannot be found.
    ModulePerform find(const std::string& family, const std::string& toolId);

    // A function a module exports by name, for platform layers that keep a heavy library out of
    // the program until it is needed. Throws ToolError.unavailable like `find`.
    void* symbol(const std::string& family, const char* name);
    template <typename Function>
    Function function(const std::string& family, const char* name) {
        return reinterpret_cast<Function>(symbol(family, name));
    }

    ToolResult perform(const std::string& family, const std::string& toolId, const ToolInput& input,
                       const std::string& mode, const Params& params, const ToolContext& context) {
        return find(family, toolId)(input, mode, params, context);
    }

  private:
    struct Loaded {
        void* handle = nullptr;
        std::map<std::string, ModulePerform> entries;
        std::string error;  // set when loading failed
    };
    const Loaded& load(const std::string& family);

    std::mutex mutex_;
    std::map<std::string, Loaded> modules_;
};

}  // namespace quorvant
