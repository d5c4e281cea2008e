#include "base/IcuModule.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"

namespace quorvant {

void throwIcuMismatch() {
    throw ToolError::unavailable(
        "The \u201cicu\u201d module belongs to another build of Quorvant.");
}

const IcuApi& icuApi() {
    // A failed load throws out of the initialiser and is tried again on the next call; the
    // loader keeps its own answer, so that costs no second dlopen.
    static const IcuApi* const api = [] {
        using Entry = const IcuApi* (*)();
        const IcuApi* found =
            ModuleLoader::shared().function<Entry>(kIcuModule, "quorvant_icu_api")();
        if (!found || found->version != kIcuApiVersion) throwIcuMismatch();
        return found;
    }();
    return *api;
}

}  // namespace quorvant
