/*
 * Checks the text tools as the catalogue hands them out: their position, a sample of their
 * declarations, and that each mode of eight of them runs through perform. Every test builds its
 * own catalogue and looks tools up by id, so the order within the text group can change freely.
 * The list has to stay in a local variable for the whole test, because find returns bare pointers
 * into it.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

// The list keeps ownership, so the pointer is good only as long as the list lives. An unknown id
// gives null, and callers that dereference the result at once rely on the id being in the
// catalogue.
const Tool* find(const std::vector<std::unique_ptr<Tool>>& tools, const std::string& id) {
    for (const auto& t : tools) {
        if (t->id() == id) return t.get();
    }
    return nullptr;
}

std::vector<std::string> modeIds(const Tool& t) {
    std::vector<std::string> out;
    for (const auto& m : t.modes()) out.push_back(m.id);
    return out;
}

// The tool's parameter `id`, by name: a test never counts or places them.
ToolParameter param(const Tool& t, const std::string& id) {
    // p is a reference, so without std::move the return would copy the parameter.
    for (ToolParameter& p : t.parameters())
        if (p.id == id) return std::move(p);
    // A fatal assertion can't be used in a function that returns a value. This records the failure
    // and returns a blank text parameter, so the caller's remaining checks still run.
    ADD_FAILURE() << t.id() << " declares no parameter " << id;
    return ToolParameter::text(id, id, "");
}

}  // namespace

// The text tools open the catalogue: none comes after a tool of another category.
TEST(TextCatalogTest, TextToolsOpenTheCatalog) {
    auto tools = makeCatalogTools();
    // Once set, this stays set: in the order text, security, text, the third tool fails the check.
    bool others = false;
    for (const auto& t : tools) {
        if (t->category() != ToolCategory::text)
            others = true;
        else
            EXPECT_FALSE(others) << t->id() << " comes after a tool of another category";
    }
    for (const char* id :
         {"case", "clean", "count", "diff", "lines", "slug", "unicode", "frequency"}) {
        EXPECT_NE(find(tools, id), nullptr) << id;
    }
}

TEST(TextCatalogTest, Declarations) {
    auto tools = makeCatalogTools();
    const Tool& caseTool = *find(tools, "case");
    EXPECT_EQ(caseTool.title(), "Case");
    EXPECT_EQ(modeIds(caseTool).front(), "lower");
    EXPECT_EQ(modeIds(caseTool).back(), "inverse");
    EXPECT_EQ(caseTool.inputKind().kind, InputKind::Kind::text);
    EXPECT_TRUE(caseTool.runsLive());

    const Tool& lines = *find(tools, "lines");
    Params d = lines.defaultParams();
    EXPECT_EQ(d["sep"], ", ");
    EXPECT_EQ(d["width"], "80");
    const ToolParameter sep = param(lines, "sep");
    EXPECT_TRUE(sep.showsIn("join"));
    EXPECT_TRUE(sep.showsIn("split"));
    EXPECT_FALSE(sep.showsIn("wrap"));
    const ToolParameter width = param(lines, "width");
    EXPECT_TRUE(width.showsIn("wrap"));
    // numberKind can be null, and the two lines below dereference it, so this check must stop the
    // test first.
    ASSERT_NE(width.numberKind(), nullptr);
    EXPECT_EQ(width.numberKind()->min, 10);
    EXPECT_EQ(width.numberKind()->max, 500);

    const Tool& diff = *find(tools, "diff");
    EXPECT_TRUE(std::holds_alternative<ToolParameter::Multiline>(param(diff, "other").kind));
    EXPECT_EQ(find(tools, "frequency")->defaultParams()["stop"], "1");
    EXPECT_EQ(find(tools, "unicode")->modes()[1].title, "Escape to \\u{\u2026}");
    EXPECT_EQ(find(tools, "count")->title(), "Word counter");
    EXPECT_EQ(find(tools, "slug")->summary(), "Turn a title into a URL-safe slug.");
}

TEST(TextCatalogTest, EveryModeRunsThroughPerform) {
    auto tools = makeCatalogTools();
    for (const char* id :
         {"case", "clean", "count", "diff", "lines", "slug", "unicode", "frequency"}) {
        const Tool& tool = *find(tools, id);
        for (const auto& mode : tool.modes()) {
            // No parameters are passed, not even defaults, so a mode has to cope with their
            // absence. Just the kind of the result is checked, not its wording.
            ToolResult r = tool.perform(ToolInput::makeText("Hello  world\nhello"), mode.id,
                                        Params{}, ToolContext{});
            EXPECT_EQ(r.kind(), ToolResult::Kind::text) << id << "." << mode.id;
        }
    }
}

// Pasted text can hold anything: ill-formed UTF-8, lone marks, CR LF, invisible characters.
TEST(TextCatalogTest, EveryModeSurvivesArbitraryText) {
    const std::vector<std::string> atoms = {
        "a",      "Z",      "9",          " ",      "\n",     "\r\n",     "\t",
        ".",      "&",      "\\u{41}",    "\xC3",   "\xFF",   "\xE2\x82", "\u0301",
        "\u00DF", "\u200B", "\U0001F600", "\u4E2D", "\u0130", "\u03A3",   "\\x4"};
    auto tools = makeCatalogTools();
    // The fixed seed makes the 40 texts the same on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 30; ++i) text += atoms[rng() % atoms.size()];
        for (const char* id :
             {"case", "clean", "count", "diff", "lines", "slug", "unicode", "frequency"}) {
            const Tool& tool = *find(tools, id);
            for (const auto& mode : tool.modes()) {
                // The cut is made by bytes and may fall inside a character, so "other" can begin
                // with stray continuation bytes. The separator is a lead byte with nothing after
                // it, which is ill-formed too.
                Params p{{"other", text.substr(text.size() / 2)}, {"sep", "\xC3"}};
                EXPECT_NO_THROW(tool.perform(ToolInput::makeText(text), mode.id, p, ToolContext{}))
                    << id << "." << mode.id;
            }
        }
    }
}
