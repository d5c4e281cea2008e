#include "core/module/ModuleWork.hpp"

#include <new>
#include <stdexcept>
#include <string_view>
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
    work().push_back({toolId, perform, &runModuleWork});
}

const ModuleEntry* registeredModuleWork(std::size_t* count) {
    *count = work().size();
    return work().data();
}

void runModuleWork(ModulePerform perform, const ToolInput& input, const std::string& mode,
                   const Params& params, const ToolContext& context,
                   ModuleOutcome& outcome) noexcept {
    using Ended = ModuleOutcome::Ended;
    // Keeping a message can itself run out of memory.
    auto keep = [&outcome](Ended ended, std::string_view message) {
        try {
            outcome.message.assign(message);
            outcome.ended = ended;
        } catch (...) {
            outcome.ended = Ended::outOfMemory;
        }
    };
    try {
        outcome.result.emplace(perform(input, mode, params, context));
    } catch (const ToolError& e) {
        outcome.kind = e.kind();
        keep(Ended::toolError, e.payload());
    } catch (const Cancelled&) {
        outcome.ended = Ended::cancelled;
    } catch (const std::bad_alloc&) {
        outcome.ended = Ended::outOfMemory;
    } catch (const std::length_error& e) {
        keep(Ended::tooLong, e.what());
    } catch (const std::exception& e) {
        keep(Ended::other, e.what());
    }
}

}  // namespace quorvant
