// Every tool whose work runs in a module is listed in that module's table, so no declared tool
// ends in a fault of the build ("module has no work for") when it runs; and the work's rows, one
// per mode, are the modes the tool declares.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

// Every tool a module has work for names that module among its own, so the checks here reach the
// work of every declared tool, file by file tools' too.
TEST(ModuleWorkTest, EveryToolAModuleWorksForNamesTheModule) {
    std::string listed = QUORVANT_TOOL_MODULES;
    std::vector<std::string> modules;
    for (std::size_t at = 0; at <= listed.size();) {
        const std::size_t comma = std::min(listed.find(',', at), listed.size());
        modules.push_back(listed.substr(at, comma - at));
        at = comma + 1;
    }
    int checked = 0;
    for (const std::string& module : modules) {
        for (const std::string& id : ToolModules::tools(module)) {
            ++checked;
            const Tool* tool = ToolRegistry::tool(id);
            ASSERT_NE(tool, nullptr) << module << " has work for " << id << ", which is no tool";
            const std::vector<std::string> named = workModules(*tool);
            EXPECT_NE(std::find(named.begin(), named.end(), module), named.end())
                << id << " doesn\u2019t name " << module << ", which has its work";
        }
    }
    EXPECT_GT(checked, 40);
}

// A module's rows for a tool each name a mode the tool declares, once; and a tool whose work runs
// in modules has a row for every mode it declares (but those it does itself) in one of them, so a
// mode added to a declaration without its work, or work left for a mode no longer declared, fails
// here rather than in a run.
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
        if (workModules(*tool).empty()) continue;
        if (const auto* hands = dynamic_cast<const HandsWorkToModules*>(tool))
            for (const std::string& mode : hands->modesDoneHere()) declared.erase(mode);
        for (const std::string& mode : declared)
            EXPECT_TRUE(rowIn.count(mode)) << tool->id() << ": the declared mode \u201c" << mode
                                           << "\u201d has no row in the work of its modules";
    }
}
