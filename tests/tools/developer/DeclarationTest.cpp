/*
 * Pins what six developer tools declare to the rest of the program: title, summary, keywords,
 * modes and parameters. The tests construct no tool themselves but look each one up by id in
 * ToolRegistry, so a tool that was never registered shows up as a null pointer. The last test also
 * runs the number base tool, to tie its first declared mode to what that mode does.
 */
#include <gtest/gtest.h>

#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

// The expected declaration of one tool. Keywords and modes are compared as whole vectors, so their
// order counts as much as their content.
struct Declared {
    const char* id;
    const char* title;
    const char* summary;
    std::vector<std::string> keywords;
    std::vector<ToolMode> modes;
};

TEST(DeveloperDeclarationTest, RegisteredWithTheirDeclarations) {
    const Declared tools[] = {
        {"base",
         "Number base",
         "Binary, octal, decimal and hex, with any base 2–36.",
         {"binary", "hex", "octal", "decimal", "radix", "convert"},
         {{"auto", "Auto-detect"},
          {"2", "From binary"},
          {"8", "From octal"},
          {"10", "From decimal"},
          {"16", "From hex"}}},
        {"chmod",
         "chmod calculator",
         "Convert between 755 and rwxr-xr-x.",
         {"permissions", "unix", "octal", "file mode"},
         {{"convert", "Convert"}}},
        {"cidr",
         "Subnet calculator",
         "IPv4 CIDR: network, broadcast, mask, host range and count.",
         {"ip", "ipv4", "subnet", "netmask", "network", "cidr"},
         {{"calc", "Calculate"}, {"split", "Split into subnets"}}},
        {"semver",
         "Semver",
         "Bump, sort and compare semantic versions.",
         {"version", "bump", "compare", "major", "minor", "patch"},
         {{"bump", "Bump"}, {"sort", "Sort list"}, {"compare", "Compare two"}}},
        {"http",
         "HTTP status codes",
         "Look up a status code or search by name.",
         {"status code", "404", "500", "reference", "response"},
         {{"lookup", "Look up"}}},
        {"mime",
         "MIME types",
         "File extension ↔ MIME type, using the system type database.",
         {"content type", "extension", "uti", "file type"},
         {{"lookup", "Look up"}}},
    };
    for (const auto& d : tools) {
        const Tool* tool = ToolRegistry::tool(d.id);
        // The assertion ends the test on a missing tool, before the pointer is used below.
        ASSERT_NE(tool, nullptr) << d.id;
        EXPECT_EQ(tool->title(), d.title);
        EXPECT_EQ(tool->summary(), d.summary);
        EXPECT_EQ(tool->category(), ToolCategory::developer);
        EXPECT_EQ(tool->keywords(), d.keywords);
        EXPECT_EQ(tool->modes(), d.modes);
        // The same answers are expected of all six tools, so they are checked here and have no
        // column in the table.
        EXPECT_EQ(tool->inputKind().kind, InputKind::Kind::text) << d.id;
        EXPECT_TRUE(tool->runsLive()) << d.id;
        EXPECT_FALSE(tool->modeTitlesStandalone()) << d.id;
    }
}

TEST(DeveloperDeclarationTest, ParametersAndWhereTheyShow) {
    auto custom = ToolRegistry::tool("base")->parameters();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0].id, "custom");
    EXPECT_EQ(custom[0].title, "Also show base");
    EXPECT_EQ(custom[0].defaultValue, "36");
    // The pointer is null when a parameter isn't a number, so it must be checked before the limits
    // are read. The range 2 to 36 is the one the tool's summary promises, and the default is its
    // upper end.
    ASSERT_NE(custom[0].numberKind(), nullptr);
    EXPECT_EQ(custom[0].numberKind()->min, 2);
    EXPECT_EQ(custom[0].numberKind()->max, 36);
    EXPECT_TRUE(custom[0].showsIn("16"));

    auto prefix = ToolRegistry::tool("cidr")->parameters();
    ASSERT_EQ(prefix.size(), 1u);
    EXPECT_EQ(prefix[0].id, "prefix");
    EXPECT_EQ(prefix[0].title, "New prefix");
    EXPECT_EQ(prefix[0].defaultValue, "26");
    ASSERT_NE(prefix[0].numberKind(), nullptr);
    EXPECT_EQ(prefix[0].numberKind()->min, 1);
    EXPECT_EQ(prefix[0].numberKind()->max, 32);
    EXPECT_TRUE(prefix[0].showsIn("split"));
    // The new prefix matters only when splitting, so the calculation mode must not offer it.
    EXPECT_FALSE(prefix[0].showsIn("calc"));

    auto part = ToolRegistry::tool("semver")->parameters();
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].id, "part");
    EXPECT_EQ(part[0].title, "Part");
    EXPECT_EQ(part[0].defaultValue, "patch");
    // The kind is a variant, and get_if gives null when it holds something other than a choice.
    const auto* choice = std::get_if<ToolParameter::Choice>(&part[0].kind);
    ASSERT_NE(choice, nullptr);
    // The options run from the smallest step to the largest, and the default, patch, comes first.
    EXPECT_EQ(choice->options(),
              (std::vector<ToolMode>{{"patch", "Patch"}, {"minor", "Minor"}, {"major", "Major"}}));
    EXPECT_TRUE(part[0].showsIn("bump"));
    EXPECT_FALSE(part[0].showsIn("sort"));

    for (const char* id : {"chmod", "http", "mime"})
        EXPECT_TRUE(ToolRegistry::tool(id)->parameters().empty()) << id;
}

TEST(DeveloperDeclarationTest, DefaultModeOfTheNumberBaseIsAuto) {
    const Tool* base = ToolRegistry::tool("base");
    // Taking the first declared mode, and not naming “auto”, makes a reordered mode list fail
    // here. The prefix marks 0x10 as hex, so the value is 1 × 16 + 0 = 16; only the start of the
    // output is compared.
    auto result = base->perform(ToolInput::makeText("0x10"), base->modes().front().id, {}, {});
    EXPECT_TRUE(result.text().starts_with("Decimal   16\n"));
}

}  // namespace
