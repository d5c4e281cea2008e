// Every tool whose work runs in a module is listed in that module's table, so no declared tool
// ends in a fault of the build ("module has no work for") when it runs.
#include <gtest/gtest.h>

#include <string>

#include "core/catalog/ToolRegistry.hpp"
#include "core/module/ToolModules.hpp"
#include "core/module/WorkModules.hpp"

using namespace quorvant;

TEST(ModuleWorkTest, EveryModuleToolIsInItsModulesTable) {
    int checked = 0;
    for (const Tool* tool : ToolRegistry::tools()) {
        for (const std::string& module : workModules(*tool)) {
            ++checked;
            try {
                ToolModules::find(module, tool->id());
            } catch (const ToolError& e) {
                ADD_FAILURE() << tool->id() << " in " << module << ": " << e.what();
            }
        }
    }
    // The catalogue has heavy families; finding none means the declarations lost their modules.
    EXPECT_GT(checked, 20);
}
