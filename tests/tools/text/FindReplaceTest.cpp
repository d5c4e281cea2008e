/*
 * Checks FindReplace::run, whose mode decides how the find and replace parameters are read: as
 * literal text in plain, as a pattern with group references in regex. Parameters go in exactly as
 * written here, with no defaults merged in, so a test that leaves one out runs the tool without
 * it. The last test holds the limit on the size of the result.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestSupport.hpp"
#include "tools/text/FindReplace.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

TEST(FindReplaceTest, Replaces) {
    struct Case {
        const char* mode;
        std::string input;
        std::string find;
        std::string replace;
        std::string matchCase;
        std::string output;
    };
    const Case cases[] = {
        {"plain", "cat Cat", "cat", "dog", "1", "dog Cat"},
        {"plain", "cat Cat", "cat", "dog", "0", "dog dog"},
        {"regex", "cat Cat", "cat", "dog", "0", "dog dog"},
        {"plain", "a.b", "a.b", "$1\\", "1", "$1\\"},
        {"plain", "f(x) f(y)", "(", "[", "1", "f[x) f[y)"},
        {"regex", "John Smith", "(\\w+) (\\w+)", "$2, $1", "1", "Smith, John"},
        {"regex", "a.b", "\\.", "\\$", "1", "a$b"},
        {"regex", "abc", "x?", "-", "1", "-a-b-c-"},
        {"regex", "a1b22", "\\d+", "", "1", "ab"},
        {"plain", "aaaa", "aa", "b", "1", "bb"},
        {"plain", "keep", "", "x", "1", "keep"},
        {"regex", "keep", "", "x", "1", "keep"},
        {"plain", "\u00C9t\u00E9 \u00E9t\u00E9", "\u00E9t\u00E9", "x", "0", "x x"},
    };
    FindReplace tool;
    forEachCase(
        cases, [](const Case& c) { return std::string(c.mode) + " " + c.find; },
        [&](const Case& c) {
            Params p{{"find", c.find}, {"replace", c.replace}, {"case", c.matchCase}};
            EXPECT_EQ(tool.run(c.input, c.mode, p), c.output);
        });
}

TEST(FindReplaceTest, Errors) {
    FindReplace tool;
    try {
        tool.run("f(x", "regex", Params{{"find", "("}});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(e.what(), "Invalid regular expression.");
    }
    // The bracket that regex refuses is ordinary text in plain: it is found and deleted.
    EXPECT_EQ(tool.run("f(x", "plain", Params{{"find", "("}, {"replace", ""}}), "fx");
    try {
        tool.run("x", "fuzzy", Params{{"find", "x"}});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode \u201cfuzzy\u201d.");
    }
    // With no find text the input comes back unchanged even under an unknown mode; the case above
    // throws because it has something to find.
    EXPECT_EQ(tool.run("x", "fuzzy", Params{}), "x");
}

// One letter replaced by a long text across a long input would need gigabytes; the run is
// refused before it fills the memory, while a result below the limit is built in full.
TEST(FindReplaceTest, ResultSizeIsBounded) {
    FindReplace tool;
    // 2^20 matches times 4096 bytes would come to 4 GiB, far above the limit.
    const std::string text(1 << 20, 'a');
    const std::string page(4096, 'b');
    for (const char* mode : {"plain", "regex"}) {
        for (const std::string& replacement : {page, "$0" + page}) {
            // $0 stands for the whole match only in regex, so plain runs once here and regex
            // twice.
            if (std::string(mode) == "plain" && replacement != page) continue;
            EXPECT_EQ(quorvant::testing::errorMessage([&] {
                          tool.run(text, mode, Params{{"find", "a"}, {"replace", replacement}});
                      }),
                      "The result would be larger than 512 MB. Use a shorter replacement.")
                << mode << " " << replacement.substr(0, 2);
        }
    }
    const std::string sparse = std::string(1000, 'x') + "a" + std::string(1000, 'x');
    const std::string replaced =
        tool.run(sparse, "plain", Params{{"find", "a"}, {"replace", page}});
    EXPECT_EQ(replaced, std::string(1000, 'x') + page + std::string(1000, 'x'));
}
