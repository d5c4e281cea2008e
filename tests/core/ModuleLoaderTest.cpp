#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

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

// The module catches what its work throws and the program throws the same again: no exception
// crosses the module's C table, yet a run ends with the error a caller expects.
TEST(ModuleLoaderTest, EveryKindOfFailureArrivesAsTheSameException) {
    auto failure = [](const std::string& mode) -> std::string {
        try {
            ToolModules::perform("testfamily", "echo", ToolInput::makeNone(), mode, {}, {});
        } catch (const ToolError& e) {
            const char* kinds[] = {"invalidInput", "unknownMode", "unavailable", "failed",
                                   "buildFault"};
            return std::string(kinds[static_cast<int>(e.kind())]) + ": " + e.what();
        } catch (const Cancelled&) {
            return "cancelled";
        } catch (const std::bad_alloc&) {
            return "bad_alloc";
        } catch (const std::length_error& e) {
            return std::string("length_error: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("exception: ") + e.what();
        }
        return "no exception";
    };
    const std::pair<const char*, const char*> cases[] = {
        {"fail", "failed: Module failure."},
        {"bad", "invalidInput: Bad input."},
        // Work that doesn't know the mode its row sends it is a fault of the build.
        {"odd",
         "buildFault: The work of \u201cecho\u201d has no case for its mode \u201codd\u201d."},
        // A mode id without a row (one the tool doesn't declare: the program checks declared
        // modes against the rows) goes to the one function that does every mode, which answers
        // it as it would.
        {"unlisted", "no exception"},
        {"lacking", "unavailable: No model here."},
        {"fault", "buildFault: A module inside is damaged."},
        {"stop", "cancelled"},
        {"memory", "bad_alloc"},
        {"long", "length_error: Too long."},
        {"other", "exception: Something else."},
    };
    for (const auto& [mode, expected] : cases) EXPECT_EQ(failure(mode), expected) << mode;
}

TEST(ModuleLoaderTest, MissingModuleOrToolIsABuildFault) {
    for (auto [family, tool] :
         {std::pair{"nosuchfamily", "x"}, std::pair{"testfamily", "nosuchtool"}}) {
        try {
            ToolModules::find(family, tool);
            FAIL() << family;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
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
            EXPECT_EQ(e.kind(), ToolError::Kind::buildFault);
            EXPECT_NE(std::string(e.what()).find(family), std::string::npos);
        }
    }
}

}  // namespace
