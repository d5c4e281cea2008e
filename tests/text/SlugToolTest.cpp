/*
 * Feeds the slug tool a table of modes and inputs and compares each whole output. Marks and other
 * scripts become plain lowercase Latin letters, "&" becomes a word, and other runs of symbols or
 * spaces shrink to one separator, with none left at either end.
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
    // Each line gets its own slug. An empty line is dropped, while "!!!" leaves an empty one.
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
