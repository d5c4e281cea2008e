/*
 * Tests XMLTool's two layouts and its behaviour on hostile or broken documents. Well-formed input
 * is compared as exact text, while bad input must end in an error that starts with a fixed prefix.
 * The tests on entities and depth accept either a refusal or a harmless result, since what counts
 * is that no outside file is read and the output stays small.
 */
#include <gtest/gtest.h>

#include "DevToolSupport.hpp"
#include "TestSupport.hpp"
#include "tools/developer/XMLTool.hpp"

#include <fstream>

using namespace quorvant;
using quorvant::testing::errorOf;

namespace {

TEST(XMLToolTest, FormatsAndMinifies) {
    // Minifying removes text made only of white space, but the space after x stays because it
    // belongs to real text. An unknown mode formats.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"minify", "<a>  <b>x</b>  </a>", "<a><b>x</b></a>"},
        {"format", "<a><b>x</b><c/></a>", "<a>\n  <b>x</b>\n  <c/>\n</a>"},
        {"format", "<a>\n    <b>\n <c>x</c></b>\n</a>", "<a>\n  <b>\n    <c>x</c>\n  </b>\n</a>"},
        {"format", "<p>hello world</p>", "<p>hello world</p>"},
        {"minify", "<p>hello world</p>", "<p>hello world</p>"},
        {"other", "<a><b/></a>", "<a>\n  <b/>\n</a>"},
        {"minify", "<?xml version=\"1.0\"?>\n<a> <b/> </a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/></a>"},
        // Comments, CDATA and processing instructions keep their own white space.
        {"minify", "<a> <!-- x >  < y --> <![CDATA[ >  < ]]> <?pi a >  < b?> </a>",
         "<a><!-- x >  < y --><![CDATA[ >  < ]]><?pi a >  < b?></a>"},
        {"minify", "<a>x <b>y</b></a>", "<a>x <b>y</b></a>"},
    };
    XMLTool tool;
    for (const auto& [mode, input, output] : cases)
        EXPECT_EQ(tool.run(input, mode), output) << input;
}

TEST(XMLToolTest, MalformedInputIsInvalid) {
    XMLTool tool;
    for (const char* input : {"<a><b></a>", "", "plain", "<a>&undefined;</a>"}) {
        auto error = errorOf(tool, input, "format");
        ASSERT_TRUE(error) << input;
        EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(error->what()).rfind("Invalid XML: ", 0), 0u) << error->what();
    }
}

TEST(XMLToolTest, ExternalEntitiesAreNeverRead) {
    quorvant::testing::ScratchDir dir;
    Path secret = dir.path() / "secret.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool runs. A resolved entity would then put its text in the output.
    std::ofstream(secret) << "TOPSECRET";
    std::string doc =
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><a>&x;</a>";
    XMLTool tool;
    for (const char* mode : {"format", "minify"}) {
        try {
            EXPECT_EQ(tool.run(doc, mode).find("TOPSECRET"), std::string::npos);
        } catch (const ToolError&) {
        }
    }
}

TEST(XMLToolTest, EntityExpansionAndDepthStayBounded) {
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Each entity names the one before it ten times, so l9 would expand to a billion copies of l0
    // from a very short document.
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    laughs += "]><l>&l9;</l>";
    XMLTool tool;
    try {
        EXPECT_LT(tool.run(laughs, "format").size(), 100000u);
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid XML: ", 0), 0u);
    }
    std::string deep;
    // With 100000 open elements the parser must return an error and not exhaust the stack.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_TRUE(errorOf(tool, deep, "format"));
}

}  // namespace
