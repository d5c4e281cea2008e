#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stop_token>
#include <thread>

#include "CaseTable.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/tool/ToolValues.hpp"
#include "platform/regex/Regex.hpp"
#include "tools/text/Markdown.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

namespace {

struct Case {
    std::string markdown;
    std::string html;
};

void expectAll(const std::vector<Case>& cases) {
    forEachCase(cases, &Case::markdown,
                [](const Case& c) { EXPECT_EQ(Markdown::html(c.markdown), c.html); });
}

}  // namespace

TEST(MarkdownTest, Blocks) {
    expectAll({
        {"", ""},
        {"\n\n  \n\t\n", ""},
        {"# Title", "<h1>Title</h1>"},
        {"## Title", "<h2>Title</h2>"},
        {"###### Six", "<h6>Six</h6>"},
        {"#Title", "<p>#Title</p>"},
        {"####### word", "<p>####### word</p>"},
        {"line one\nline two", "<p>line one line two</p>"},
        {"line one\n\nline two", "<p>line one</p>\n<p>line two</p>"},
        {"- a\n- b", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>"},
        {"- a\n1. b", "<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n</ol>"},
        {"3) x\n7. y", "<ol>\n<li>x</li>\n<li>y</li>\n</ol>"},
        {"- a\nafter", "<ul>\n<li>a</li>\n</ul>\n<p>after</p>"},
        {"para\n- a", "<p>para</p>\n<ul>\n<li>a</li>\n</ul>"},
        {"- a\n  - nested", "<ul>\n<li>a</li>\n<li>nested</li>\n</ul>"},
        {"- [ ] call", "<ul>\n<li><input type=\"checkbox\" disabled> call</li>\n</ul>"},
        {"- [X] done", "<ul>\n<li><input type=\"checkbox\" checked disabled> done</li>\n</ul>"},
        {"---", "<hr>"},
        {"***", "<hr>"},
        {"___", "<hr>"},
        {"- - -", "<ul>\n<li>- -</li>\n</ul>"},
        {"Title\n===", "<p>Title ===</p>"},
        {"Title\n---", "<p>Title</p>\n<hr>"},
        {"> one\n> two", "<blockquote>one</blockquote>\n<blockquote>two</blockquote>"},
        {">   spaced  ", "<blockquote>spaced</blockquote>"},
        {"```\na < b\n```", "<pre><code>a &lt; b</code></pre>"},
        {"```swift\n  indented\n\n*x*\n```", "<pre><code>  indented\n\n*x*</code></pre>"},
        {"text\n```\nopen", "<p>text</p>\n<pre><code>open</code></pre>"},
        {"- a\n```\nc\n```", "<ul>\n<li>a</li>\n</ul>\n<pre><code>c</code></pre>"},
        {"| a | b |\n|---|---|", "<p>| a | b | |---|---|</p>"},
        {"    indented code", "<p>indented code</p>"},
        {"a\r\nb", "<p>a\r b</p>"},
    });
}

TEST(MarkdownTest, Inline) {
    expectAll({
        {"a `b*c*` d", "<p>a <code>b*c*</code> d</p>"},
        {"`<tag>` & <b>x</b>", "<p><code>&lt;tag&gt;</code> &amp; &lt;b&gt;x&lt;/b&gt;</p>"},
        {"[docs](guide.html?a=1&b=2)", "<p><a href=\"guide.html?a=1&amp;b=2\">docs</a></p>"},
        {"![](pic.png)", "<p><img src=\"pic.png\" alt=\"\"></p>"},
        {"![cat](c.png) and [l](u)",
         "<p><img src=\"c.png\" alt=\"cat\"> and <a href=\"u\">l</a></p>"},
        {"[a b](has space)", "<p>[a b](has space)</p>"},
        {"[](empty)", "<p>[](empty)</p>"},
        {"**bold** and __bold__", "<p><strong>bold</strong> and <strong>bold</strong></p>"},
        {"*em* and _em_", "<p><em>em</em> and <em>em</em></p>"},
        {"~~gone~~", "<p><del>gone</del></p>"},
        {"snake_case_name", "<p>snake_case_name</p>"},
        {"2*3*4", "<p>2*3*4</p>"},
        {"say \"hi\" it's", "<p>say \"hi\" it's</p>"},
        {"# A *b* `c`", "<h1>A <em>b</em> <code>c</code></h1>"},
        {"- **x**", "<ul>\n<li><strong>x</strong></li>\n</ul>"},
        {"[`code`](u)", "<p><a href=\"u\"><code>code</code></a></p>"},
    });
}

// Link and image targets sit inside double-quoted attributes: nothing in them may close the
// attribute, and script addresses never become links.
TEST(MarkdownTest, AttributesCannotBeInjected) {
    expectAll({
        {"[x](a\"onmouseover=\"alert(1))",
         "<p><a href=\"a&quot;onmouseover=&quot;alert(1\">x</a>)</p>"},
        {"![a\"b](i\"j.png)", "<p><img src=\"i&quot;j.png\" alt=\"a&quot;b\"></p>"},
        {"[x](`a\"onclick=\"y`)", "<p><a href=\"`a&quot;onclick=&quot;y`\">x</a></p>"},
        {"[x](javascript:alert(1))", "<p>x)</p>"},
        {"[x](JavaScript:alert`1`)", "<p>x</p>"},
        {"[x](\x01java\tscript:y)", "<p>[x](\xEF\xBF\xBDjava\tscript:y)</p>"},
        {"[x](\x02javascript:y)", "<p>x</p>"},
        {"[x](vbscript:y)", "<p>x</p>"},
        {"[x](data:text/html,hi)", "<p>x</p>"},
        {"![p](data:image/png;base64,AAAA)",
         "<p><img src=\"data:image/png;base64,AAAA\" alt=\"p\"></p>"},
        {"![p](javascript:y)", "<p>p</p>"},
        {"![[x](y)](z)", "<p><img src=\"y\" alt=\"&#91;x\">](z)</p>"},
        {"[x](https://example.com/javascript:y)",
         "<p><a href=\"https://example.com/javascript:y\">x</a></p>"},
    });
}

TEST(MarkdownTest, DelimiterCharactersInInputStayText) {
    // Without the replacement these would be read as a code span's marker and its delimiters.
    expectAll({
        {std::string("a\x01"
                     "0\x01 `c`",
                     8),
         "<p>a\xEF\xBF\xBD"
         "0\xEF\xBF\xBD <code>c</code></p>"},
        {std::string("x\0y", 3), "<p>x\xEF\xBF\xBDy</p>"},
    });
}

TEST(MarkdownTest, LongRunsOfOpenBracketsStayText) {
    const std::string brackets(20000, '[');
    EXPECT_EQ(Markdown::html(brackets), "<p>" + brackets + "</p>");
    std::string links;
    for (int i = 0; i < 5000; ++i) links += "[a](";
    EXPECT_EQ(Markdown::html(links), "<p>" + links + "</p>");
    std::string images;
    for (int i = 0; i < 5000; ++i) images += "![";
    EXPECT_EQ(Markdown::html(images), "<p>" + images + "</p>");
}

namespace {

// What the inline passes gave when each was a pattern replacement: the strong, emphasis and
// struck-through patterns in turn over the escaped text (no code spans, links or entities here).
std::string byPatterns(const std::string& text, bool tags) {
    static const regex::Regex strongStars(R"(\*\*([^*]+)\*\*)");
    static const regex::Regex strongUnderscores("__([^_]+)__");
    static const regex::Regex emStar(R"((?<![*\w])\*([^*]+)\*(?![*\w]))");
    static const regex::Regex emUnderscore(R"((?<![_\w])_([^_]+)_(?![_\w]))");
    static const regex::Regex struck("~~([^~]+)~~");
    std::string s = strongStars.replaceAll(text, tags ? "<strong>$1</strong>" : "$1");
    s = strongUnderscores.replaceAll(s, tags ? "<strong>$1</strong>" : "$1");
    s = emStar.replaceAll(s, tags ? "<em>$1</em>" : "$1");
    s = emUnderscore.replaceAll(s, tags ? "<em>$1</em>" : "$1");
    return struck.replaceAll(s, tags ? "<del>$1</del>" : "$1");
}

}  // namespace

// The inline passes read the text once each, and find exactly the spans the patterns found:
// markers in runs, next to words of any script and digits, at the ends and back to back.
TEST(MarkdownTest, EmphasisSpansAreThePatterns) {
    const std::vector<std::string> pieces = {"*", "*",  "_",          "_",     "~",      "~~",
                                             "a", "7",  " ",          "é",     "\u0301", "\u05D0",
                                             "!", "\n", "\U0001D400", "\u200D"};
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        ASSERT_EQ(Markdown::inlineHtml(text), byPatterns(text, true)) << text;
        ASSERT_EQ(Markdown::inlineText(text), byPatterns(text, false)) << text;
    }
    // Malformed UTF-8 reads as U+FFFD, as the patterns read it.
    EXPECT_EQ(Markdown::inlineHtml("**a\xff**"), "<strong>a\uFFFD</strong>");
}

// A stop asked for before or during a long paragraph ends the rendering with Cancelled, in the
// line loop, the escaping, the code spans, the links and the emphasis alike.
TEST(MarkdownTest, StopsPartWay) {
    const std::vector<std::string> texts = {
        std::string(1 << 16, '\n'), std::string(3 << 20, '&'), std::string(1 << 14, '`'),
        std::string(1 << 15, '[') + "](", std::string(1 << 14, '*')};
    for (const std::string& text : texts) {
        std::stop_source source;
        source.request_stop();
        const textrun::Scope scope(source.get_token());
        EXPECT_THROW(Markdown::html(text), Cancelled) << text.substr(0, 2);
    }
    // Asked while the patterns run: a link target that is never closed, with a stop due later.
    std::stop_source source;
    const textrun::Scope scope(source.get_token());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.request_stop();
    });
    std::string paragraph;
    for (int i = 0; i < 8; ++i) paragraph += std::string(1 << 20, 'a') + "**b** ";
    EXPECT_THROW(for (int i = 0; i < 1000; ++i) Markdown::html(paragraph), Cancelled);
    stopper.join();
}
