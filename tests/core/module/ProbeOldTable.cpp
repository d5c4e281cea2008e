// A module whose table is of a version the program doesn't know, as one left from an older
// installation would be.
#include "core/module/ModuleAbi.h"

namespace {

const char* const kIds[] = {"probeold"};

void run(const QuorvantRequest*, QuorvantResult* result) {
    result->ended = QUORVANT_DONE;
}
void release(QuorvantResult*) {}

const QuorvantModuleTable kTable{
    {QUORVANT_MODULE_ABI_VERSION + 1, sizeof(QuorvantModuleTable), nullptr},
    1,
    kIds,
    &run,
    &release};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QuorvantModuleTable* quorvant_module_table(
    void) {
    return &kTable;
}
