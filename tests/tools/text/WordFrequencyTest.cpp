/*
 * Checks the tables and lists WordFrequency builds from a text: most used words, repeated phrases
 * and doubled words, plus the tokens beneath them. The runs go through one helper that merges the
 * case's parameters with the tool's own before calling run. Expected strings include the column
 * padding, so a change of layout fails here as well as a change of counting.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/WordFrequency.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

namespace {

// With no "stop" given, common words such as "the" are left out; "0" or "off" keeps them.
std::string runFrequency(const std::string& text, const std::string& mode,
                         const Params& given = {}) {
    WordFrequency tool;
    return tool.run(text, mode, tool.mergedParams(given));
}

}  // namespace

TEST(WordFrequencyTest, TopWords) {
    struct Case {
        std::string text;
        Params params;
        std::string output;
    };
    // Shares are taken of the whole text, dropped words included: "cat" is 1 of 4 words, 25.0%,
    // even when "the" is not listed. A word wider than its column is not cut but pushes the
    // numbers right. Both spellings of café count as one word.
    const Case cases[] = {
        {"the cat the dog",
         {},
         "cat                      1   25.0%\n"
         "dog                      1   25.0%"},
        {"the cat the dog",
         {{"stop", "0"}},
         "the                      2   50.0%\n"
         "cat                      1   25.0%\n"
         "dog                      1   25.0%"},
        {"Cats, cats; CATS! dogs",
         {},
         "cats                     3   75.0%\n"
         "dogs                     1   25.0%"},
        {"supercalifragilisticexpialidocious zz",
         {},
         "supercalifragilisticexpialidocious     1   50.0%\n"
         "zz                       1   50.0%"},
        {"caf\u00E9 cafe\u0301", {}, "caf\u00E9                     2  100.0%"},
        {"bb aa bb",
         {{"stop", "off"}},
         "bb                       2   66.7%\n"
         "aa                       1   33.3%"},
        {"", {}, ""},
        {"the of and", {}, ""},
    };
    forEachCase(cases, &Case::text, [&](const Case& c) {
        EXPECT_EQ(runFrequency(c.text, "words", c.params), c.output);
    });
}

TEST(WordFrequencyTest, KeepsTheFiftyMostUsed) {
    // Counting from 100 keeps the numbers at three digits, so w100 comes first both in the text
    // and in alphabetical order.
    std::string text;
    // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
    for (int i = 0; i < 60; ++i) (text += 'w') += std::to_string(100 + i) + " ";
    std::string out = runFrequency(text, "words");
    // Fifty rows have 49 line breaks between them.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 49);
    EXPECT_EQ(out.substr(0, 4), "w100");
}

TEST(WordFrequencyTest, PhrasesAndDoubledWords) {
    struct Case {
        const char* mode;
        std::string text;
        std::string output;
    };
    // Longer phrases come before shorter ones. Doubled pairs may overlap, so three equal words
    // give two pairs, and neither case nor a full stop between the words prevents a match.
    const Case cases[] = {
        {"phrases", "a b a b", "2\u00D7  a b"},
        {"phrases", "x y z. x y z", "2\u00D7  x y z\n2\u00D7  x y\n2\u00D7  y z"},
        {"phrases", "", "No repeated phrases."},
        {"phrases", "one two three", "No repeated phrases."},
        {"doubled", "the the the", "\u201Cthe the\u201D\n\u201Cthe the\u201D"},
        {"doubled", "It it", "\u201Cit it\u201D"},
        {"doubled", "The. the", "\u201Cthe the\u201D"},
        {"doubled", "", "No doubled words."},
    };
    forEachCase(
        cases, [](const Case& c) { return std::string(c.mode) + ": " + c.text; },
        [&](const Case& c) { EXPECT_EQ(runFrequency(c.text, c.mode), c.output); });
}

TEST(WordFrequencyTest, TokensAreLowerCasedWords) {
    EXPECT_EQ(WordFrequency::tokens("Hello, WORLD! 42 times."),
              (std::vector<std::string>{"hello", "world", "42", "times"}));
}

TEST(WordFrequencyTest, UnknownModeNamesTheMode) {
    try {
        runFrequency("x", "sort");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode \u201Csort\u201D.");
    }
}
