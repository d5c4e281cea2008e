// A program of its own, so that the registry is untouched when its first case starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

TEST(RegistryFirstLookup, OneToolBuiltAloneIsTheInstanceTheListsKeep) {
    // Both lookups by id must stay ahead of the call to tools() below, or they would no longer
    // test a tool fetched before the full list.
    const Tool* hash = ToolRegistry::tool("hash");
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(hash->id(), "hash");
    EXPECT_EQ(ToolRegistry::tool("hash"), hash);
    const Tool* speak = ToolRegistry::tool("speak");
    ASSERT_NE(speak, nullptr);
    EXPECT_EQ(speak->id(), "speak");
    for (const char* miss : {"Hash", "hash.md5", ""}) EXPECT_EQ(ToolRegistry::tool(miss), nullptr);

    const auto& all = ToolRegistry::tools();
    ASSERT_EQ(all.size(), catalogueOrder().size());
    // The count compares pointers, so a second instance with the same id would give 0 here, not 1.
    EXPECT_EQ(std::count(all.begin(), all.end(), hash), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), speak), 1);
    for (const Tool* t : all) EXPECT_EQ(ToolRegistry::tool(t->id()), t) << t->id();
}

TEST(RegistryFirstLookup, EachPositionMakesTheToolOfTheCatalogueOrder) {
    const auto& order = catalogueOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto tool = makeCatalogTool(i);
        // Ends the test before a null tool is dereferenced, naming the id whose position made
        // nothing.
        ASSERT_NE(tool, nullptr) << order[i];
        EXPECT_EQ(tool->id(), order[i]);
    }
    // The size is one past the last valid position, and gives null.
    EXPECT_EQ(makeCatalogTool(order.size()), nullptr);
}

}  // namespace
