/*
 * Compares what six tools declare in the catalogue with a table: title, category, modes,
 * parameters with their defaults, and kind of input. Each tool is found by id, its modes and
 * parameters are flattened into "id=value" strings, and the lists are compared whole. Adding,
 * dropping, renaming or reordering a mode or parameter therefore means changing the table as well.
 */
#include <gtest/gtest.h>

#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

// One row of the table. The order inside both lists matters, since vectors are equal only with the
// same strings in the same places.
struct Expected {
    const char* id;
    const char* title;
    ToolCategory category;
    std::vector<std::string> modes;       // "id=title"
    std::vector<std::string> parameters;  // "id=default"
    InputKind::Kind input;
};

}  // namespace

TEST(TextDeclarationsTest, PatternMarkdownStyleAndRedactionTools) {
    // An empty default leaves nothing after the sign, as in "find=", and a tool without parameters
    // has an empty list. The row for "redact" expects the security category, unlike the others.
    const Expected expected[] = {
        {"replace",
         "Find and replace",
         ToolCategory::text,
         {"plain=Plain text", "regex=Regex"},
         {"find=", "replace=", "case=1"},
         InputKind::Kind::text},
        {"extract",
         "Extract",
         ToolCategory::text,
         {"urls=URLs", "emails=Emails", "phones=Phone numbers", "numbers=Numbers",
          "hashtags=Hashtags", "mentions=Mentions", "dates=Dates"},
         {"unique=1"},
         InputKind::Kind::text},
        {"fancy",
         "Fancy text",
         ToolCategory::text,
         {"bold=Bold", "italic=Italic", "bolditalic=Bold italic", "script=Script",
          "boldscript=Bold script", "fraktur=Fraktur", "double=Double-struck", "sans=Sans",
          "sansbold=Sans bold", "sansitalic=Sans italic", "mono=Monospace", "circled=Circled",
          "fullwidth=Fullwidth", "smallcaps=Small caps", "upside=Upside down",
          "strike=Strikethrough", "underline=Underline", "plain=Back to plain"},
         {},
         InputKind::Kind::text},
        {"lorem",
         "Lorem ipsum",
         ToolCategory::text,
         {"paragraphs=Paragraphs", "sentences=Sentences", "words=Words"},
         {"count=3", "classic=1"},
         InputKind::Kind::none},
        {"markdown",
         "Markdown",
         ToolCategory::text,
         {"toHTML=Markdown \u2192 HTML", "stripHTML=HTML \u2192 plain text",
          "toc=Table of contents", "links=Extract links", "toText=Markdown \u2192 plain text"},
         {},
         InputKind::Kind::text},
        {"redact",
         "Redact",
         ToolCategory::security,
         {"block=\u2588 blocks", "label=[LABEL]"},
         {"emails=1", "phones=1", "links=1", "cards=1", "names=1", "addresses=1"},
         InputKind::Kind::text},
    };
    auto tools = makeCatalogTools();
    for (const auto& e : expected) {
        const Tool* tool = nullptr;
        for (const auto& t : tools) {
            if (t->id() == e.id) tool = t.get();
        }
        // Stops the whole test when an id is missing, since the pointer is used below; the rows
        // after it then go unchecked.
        ASSERT_NE(tool, nullptr) << e.id;
        EXPECT_EQ(tool->title(), e.title);
        EXPECT_EQ(tool->category(), e.category) << e.id;
        std::vector<std::string> modes, parameters;
        for (const auto& m : tool->modes()) modes.push_back(m.id + "=" + m.title);
        for (const auto& p : tool->parameters()) parameters.push_back(p.id + "=" + p.defaultValue);
        EXPECT_EQ(modes, e.modes) << e.id;
        EXPECT_EQ(parameters, e.parameters) << e.id;
        EXPECT_EQ(tool->inputKind().kind, e.input) << e.id;
        // There is no column for this in the table: all six tools must run live, even "lorem",
        // which takes no input.
        EXPECT_TRUE(tool->runsLive()) << e.id;
    }
}
