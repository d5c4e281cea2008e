/*
 * Checks the exact report text TextDiff gives for two texts: a count line, a blank line, then
 * entries marked as kept, removed or added. The old text is the input and the new one travels in
 * the "other" parameter. A table covers the modes, and separate tests pin the choice between equal
 * scripts, a missing parameter and large inputs.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "tools/text/TextDiff.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;

TEST(TextDiffTest, Reports) {
    struct Case {
        const char* mode;
        std::string oldText;
        std::string newText;
        std::string report;
    };
    // Equality here is canonical, so a composed and a decomposed é match. "\r\n" is not a line
    // break: "a\r\nb" is compared as one line. In words mode "a  b" holds an empty word between
    // its spaces, hence the bare "- " entry. An unknown mode compares by lines.
    const Case cases[] = {
        {"lines", "", "", "No differences."},
        {"lines", "a\nb", "a\nb", "No differences."},
        {"lines", "\u00E9", "e\u0301", "No differences."},
        {"lines", "A\nB\nC", "A\nX\nC", "1 added, 1 removed\n\n  A\n- B\n+ X\n  C"},
        {"lines", "a\nb\nc", "", "1 added, 3 removed\n\n- a\n- b\n- c\n+ "},
        {"lines", "a", "a\n", "1 added, 0 removed\n\n  a\n+ "},
        {"lines", "a\n", "a", "0 added, 1 removed\n\n  a\n- "},
        {"lines", "a\r\nb", "a\r\nc", "1 added, 1 removed\n\n- a\r\nb\n+ a\r\nc"},
        {"lines", "x\na\nb", "a\nb\ny", "1 added, 1 removed\n\n- x\n  a\n  b\n+ y"},
        {"words", "the cat sat", "the dog sat", "1 added, 1 removed\n\n  the\n- cat\n+ dog\n  sat"},
        {"words", "a  b", "a b", "0 added, 1 removed\n\n  a\n- \n  b"},
        {"words", "a\nb c", "a\nb d", "1 added, 1 removed\n\n  a\nb\n- c\n+ d"},
        {"other", "a\nb", "a\nc", "1 added, 1 removed\n\n  a\n- b\n+ c"},
    };
    TextDiff tool;
    auto name = [](const Case& c) {
        return std::string(c.mode) + ": " + c.oldText + " | " + c.newText;
    };
    forEachCase(cases, name, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.oldText, c.mode, Params{{"other", c.newText}}), c.report);
    });
}

TEST(TextDiffTest, TiesFollowTheGreedyPath) {
    TextDiff tool;
    // Two equally short scripts exist; the greedy walk removes before it inserts.
    EXPECT_EQ(tool.run("a\nb", "lines", Params{{"other", "b\na"}}),
              "1 added, 1 removed\n\n- a\n  b\n+ a");
    // Four entries are kept (c, a, b, a), so 7 - 4 = 3 are removed and 6 - 4 = 2 added.
    EXPECT_EQ(tool.run("a\nb\nc\na\nb\nb\na", "lines", Params{{"other", "c\nb\na\nb\na\nc"}}),
              "2 added, 3 removed\n\n- a\n- b\n  c\n+ b\n  a\n  b\n- b\n  a\n+ c");
}

TEST(TextDiffTest, AbsentOtherIsAnEmptyText) {
    TextDiff tool;
    // An empty text still counts as one empty line, which is why something is added here.
    EXPECT_EQ(tool.run("x", "lines", Params{}), "1 added, 1 removed\n\n- x\n+ ");
    EXPECT_EQ(tool.run("", "lines", Params{}), "No differences.");
}

TEST(TextDiffTest, LargeTextsWithFewChanges) {
    std::string a, b;
    for (int i = 0; i < 20000; ++i) {
        a += "line " + std::to_string(i) + "\n";
        // The remainder is 0 for i = 0, 5000, 10000 and 15000, so four lines differ.
        b += (i % 5000 == 0 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    std::string report = TextDiff().run(a, "lines", Params{{"other", b}});
    EXPECT_EQ(report.substr(0, report.find('\n')), "4 added, 4 removed");
}

TEST(TextDiffTest, TextsThatDifferEverywhereStillCompare) {
    std::string a = "same\n", b = "same\n";
    for (int i = 0; i < 6000; ++i) {
        // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
        (a += 'a') += std::to_string(i) + "\n";
        (b += 'b') += std::to_string(i) + "\n";
    }
    // The shared first and last lines must survive around 6000 removals followed by 6000
    // additions.
    std::string report = TextDiff().run(a + "end", "lines", Params{{"other", b + "end"}});
    EXPECT_EQ(report.substr(0, report.find('\n')), "6000 added, 6000 removed");
    EXPECT_EQ(report.substr(report.find("\n\n") + 2, 12), "  same\n- a0\n");
    EXPECT_NE(report.find("\n- a5999\n+ b0\n"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\n+ b5999\n  end")) << report.substr(report.size() - 40);
}
