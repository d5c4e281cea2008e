/*
 * Checks RegexTester's modes, flags and limits by comparing its text output. The pattern and the
 * flags i, m and s travel as parameters, while the text to search is the tool's input. Bad
 * patterns, unknown modes, searches that run too long and results that grow too large must each
 * end in a ToolError.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "CaseTable.hpp"
#include "DevToolSupport.hpp"
#include "tools/developer/RegexTester.hpp"

using namespace quorvant;
using quorvant::testing::errorOf;
using quorvant::testing::forEachCase;
using quorvant::testing::runTool;

namespace {

TEST(RegexTesterTest, ModesGiveTheDocumentedTexts) {
    struct Case {
        std::string mode, pattern, input, output;
    };
    // Offsets count UTF-16 units: the emoji takes two, so the a after it is at 2. A group that
    // took no part shows a dash, and split keeps empty pieces at both ends. escape works on the
    // input and ignores the pattern; in the other modes an empty pattern is answered before the
    // mode is even checked.
    const Case cases[] = {
        {"matches", "a", "banana", "3 matches\n\na\na\na"},
        {"matches", "b", "banana", "1 match\n\nb"},
        {"matches", "z", "banana", "No matches."},
        {"groups", "(\\w+)-(\\w+)", "id ab-cd ok", "Match 1 @ 3: ab-cd\n  $1  ab\n  $2  cd"},
        {"groups", "a", "aa", "Match 1 @ 0: a\n\nMatch 2 @ 1: a"},
        {"groups", "(x)?a", "a", "Match 1 @ 0: a\n  $1  —"},
        {"groups", "a", "😀a", "Match 1 @ 2: a"},
        {"groups", "z", "a", "No matches."},
        {"split", ",", "a,,b", "a\n\nb"},
        {"split", ",", ",a,", "\na\n"},
        {"split", "x", "abc", "abc"},
        {"escape", "ignored", "a.b*c", "a\\.b\\*c"},
        {"escape", "", "(x)[y]{z}^$|?+/\\", "\\(x\\)\\[y]\\{z\\}\\^\\$\\|\\?\\+\\/\\\\"},
        {"groups", "", "abc", "Enter a pattern."},
        {"nosuch", "", "abc", "Enter a pattern."},
    };
    RegexTester tool;
    forEachCase(
        cases, [](const Case& c) { return c.mode + " " + c.pattern; },
        [&](const Case& c) {
            EXPECT_EQ(runTool(tool, c.input, c.mode, {{"pattern", c.pattern}}), c.output);
        });
}

TEST(RegexTesterTest, FlagsAcceptTheUsualYesWords) {
    RegexTester tool;
    for (const char* yes : {"1", "true", "YES", "On"})
        EXPECT_EQ(runTool(tool, "A", "matches", {{"pattern", "a"}, {"i", yes}}), "1 match\n\nA")
            << yes;
    // Words outside the accepted list, "y" among them, leave the flag off without an error.
    for (const char* no : {"0", "no", "y", ""})
        EXPECT_EQ(runTool(tool, "A", "matches", {{"pattern", "a"}, {"i", no}}), "No matches.")
            << no;
    EXPECT_EQ(runTool(tool, "a\nb", "matches", {{"pattern", "^b"}, {"m", "1"}}), "1 match\n\nb");
    EXPECT_EQ(runTool(tool, "a\nb", "matches", {{"pattern", "a.b"}, {"s", "1"}}),
              "1 match\n\na\nb");
    EXPECT_EQ(runTool(tool, "a\nb", "matches", {{"pattern", "a.b"}}), "No matches.");
}

TEST(RegexTesterTest, ErrorsAreClear) {
    RegexTester tool;
    auto bad = errorOf(tool, "x", "matches", {{"pattern", "("}});
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->kind(), ToolError::Kind::invalidInput);
    // Only the start is compared, as the rest of the message is the detail for this pattern.
    EXPECT_EQ(std::string(bad->what()).rfind("Invalid pattern: ", 0), 0u);
    // The pattern must not be empty here, or the prompt for one would come before the mode error.
    auto mode = errorOf(tool, "x", "nosuch", {{"pattern", "x"}});
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, ToolError::unknownMode("nosuch"));
}

TEST(RegexTesterTest, CatastrophicPatternEndsWithAMessage) {
    RegexTester tool;
    // The final "!" keeps $ from matching, so a backtracking engine tries each way of splitting 40
    // letters among the repeats, about 2^39 of them.
    std::string text(40, 'a');
    text += '!';
    auto error = errorOf(tool, text, "matches", {{"pattern", "(a+)+$"}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ToolError::Kind::invalidInput);
    EXPECT_NE(std::string(error->what()).find("took too long"), std::string::npos);
}

// Every group of a match may repeat the whole match, so a result grows far beyond its text;
// past 512 MB it is refused like any other tool's, without building it first.
TEST(RegexTesterTest, ResultPastTheLimitIsRefused) {
    RegexTester tool;
    std::string nested = "[^!]+";
    // Each pass wraps the pattern once more, so all 64 groups capture the same text as the match.
    for (int g = 0; g < 64; ++g) nested = "(" + nested + ")";
    // 9 MB without a "!" is one single match; with 64 groups it would be printed 65 times, about
    // 585 MB.
    const std::string text(9u << 20, 'a');
    auto error = errorOf(tool, text, "groups", {{"pattern", nested}});
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(),
                 "The result would be larger than 512 MB. Use a pattern that matches less.");
    // The same tool still works after the refusal. Groups are numbered by their opening bracket,
    // so the outer one is $1.
    EXPECT_EQ(runTool(tool, "ab!", "groups", {{"pattern", "((a)b)"}}),
              "Match 1 @ 0: ab\n  $1  ab\n  $2  a");
}

}  // namespace
