// Loads a module (libquorvant-<name>.so) on first use and finds the functions it exports, for
// heavy families and for platform layers that keep a heavy library out of the program.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Path.hpp"
#include "base/ToolError.hpp"

namespace quorvant {

class ModuleLoader {
  public:
    static ModuleLoader& shared();

    // Folders searched for modules: $QUORVANT_MODULE_PATH (colon-separated), then ../lib/quorvant
    // beside the executable.
    static std::vector<Path> searchPath();

    // The file of the module of `family` found first on the search path; nothing when none is.
    static std::optional<Path> locate(const std::string& family);

    // A function a module exports by name. Throws ToolError.buildFault when the module is missing,
    // cannot be loaded (damaged, or a library it needs is not installed) or lacks the function.
    void* symbol(const std::string& family, const char* name);
    // The same, but nothing when the module loads and lacks the function.
    void* optionalSymbol(const std::string& family, const char* name);
    template <typename Function>
    Function function(const std::string& family, const char* name) {
        return reinterpret_cast<Function>(symbol(family, name));
    }

  private:
    struct Loaded {
        void* handle = nullptr;
        std::string error;  // set when loading failed
    };
    const Loaded& load(const std::string& family);

    std::mutex mutex_;
    std::map<std::string, Loaded> modules_;
};

}  // namespace quorvant
