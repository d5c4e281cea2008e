/*
 * Checks the line operations of LineTools through runLines, which fills in the tool's declared
 * defaults before each run, so a row with empty params shows the default behaviour. Fixed results
 * are compared exactly in a table. Shuffle has no fixed result and is checked by what it must
 * preserve, and the remaining tests cover empty text, an output that is too large and an unknown
 * mode.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CaseTable.hpp"
#include "tools/text/LineTools.hpp"
#include "tools/text/Lines.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

// The run as the tool page makes it: declared defaults under the given values.
std::string runLines(const std::string& text, const std::string& mode, const Params& given = {}) {
    LineTools tool;
    return tool.run(text, mode, tool.mergedParams(given));
}

}  // namespace

TEST(LineToolsTest, Modes) {
    struct Case {
        const char* mode;
        std::string input;
        Params params;
        std::string output;
    };
    const std::string fifteen = "abcdefghijklmno";
    // An empty separator is taken literally by join but acts as a comma in split. Width 3 and
    // width junk wrap just as 10 does: aaaa bbbb takes 9 columns and cccc would make 14. A word
    // longer than the width stays whole. Widths and lengths count visible characters, so five
    // accented letters, a space and four letters with combining marks fill exactly 10. Reversing
    // keeps a line ending or a joined emoji in one piece. Lines of equal length keep their order,
    // as a and d do.
    const Case cases[] = {
        {"join", "a\n\nb", {}, "a, b"},
        {"join", "a\nb\n", {}, "a, b"},
        {"join", "a\nb", {{"sep", ""}}, "ab"},
        {"join", "a\nb", {{"sep", " | "}}, "a | b"},
        {"split", "a, b,c", {}, "a\nb,c"},
        {"split", "a, b,c", {{"sep", ","}}, "a\nb\nc"},
        {"split", "a,,b", {{"sep", ""}}, "a\n\nb"},
        {"split", " a\t;b\n ", {{"sep", ";"}}, "a\nb\n"},
        {"split", "\u00A0a\u3000;b", {{"sep", ";"}}, "a\nb"},
        {"affix", "a\n\nb", {{"prefix", "- "}, {"suffix", ";"}}, "- a;\n- ;\n- b;"},
        {"affix", "", {{"prefix", "<"}, {"suffix", ">"}}, "<>"},
        {"wrap", "aaaa bbbb cccc", {{"width", "10"}}, "aaaa bbbb\ncccc"},
        {"wrap", "aaaa bbbb cccc", {{"width", "3"}}, "aaaa bbbb\ncccc"},
        {"wrap", "aaaa bbbb cccc", {{"width", "junk"}}, "aaaa bbbb\ncccc"},
        {"wrap", "x " + fifteen + " y", {{"width", "10"}}, "x\n" + fifteen + "\ny"},
        {"wrap", "a   b\n\nc", {{"width", "10"}}, "a b\n\nc"},
        {"wrap",
         "\u00E9\u00E9\u00E9\u00E9\u00E9 e\u0301e\u0301e\u0301e\u0301",
         {{"width", "10"}},
         "\u00E9\u00E9\u00E9\u00E9\u00E9 e\u0301e\u0301e\u0301e\u0301"},
        {"wrap", "one two", {{"width", "99999999999999999999999"}}, "one two"},
        {"unwrap", "a\nb\n\nc", {}, "a b\n\nc"},
        {"unwrap", "a \nb", {}, "a  b"},
        {"reverseText",
         "ab\u00E9e\u0301\U0001F468\u200D\U0001F469\r\n",
         {},
         "\r\n\U0001F468\u200D\U0001F469e\u0301\u00E9ba"},
        {"sortLength", "ccc\na\nbb\nd", {}, "a\nd\nbb\nccc"},
        {"sortLength", "bb\na\n", {}, "\na\nbb"},
        {"sortLength", "e\u0301e\u0301\nabc", {}, "e\u0301e\u0301\nabc"},
    };
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(runLines(c.input, c.mode, c.params), c.output); });
}

TEST(LineToolsTest, EmptyText) {
    // Affix is not in this list: the table shows it still writes its prefix and suffix around
    // empty text.
    for (const char* mode :
         {"shuffle", "join", "split", "wrap", "unwrap", "reverseText", "sortLength"}) {
        EXPECT_EQ(runLines("", mode), "") << mode;
    }
}

TEST(LineToolsTest, ShuffleKeepsEveryLine) {
    std::string text;
    // The last number gets no line break, which would add an empty 51st line.
    for (int i = 0; i < 50; ++i) text += std::to_string(i) + (i < 49 ? "\n" : "");
    std::string shuffled = runLines(text, "shuffle");
    EXPECT_NE(shuffled, text);  // 1 in 50! to fail by chance
    auto a = text::splitLines(text), b = text::splitLines(shuffled);
    // Sorting both sides removes the order, so the comparison fails if a line is lost, repeated or
    // altered.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

TEST(LineToolsTest, OutputThatWouldExplodeIsRefused) {
    // About a million empty lines, each given a prefix of 1024 bytes, would come to roughly 1 GiB.
    std::string lines(1 << 20, '\n');
    std::string prefix(1024, 'p');
    try {
        runLines(lines, "affix", {{"prefix", prefix}});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
    }
}

TEST(LineToolsTest, UnknownModeNamesTheMode) {
    try {
        runLines("x", "sort");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode \u201Csort\u201D.");
    }
}
