#include "base/ModuleLoader.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <system_error>

namespace quorvant {

namespace {

Path executableFolder() {
    std::error_code ec;
    Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? Path() : exe.parent_path();
}

// The loader's words for a module the system could not load. A library the module needs that is
// not installed is the usual cause, and the one a person can act on, so it is named plainly.
std::string loadFailure(const std::string& family, const std::string& error) {
    const std::string prefix = "The \u201c" + family + "\u201d module couldn\u2019t be loaded: ";
    static const std::string kMissing = ": cannot open shared object file";
    if (const auto at = error.find(kMissing); at != std::string::npos) {
        std::string library = error.substr(0, at);
        if (const auto space = library.rfind(' '); space != std::string::npos)
            library.erase(0, space + 1);
        if (const auto slash = library.rfind('/'); slash != std::string::npos)
            library.erase(0, slash + 1);
        if (!library.empty())
            return prefix + "it needs " + library + ", which isn\u2019t installed.";
    }
    return prefix + error;
}

}  // namespace

// Never destroyed: a worker still finishing its item while the process exits may look a module
// up after the static objects are gone, and loaded modules stay mapped until the end anyway.
ModuleLoader& ModuleLoader::shared() {
    alignas(ModuleLoader) static unsigned char storage[sizeof(ModuleLoader)];
    static ModuleLoader* const loader = new (storage) ModuleLoader;
    return *loader;
}

std::vector<Path> ModuleLoader::searchPath() {
    std::vector<Path> folders;
    if (const char* env = std::getenv("QUORVANT_MODULE_PATH"); env && *env) {
        std::istringstream in(env);
        std::string part;
        while (std::getline(in, part, ':')) {
            if (!part.empty()) folders.emplace_back(part);
        }
    }
    Path exe = executableFolder();
    if (!exe.empty()) folders.push_back(exe.parent_path() / "lib" / "quorvant");
    return folders;
}

std::optional<Path> ModuleLoader::locate(const std::string& family) {
    for (const auto& folder : searchPath()) {
        Path candidate = folder / ("libquorvant-" + family + ".so");
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

const ModuleLoader::Loaded& ModuleLoader::load(const std::string& family) {
    if (auto it = modules_.find(family); it != modules_.end()) return it->second;
    Loaded loaded;
    const std::string file = "libquorvant-" + family + ".so";
    void* handle = nullptr;
    std::string lastError;
    for (const auto& folder : searchPath()) {
        Path candidate = folder / file;
        if (!std::filesystem::exists(candidate)) continue;
        // Lazy binding: a run resolves only the library functions it calls, as a program does at
        // start, instead of every function of every library the module brings in. Modules link
        // with no undefined symbols and the libraries' versions are checked on loading.
        handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle) break;
        const char* err = ::dlerror();
        lastError = err ? err : "unknown error";
    }
    if (!handle) {
        loaded.error = lastError.empty() ? "This tool needs the \u201c" + family +
                                               "\u201d module, which isn\u2019t installed."
                                         : loadFailure(family, lastError);
    } else {
        loaded.handle = handle;
    }
    // Modules stay loaded for the life of the process.
    return modules_.emplace(family, std::move(loaded)).first->second;
}

void* ModuleLoader::symbol(const std::string& family, const char* name) {
    void* found = optionalSymbol(family, name);
    if (!found) throw ToolError::buildFault("The \u201c" + family + "\u201d module is damaged.");
    return found;
}

void* ModuleLoader::optionalSymbol(const std::string& family, const char* name) {
    std::lock_guard lock(mutex_);
    const Loaded& loaded = load(family);
    if (!loaded.error.empty()) throw ToolError::buildFault(loaded.error);
    return ::dlsym(loaded.handle, name);
}

}  // namespace quorvant
