#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestStreams.hpp"
#include "platform/regex/Regex.hpp"
#include "tools/text/Entities.hpp"
#include "tools/text/Markdown.hpp"
#include "tools/text/MarkdownTool.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

TEST(MarkdownToolTest, Modes) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"toHTML", "# Hi\n\n- a", "<h1>Hi</h1>\n<ul>\n<li>a</li>\n</ul>"},
        {"stripHTML", "<p>One</p><p>Two</p>", "One\nTwo"},
        {"stripHTML", "a<script type=\"x\">alert(1)\n</SCRIPT>b<style>p{}</style>c", "abc"},
        {"stripHTML", "Fish &amp; chips &copy; &#65;&#x42; &bogus;",
         "Fish & chips \u00A9 AB &bogus;"},
        {"stripHTML", "a<br/><br>\n\n\n\nb", "a\n\nb"},
        {"stripHTML", "  <div> x </div>\n ", "x"},
        // Tag names in any case, as the patterns fold it: a long s, a ligature of s and t.
        {"stripHTML", "a<\u017Fcript>x</SCRIPT>b<scripted>y</script>c", "abc"},
        {"stripHTML", "a<script>x</\u017Fcript>b<style>y</STYLE >z<\uFB06yle>w</style>", "ab"},
        {"stripHTML", "a<BR\u00A0/>b<br\v>c</H7>d", "a\nb\ncd"},
        {"stripHTML", "a<script>never closed<p>b</p><style>c", "anever closedb\nc"},
        {"stripHTML", "x\xFF<b>y\xE2\x82</b>", "x\uFFFDy\uFFFD"},
        {"toc", "# A\n## B\n### C", "- [A](#a)\n  - [B](#b)\n    - [C](#c)"},
        {"toc", "## Getting Started", "  - [Getting Started](#getting-started)"},
        {"toc", "#A\n  # A\n####### A\ntext", ""},
        {"toc", "# Title ##  \n```\n# in code\n```", "- [Title ##](#title)\n- [in code](#in-code)"},
        {"links", "See [docs](guide.html) or https://example.com/x), and [a](b)",
         "[docs](guide.html)\nhttps://example.com/x\n[a](b)"},
        {"links", "[x](y) [x](y)", "[x](y)\n[x](y)"},
        {"links", "no links", ""},
        {"toText", "**bold** and [link](x)", "bold and link"},
        {"toText", "## Title", "Title"},
        {"toText", "- *a* `b*c*`\n> ~~d~~ ![alt](p.png)", "- a b*c*\n> d alt"},
        {"toText", "\\*not em\\* snake_case", "*not em* snake_case"},
        {"toText", "<https://x.org>", "https://x.org"},
    };
    MarkdownTool tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode), c.output); });
    for (const auto& mode : tool.modes()) EXPECT_EQ(tool.run("", mode.id), "") << mode.id;
}

TEST(MarkdownToolTest, UnknownMode) {
    try {
        MarkdownTool().run("x", "toPDF");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_STREQ(e.what(), "Unknown mode \u201ctoPDF\u201d.");
    }
}

// A page of scripts that never close: each is looked for once, not searched to the end of the
// text from every one of them, and the tags go as any other.
TEST(MarkdownToolTest, ScriptsThatNeverCloseAreStrippedAsTags) {
    std::string page;
    for (int i = 0; i < 8000; ++i) page += "<script>x";
    EXPECT_EQ(MarkdownTool().run(page, "stripHTML", Params{}), std::string(8000, 'x'));
}

// Long texts, searched a window at a time, read as the patterns read them over the whole: HTML
// stripped by its patterns, and Markdown's plain text with its heading markers taken off, around
// every place a window may end.
TEST(MarkdownToolTest, LongTextsReadAsThePatternsReadThem) {
    const regex::Options builtIn{.timeOutMessage = regex::builtInTimeOutMessage};
    auto stripped = [&](const std::string& text) {
        std::string s =
            regex::Regex(R"((?is)<(script|style)[^>]*>.*?</\1>)", builtIn).replaceAll(text, "");
        s = regex::Regex(R"((?i)<br\s*/?>|</p>|</div>|</h[1-6]>|</li>)", builtIn)
                .replaceAll(s, "\n");
        s = regex::Regex("<[^>]+>", builtIn).replaceAll(s, "");
        // The page neither begins nor ends with white space to trim.
        return regex::Regex(R"(\n{3,})", builtIn).replaceAll(decodeEntities(s), "\n\n");
    };
    std::string page, markdown;
    const char* endings[] = {"<br>",  "<BR />", "</p>",     "</li>",
                             "</h3>", "<b>",    "\n\n\n\n", "&amp;"};
    const char* lines[] = {"# ", "###### ", "####### ", "#\t\n", "", "\u2028# ", "\v## "};
    for (int i = 0; i < 300000; ++i) {
        const std::string n = std::to_string(i % 9);
        page += n + endings[i % 8] + (i % 1000 == 0 ? "<script>s</script>" : "") + "ab";
        markdown += std::string(lines[i % 7]) + "t" + n + (i % 5 ? " **b** " : " `c`\n") + "x";
    }
    MarkdownTool tool;
    EXPECT_EQ(tool.run(page, "stripHTML"), stripped(page));
    EXPECT_EQ(tool.run(markdown, "toText"),
              regex::Regex(R"((?m)^#{1,6}\s+)").replaceAll(Markdown::inlineText(markdown), ""));
}

// A large result is passed on as it is made where the front end takes it so, and reads exactly as
// the whole result: many blocks, and one paragraph of megabytes with a code span in every
// sentence.
TEST(MarkdownToolTest, HTMLPassedOnAsItIsMadeReadsTheSame) {
    const std::string sentence =
        "Some **bold** and _slanted_ text, `code`, ~~old~~ and [a link](https://example.org/x) "
        "here.";
    const std::string html =
        "Some <strong>bold</strong> and <em>slanted</em> text, <code>code</code>, <del>old</del> "
        "and <a href=\"https://example.org/x\">a link</a> here.";
    constexpr int kCount = 40000;  // about 4 MB
    std::string paragraph, paragraphHtml = "<p>", blocks, blocksHtml;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        paragraph += (i ? " " : "") + sentence;
        paragraphHtml += (i ? " " : "") + html;
        blocks += "## Part " + n + "\n" + sentence + "\n\n```\na < b\n```\n";
        blocksHtml += (i ? "\n<h2>Part " : "<h2>Part ") + n + "</h2>\n<p>" + html +
                      "</p>\n<pre><code>a &lt; b</code></pre>";
    }
    paragraphHtml += "</p>";
    MarkdownTool tool;
    for (const auto& [input, expected] :
         {std::pair{paragraph, paragraphHtml}, std::pair{blocks, blocksHtml}}) {
        int passed = 0;
        EXPECT_EQ(test::passedOn(tool, input, "toHTML", passed), expected);
        EXPECT_GE(passed, 2);
        EXPECT_EQ(tool.run(input, "toHTML"), expected);
    }
}
