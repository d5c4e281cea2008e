#include "core/module/ModuleWork.hpp"

#include <vector>

namespace quorvant {

namespace {

// Built during the module's static initialisation, before the loader asks for it.
std::vector<ModuleEntry>& work() {
    static std::vector<ModuleEntry> entries;
    return entries;
}

}  // namespace

ModuleWorkRegistration::ModuleWorkRegistration(const char* toolId, ModulePerform perform) {
    work().push_back({toolId, perform});
}

const ModuleEntry* registeredModuleWork(std::size_t* count) {
    *count = work().size();
    return work().data();
}

}  // namespace quorvant
