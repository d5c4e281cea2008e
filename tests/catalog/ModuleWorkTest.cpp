// Every tool whose work runs in a module is listed in that module's table, so no declared tool
// ends in a fault of the build ("module has no work for") when it runs; and the work's rows, one
// per mode, are the modes the tool declares.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/catalog/ToolRegistry.hpp"
#include "core/module/ModuleTool.hpp"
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

// A module's rows for a tool each name a mode the tool declares, once; and a tool of a heavy
// family has a row for every mode it declares in one of its modules, so a mode added to a
// declaration without its work, or work left for a mode no longer declared, fails here rather
// than in a run.
TEST(ModuleWorkTest, EveryDeclaredModeHasOneRowAndEveryRowADeclaredMode) {
    for (const Tool* tool : ToolRegistry::tools()) {
        std::set<std::string> declared;
        for (const ToolMode& mode : tool->modes()) declared.insert(mode.id);
        std::map<std::string, std::string> rowIn;
        for (const std::string& module : workModules(*tool)) {
            std::vector<std::string> rows;
            try {
                rows = ToolModules::modes(module, tool->id());
            } catch (const ToolError&) {
                continue;  // the test above names it
            }
            std::set<std::string> seen;
            for (const std::string& mode : rows) {
                EXPECT_TRUE(declared.count(mode))
                    << tool->id() << " in " << module << ": a row for the mode \u201c" << mode
                    << "\u201d, which the tool doesn\u2019t declare";
                EXPECT_TRUE(seen.insert(mode).second)
                    << tool->id() << " in " << module << ": two rows for the mode \u201c" << mode
                    << "\u201d";
                rowIn.emplace(mode, module);
            }
        }
        // A tool that only hands some of its modes to a module does the others itself.
        if (!dynamic_cast<const ModuleTool*>(tool)) continue;
        for (const std::string& mode : declared)
            EXPECT_TRUE(rowIn.count(mode)) << tool->id() << ": the declared mode \u201c" << mode
                                           << "\u201d has no row in the work of its modules";
    }
}
