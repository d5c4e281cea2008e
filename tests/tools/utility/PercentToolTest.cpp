/*
 * Checks the reports of a percentage tool that takes its values from named parameters and no input
 * text. Each row gives a mode and the parameters to override, goes through perform, and must match
 * the whole report, column spacing included. The last test looks at the tool's declaration and at
 * the error for an unknown mode.
 */
#include <gtest/gtest.h>

#include "tools/utility/PercentTool.hpp"

using namespace quorvant;

namespace {

struct Case {
    std::string mode;
    // Holds overrides alone; an empty map runs the mode on the declared defaults.
    std::map<std::string, std::string> params;
    std::string output;
};

// Lists the overrides too, since many rows share a mode. The map is sorted by key, so labels stay
// the same from run to run.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.mode;
    for (const auto& [k, v] : c.params) *os << " " << k << "=" << v;
}

class PercentReports : public ::testing::TestWithParam<Case> {};

// Runs through perform, so the declared defaults fill in what a case leaves out.
TEST_P(PercentReports, Text) {
    const auto& c = GetParam();
    PercentTool tool;
    auto result = tool.perform(ToolInput::makeNone(), c.mode, Params(c.params), ToolContext{});
    EXPECT_EQ(result.text(), c.output);
}

// Removing an included tax divides instead of subtracting the rate: 100 / 1.18 = 84.75, which
// leaves 15.25 of tax, not 18. Margin relates the profit to the selling price, 40 / 100, and
// markup relates it to the cost, 40 / 60 = 66.67%.
INSTANTIATE_TEST_SUITE_P(
    Defaults, PercentReports,
    ::testing::Values(
        Case{"of", {}, "15% of 200 = 30"},
        Case{"change", {}, "Increase of 25%\nDifference 20\nRatio 1.25×"},
        Case{"what", {}, "30 is 25% of 120"},
        Case{"discount", {}, "Final price  80.00\nYou save     20.00 (20%)"},
        Case{"tip",
             {},
             "Tip          15.21\nTotal        99.71\nPer person   33.24\nTip each     5.07"},
        Case{"tax",
             {},
             "Adding 18% tax\n  Tax    18.00\n  Gross  118.00\n\nRemoving 18% included tax\n  Net  "
             "  84.75\n  Tax    15.25"},
        Case{"ratio", {}, "Simplified   16:9\nDecimal      1.7778\n1920:1080 = 1280:720"},
        Case{"margin", {}, "Profit   40.00\nMargin   40%\nMarkup   66.67%"}));

// Change divides by the size of the starting value, so -50 to -25 is 25 / 50, an increase of 50%,
// while the ratio keeps the signs. Discounts apply in turn: 100 becomes 90, then 81, so two of 10%
// save 19%. Text that is not a number counts as 0, which is why abc gives the message for a zero
// start. Fewer than one person counts as one. Selling below cost gives negative figures, -12 / 48
// = -25%.
INSTANTIATE_TEST_SUITE_P(
    Edges, PercentReports,
    ::testing::Values(
        Case{"of", {{"a", " 1,250 "}, {"b", "2"}}, "1250% of 2 = 25"},
        Case{"of", {{"a", "-10"}, {"b", "50"}}, "-10% of 50 = -5"},
        Case{"change",
             {{"from", "-50"}, {"to", "-25"}},
             "Increase of 50%\nDifference 25\nRatio 0.5×"},
        Case{"change", {{"from", "100"}, {"to", "100"}}, "Increase of 0%\nDifference 0\nRatio 1×"},
        Case{"change",
             {{"from", "100"}, {"to", "80"}},
             "Decrease of 20%\nDifference -20\nRatio 0.8×"},
        Case{"change", {{"from", "0"}}, "Can’t compute change from 0."},
        Case{"change", {{"from", "abc"}}, "Can’t compute change from 0."},
        Case{"what", {{"x", "1"}, {"y", "3"}}, "1 is 33.33% of 3"},
        Case{"what", {{"y", "0"}}, "Total can’t be 0."},
        Case{"discount", {{"price", "0"}}, "Final price  0.00\nYou save     0.00 (0%)"},
        Case{"discount",
             {{"off", "10"}, {"extra", "10"}},
             "Final price  81.00\nYou save     19.00 (19%)"},
        Case{"discount",
             {{"off", "x"}, {"extra", ""}},
             "Final price  100.00\nYou save     0.00 (0%)"},
        Case{"tip",
             {{"bill", "100"}, {"tipPct", "10"}, {"people", "0"}},
             "Tip          10.00\nTotal        110.00\nPer person   110.00\nTip each     10.00"},
        Case{"tip",
             {{"bill", "100"}, {"tipPct", "10"}, {"people", "-4"}},
             "Tip          10.00\nTotal        110.00\nPer person   110.00\nTip each     10.00"},
        Case{"tax",
             {{"rate", "7"}},
             "Adding 7% tax\n  Tax    7.00\n  Gross  107.00\n\nRemoving 7% included tax\n  Net    "
             "93.46\n  Tax    6.54"},
        Case{"ratio",
             {{"r1", "4"}, {"r2", "6"}, {"r3", "2"}},
             "Simplified   2:3\nDecimal      0.6667\n4:6 = 2:3"},
        Case{"ratio",
             {{"r1", "0.5"}, {"r2", "3"}, {"r3", "1"}},
             "Simplified   0:1\nDecimal      0.1667\n0.5:3 = 1:6"},
        Case{"ratio", {{"r1", "3"}, {"r2", "0"}}, "Enter positive values."},
        Case{"ratio", {{"r1", "nan"}}, "Enter positive values."},
        Case{"ratio",
             {{"r1", "1e19"}, {"r2", "1"}, {"r3", "1"}},
             "Simplified   10000000000000000000:1\nDecimal      1e+19\n1e+19:1 = 1:0"},
        Case{"margin",
             {{"cost", "60"}, {"sell", "48"}},
             "Profit   -12.00\nMargin   -25%\nMarkup   -20%"},
        Case{"margin", {{"sell", "free"}}, "Enter positive cost and price."},
        Case{"margin", {{"cost", "0"}}, "Enter positive cost and price."}));

TEST(PercentToolTest, DeclarationAndUnknownMode) {
    PercentTool tool;
    EXPECT_EQ(tool.inputKind().kind, InputKind::Kind::none);
    auto defaults = tool.defaultParams();
    // Defaults are held as text, so 84.5 is compared as a string.
    EXPECT_EQ(defaults["bill"], "84.5");
    EXPECT_EQ(defaults["extra"], "0");
    for (const auto& p : tool.parameters())
        if (p.id == "rate") {
            EXPECT_TRUE(p.showsIn("tax"));
        }
    try {
        // Empty input does not stop the mode check here. The error's payload carries the rejected
        // mode name.
        tool.run("", "half", Params{});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_EQ(e.payload(), "half");
    }
}

}  // namespace
