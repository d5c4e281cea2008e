#include <gtest/gtest.h>

#include "base/ModuleLoader.hpp"
#include "core/module/ToolModules.hpp"

using namespace quorvant;

namespace {

TEST(ModuleLoaderTest, LoadsAFamilyOnFirstUseAndRunsItsWork) {
    auto r = ToolModules::perform("testfamily", "echo", ToolInput::makeText("hi"), "up", {}, {});
    EXPECT_EQ(r.text(), "up:hi");
    // Errors thrown inside the module arrive as the same ToolError.
    try {
        ToolModules::perform("testfamily", "echo", ToolInput::makeNone(), "fail", {}, {});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::failed);
        EXPECT_STREQ(e.what(), "Module failure.");
    }
}

TEST(ModuleLoaderTest, MissingModuleOrToolIsUnavailable) {
    for (auto [family, tool] :
         {std::pair{"nosuchfamily", "x"}, std::pair{"testfamily", "nosuchtool"}}) {
        try {
            ToolModules::find(family, tool);
            FAIL() << family;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_NE(std::string(e.what()).find(family), std::string::npos);
        }
    }
}

TEST(ModuleLoaderTest, FindsAFunctionAModuleExports) {
    using Twice = int (*)(int);
    auto twice = ModuleLoader::shared().function<Twice>("testfamily", "quorvant_test_twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    for (auto [family, name] :
         {std::pair{"testfamily", "quorvant_no_such_function"}, std::pair{"nosuchfamily", "f"}}) {
        try {
            ModuleLoader::shared().symbol(family, name);
            FAIL() << family << " " << name;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_NE(std::string(e.what()).find(family), std::string::npos);
        }
    }
}

}  // namespace
