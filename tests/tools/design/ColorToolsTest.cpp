/*
 * Checks the color converter and the contrast checker through their text output. Contrast cases go
 * through a helper that passes the two colors as parameters. Besides complete reports, the tests
 * cover blank and unreadable colors and a ratio that rounds up to the limit.
 */
#include <gtest/gtest.h>

#include "tools/design/ColorTool.hpp"
#include "tools/design/ContrastTool.hpp"

using namespace quorvant;

namespace {

std::string contrast(const std::string& fg, const std::string& bg) {
    return ContrastTool().run("", "check", Params{{"fg", fg}, {"bg", bg}});
}

TEST(ColorToolTest, ConvertsTrimmedInput) {
    ColorTool tool;
    EXPECT_EQ(tool.run("  #0070F3\n", "convert"), tool.run("#0070F3", "convert"));
    EXPECT_EQ(tool.run("   ", "convert"), "");
    EXPECT_EQ(tool.run("", "anything"), "");
    // An unknown mode is not refused; the report still starts with the hex form.
    EXPECT_EQ(tool.run("#0070F3", "other").substr(0, 15), "HEX     #0070F3");
    try {
        tool.run("nope", "convert");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_STREQ(e.what(),
                     "Couldn’t read that color. Try #0070F3, rgb(0 112 243) or hsl(212 100% 48%).");
    }
}

TEST(ContrastToolTest, Reports) {
    // Normal text needs 4.5 for AA and 7 for AAA, large text 3 and 4.5, and interface parts 3. So
    // 5.74 fails only AAA for normal text, while 2.85 fails throughout and adds a suggested color.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"#666666", "#FFFFFF"},
         "Contrast 5.74 : 1\n\nNormal text   AA Pass   AAA Fail\nLarge text    AA Pass   AAA Pass\n"
         "UI and icons  AA Pass"},
        {{"#999999", "#FFFFFF"},
         "Contrast 2.85 : 1\n\nNormal text   AA Fail   AAA Fail\nLarge text    AA Fail   AAA Fail\n"
         "UI and icons  AA Fail\n\nClosest AA text color: #747474"},
        {{"#0070F3", "#000000"},
         "Contrast 4.61 : 1\n\nNormal text   AA Pass   AAA Fail\nLarge text    AA Pass   AAA Pass\n"
         "UI and icons  AA Pass"},
        {{"#777777", "#777777"},
         "Contrast 1.00 : 1\n\nNormal text   AA Fail   AAA Fail\nLarge text    AA Fail   AAA Fail\n"
         "UI and icons  AA Fail\n\nClosest AA text color: #FFFFFF"},
    };
    for (const auto& [colours, report] : cases)
        EXPECT_EQ(contrast(colours.first, colours.second), report);
    ContrastTool tool;
    // Without color parameters the report equals that for #666666 on #FFFFFF; the input text and
    // the mode have no effect.
    EXPECT_EQ(tool.run("ignored", "any"), cases[0].second);
    EXPECT_EQ(tool.inputKind().kind, InputKind::Kind::none);
}

TEST(ContrastToolTest, RoundedRatioStillFails) {
    // About 4.4956: printed as 4.50, yet short of AA.
    std::string report = contrast("#647B7D", "#FFFFFF");
    // The verdict must come from the unrounded ratio, otherwise the printed 4.50 would count as a
    // pass.
    EXPECT_EQ(report.substr(0, 40), "Contrast 4.50 : 1\n\nNormal text   AA Fail");
    EXPECT_NE(report.find("\n\nClosest AA text color: #"), std::string::npos);
    EXPECT_EQ(contrast("#767676", "#FFFFFF").find("Closest"), std::string::npos);
}

TEST(ContrastToolTest, RefusesMissingColours) {
    // Naming std::pair in the first element sets the type for the others.
    for (auto [fg, bg] : {std::pair{"", "#FFFFFF"}, {"#666666", "nope"}, {"x", "y"}}) {
        try {
            contrast(fg, bg);
            FAIL() << fg << bg;
        } catch (const ToolError& e) {
            EXPECT_STREQ(e.what(), "Enter two colors, e.g. #666666 and #FFFFFF.");
        }
    }
    // The last two of eight hex digits are the alpha value, which leaves the result unchanged
    // here.
    EXPECT_EQ(contrast("#666666", "#FFFFFF80"), contrast("#666666", "#FFFFFF"));
}

}  // namespace
