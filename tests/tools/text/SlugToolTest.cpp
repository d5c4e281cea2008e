/*
 * Compares slugs from SlugTool::run with expected text, first for short inputs in a table and then
 * for very long ones. The long expectations grow in step with their input, from a block slug that
 * is itself checked literally or from one word at a time, so a mismatch points to the length of
 * the text and not to a new kind of character.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/SlugTool.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

TEST(SlugToolTest, Slugs) {
    struct Case {
        const char* mode;
        std::string input;
        std::string output;
    };
    // An empty line is dropped while a line of punctuation alone leaves an empty slug line, so
    // "Two words\n!!!\nthree" keeps a gap before "three". An unknown mode such as "other" joins
    // with dashes.
    const Case cases[] = {
        {"dash", "Rock & Roll", "rock-and-roll"},
        {"underscore", "Rock & Roll", "rock_and_roll"},
        {"dash", "Cr\u00E8me Br\u00FBl\u00E9e", "creme-brulee"},
        {"dash", "Cre\u0300me", "creme"},
        {"dash", "--Hello, World!--", "hello-world"},
        {"dash", "C++ & C#", "c-and-c"},
        {"dash", "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "privet-mir"},
        {"dash", "\u4E2D\u6587", "zhong-wen"},
        {"dash", "\uFF28\uFF49 there", "hi-there"},
        {"dash", "One\n\nTwo words\n!!!\nthree", "one\ntwo-words\n\nthree"},
        {"underscore", "snake_case name", "snake_case_name"},
        {"other", "a b", "a-b"},
        {"dash", "", ""},
        {"dash", "\n\n", ""},
        {"dash", "\r\n", ""},
    };
    SlugTool tool;
    forEachCase(cases, &Case::input,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, Params{}), c.output); });
}

// A long text is slugged a piece at a time; lines and words that straddle the cuts, and
// separators and line breaks on either side of them, come out as from a short text.
TEST(SlugToolTest, LongTextsGiveTheSlugsOfTheirLines) {
    SlugTool tool;
    const std::string block =
        "Cr\u00E8me Br\u00FBl\u00E9e & caf\u00E9 -- plain ASCII words that run on for a while\r\n"
        "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440 \u4E2D\u6587 \uFF28\uFF49\n"
        "\n"
        "!!! ??? \u2028"
        "Cre\u0300me & more plain words to pad the line out past the margin\n";
    const std::string blockSlug = tool.run(block, "dash", Params{});
    ASSERT_EQ(blockSlug,
              "creme-brulee-and-cafe-plain-ascii-words-that-run-on-for-a-while\n"
              "privet-mir-zhong-wen-hi\n"
              "creme-and-more-plain-words-to-pad-the-line-out-past-the-margin");
    std::string text, expected;
    for (int i = 0; i < 3000; ++i) {
        text += block;
        // The slug of a block has no final line break, so one is added between copies but not
        // after the last.
        if (i) expected += '\n';
        expected += blockSlug;
    }
    EXPECT_TRUE(tool.run(text, "dash", Params{}) == expected);

    // One line of 300 000 bytes: a single slug with one separator between words.
    std::string line, lineSlug;
    // The "&" becomes a word of its own, hence "ellada_and"; the last item is "Müller, ", whose
    // trailing comma and space must leave no separator behind.
    for (int i = 0; i < 20000; ++i) {
        line += i % 3 ? "M\u00FCller, " : "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 & ";
        if (i) lineSlug += '_';
        lineSlug += i % 3 ? "muller" : "ellada_and";
    }
    EXPECT_TRUE(tool.run(line, "underscore", Params{}) == lineSlug);
}
