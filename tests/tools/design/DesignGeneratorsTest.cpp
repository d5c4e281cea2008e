/*
 * Pins the exact text that three design tools return for a given mode and parameters. The palette
 * tool reads its colour from the input text and is called directly; the CSS and aspect ratio tools
 * get an empty input and take their data from parameters, which two helpers first merge with the
 * tool's defaults. Expected strings include rounding, spacing and line breaks, so a change in
 * number formatting fails here just like a change in the maths. The closing tests push extreme
 * sizes and hostile input through the same tools.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestHostileInputs.hpp"
#include "tools/design/AspectRatioTool.hpp"
#include "tools/design/CSSGenerator.hpp"
#include "tools/design/PaletteTool.hpp"
#include "tools/design/RGB.hpp"

using namespace quorvant;

namespace {

// mergedParams puts the given overrides on top of the tool's defaults, so an empty map yields the
// mode's default output and a case names just what it changes.
std::string css(const std::string& mode, const Params& given = {}) {
    CSSGenerator tool;
    return tool.run("", mode, tool.mergedParams(given));
}

std::string aspect(const std::string& mode, const Params& given = {}) {
    AspectRatioTool tool;
    return tool.run("", mode, tool.mergedParams(given));
}

// getline yields no extra element for a final newline, so the row counts checked below hold with
// or without one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(PaletteToolTest, WorkedColourExamples) {
    PaletteTool tool;
    EXPECT_EQ(tool.run("#0070F3", "scale"),
              "50   #B2F7FF\n100  #9FE9FF\n200  #85D4FF\n300  #63B9FF\n400  #3F9AFF\n"
              "500  #1D7FFF\n600  #0065E7\n700  #004CC7\n800  #0034A6\n900  #001D83\n950  #00045F");
    const auto harmony = lines(tool.run("#0070F3", "harmony"));
    ASSERT_EQ(harmony.size(), 5u);
    EXPECT_EQ(harmony.front(), "Complementary        #0070F3  #B95E00");
    EXPECT_EQ(harmony.back(), "Tetradic             #0070F3  #CB298E  #B95E00  #009C5F");
    // Tints and shades move 15% further toward white or black per step, up to 75%. Red 00 becomes
    // 0.15 × 255 = 38 = 26 hex; green 70 (112) darkens to 112 × 0.85 = 95 = 5F and ends at 28 =
    // 1C.
    EXPECT_EQ(tool.run("#0070F3", "shades"),
              "Tints   #2685F5  #4D9BF7  #73B0F8  #99C6FA  #BFDBFC\n"
              "Shades  #005FCF  #004EAA  #003E86  #002D61  #001C3D");
}

TEST(PaletteToolTest, GreyScaleAndAlphaBase) {
    PaletteTool tool;
    const auto grey = lines(tool.run("gray", "scale"));
    ASSERT_EQ(grey.size(), 11u);
    EXPECT_EQ(grey.front(), "50   #F5F5F5");
    EXPECT_EQ(grey.back(), "950  #1B1B1B");
    // Equal find and rfind positions mean the base colour stands once per row. It keeps its alpha
    // digits, while the derived colour in the first row is written without any.
    for (const auto& row : lines(tool.run("#0070F380", "harmony"))) {
        EXPECT_NE(row.find("#0070F380"), std::string::npos) << row;
        EXPECT_EQ(row.find("#0070F380"), row.rfind("#0070F380")) << row;
    }
    EXPECT_EQ(lines(tool.run("#0070F380", "harmony"))[0],
              "Complementary        #0070F380  #B95E00");
}

TEST(PaletteToolTest, UnreadableAndUnknown) {
    PaletteTool tool;
    struct Case {
        std::string input, mode, expected;
    };
    // The order of checks matters: blank input returns empty text before the mode is looked at,
    // and an unreadable colour is reported before an unknown mode. The mode error therefore needs
    // a readable colour.
    for (const auto& c :
         std::vector<Case>{{"", "scale", ""},
                           {"", "nonsense", ""},
                           {"not a colour", "harmony", "Couldn’t read that color."},
                           {"not a colour", "nonsense", "Couldn’t read that color."}})
        EXPECT_EQ(tool.run(c.input, c.mode), c.expected) << c.input << " " << c.mode;
    try {
        tool.run("#fff", "nonsense");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_STREQ(e.what(), "Unknown mode “nonsense”.");
    }
}

TEST(PaletteToolTest, RandomPaletteSteps) {
    PaletteTool tool;
    // Five colours, lightness 0.45 to 0.85 and hues 24 degrees apart from one whole-degree start.
    auto paletteFrom = [](int hue) {
        std::string out;
        // Hues may pass 360 and are handed on unreduced: a start of 350 gives 350, 374, 398, 422
        // and 446.
        for (int i = 0; i < 5; ++i)
            // Appended apart: GCC 12 misreports "\n" + std::string (-Wrestrict).
            (out += i ? "\n" : "") += RGB::oklch(0.45 + 0.1 * i, 0.12, hue + 24.0 * i).hex();
        return out;
    };
    std::set<std::string> seen;
    for (int run = 0; run < 20; ++run) {
        // Random mode ignores its input, so even text that is no colour must give a palette
        // instead of an error.
        const std::string out = tool.run(run % 2 ? "not a colour" : "#0070F3", "random");
        bool matched = false;
        // The start hue isn't reported, so the test tries the 360 possible palettes until one
        // equals the output.
        for (int hue = 0; hue < 360 && !matched; ++hue) matched = out == paletteFrom(hue);
        EXPECT_TRUE(matched) << out;
        seen.insert(out);
    }
    EXPECT_GT(seen.size(), 1u);  // drawn afresh each run
}

TEST(CSSGeneratorTest, DefaultsOfEveryMode) {
    struct Case {
        std::string mode, expected;
    };
    // Some derived values: the layered shadow uses a quarter, half and full of 8px, 24px, -4px and
    // 0.12. The neumorph shadows mix the base 15% to black (E0 = 224, × 0.85 = 190 = BE) and 60%
    // to white (243 = F3). The type scale runs from 1.25^-2 = 0.64 to 1.25^6 = 3.815.
    const std::vector<Case> cases = {
        {"gradient", "background: linear-gradient(135deg, #0070F3 0%, #7928CA 100%);"},
        {"shadow",
         "box-shadow:\n  0 0 0 1px rgba(0, 0, 0, 0.08),\n  0px 2px 6px -1px rgba(0, 0, 0, 0.030),\n"
         "  0px 4px 12px -2px rgba(0, 0, 0, 0.060),\n  0px 8px 24px -4px rgba(0, 0, 0, 0.120);"},
        {"radius", "border-radius: 12px;"},
        {"glass",
         "background: rgba(224, 229, 236, 0.15);\nbackdrop-filter: blur(12px) saturate(160%);\n"
         "-webkit-backdrop-filter: blur(12px) saturate(160%);\nborder: 1px solid rgba(255, 255, "
         "255, "
         "0.25);\nborder-radius: 12px;"},
        {"neumorph",
         "background: #E0E5EC;\nborder-radius: 16px;\nbox-shadow: 8px 8px 16px #BEC3C9,\n"
         "            -8px -8px 16px #F3F5F7;"},
        {"brutal",
         "background: #E0E5EC;\nborder: 3px solid #000;\nborder-radius: 0;\nbox-shadow: 6px 6px 0 "
         "#000;\nfont-weight: 700;"},
        {"clamp", "font-size: clamp(1rem, 0.296rem + 3.005vw, 3rem);"},
        {"rem",
         "24px = 1.5rem\n24rem = 384px\n\nCommon\n4px  0.25rem\n8px  0.5rem\n12px  0.75rem\n"
         "14px  0.875rem\n16px  1rem\n20px  1.25rem\n24px  1.5rem\n32px  2rem\n48px  3rem\n64px  "
         "4rem"},
        {"typescale",
         "--text-xs: 0.64rem;  /* 10.2px */\n--text-sm: 0.8rem;  /* 12.8px */\n"
         "--text-base: 1rem;  /* 16px */\n--text-lg: 1.25rem;  /* 20px */\n"
         "--text-xl: 1.563rem;  /* 25px */\n--text-2xl: 1.953rem;  /* 31.3px */\n"
         "--text-3xl: 2.441rem;  /* 39.1px */\n--text-4xl: 3.052rem;  /* 48.8px */\n"
         "--text-5xl: 3.815rem;  /* 61px */"}};
    for (const auto& c : cases) EXPECT_EQ(css(c.mode), c.expected) << c.mode;
}

// Gradient stops sit at i × 100 / (n - 1), cut to whole percent: four colours give 0, 33, 66 and
// 100, and a lone colour gets 0%. An empty piece between commas is dropped, but one of spaces
// stays as a blank stop. The kind is case-sensitive, so "Radial" falls back to linear.
TEST(CSSGeneratorTest, ParameterVariations) {
    struct Case {
        std::string mode;
        Params params;
        std::string expected;
    };
    // Corners are rounded before they are compared, so 12.5 and 13 collapse to one value. A
    // quarter of opacity 0.25 is 0.0625, which prints as 0.062 because the tie goes to the even
    // digit. Root sizes below 1 count as 1, hence 18px = 18rem. An unreadable colour gets a
    // fallback that differs per mode, and an unreadable ratio, even one with a leading space,
    // means 1.25.
    const std::vector<Case> cases = {
        {"gradient", {{"colors", "#0070F3"}}, "background: linear-gradient(135deg, #0070F3 0%);"},
        {"gradient",
         {{"colors", "red,#fff, blue"}},
         "background: linear-gradient(135deg, red 0%, #fff 50%, blue 100%);"},
        {"gradient",
         {{"colors", "a,b,c,d"}},
         "background: linear-gradient(135deg, a 0%, b 33%, c 66%, d 100%);"},
        {"gradient", {{"colors", ""}}, "background: linear-gradient(135deg, );"},
        {"gradient",
         {{"colors", "a,,  ,b"}},
         "background: linear-gradient(135deg, a 0%,  50%, b 100%);"},
        {"gradient",
         {{"kind", "conic"}},
         "background: conic-gradient(from 135deg, #0070F3 0%, #7928CA 100%);"},
        {"gradient",
         {{"kind", "radial"}},
         "background: radial-gradient(circle at center, #0070F3 0%, #7928CA 100%);"},
        {"gradient",
         {{"kind", "Radial"}, {"angle", "44.5"}},
         "background: linear-gradient(45deg, #0070F3 0%, #7928CA 100%);"},
        {"shadow",
         {{"x", "3"}, {"opacity", "25"}},
         "box-shadow:\n  0 0 0 1px rgba(0, 0, 0, 0.08),\n  0.75px 2px 6px -1px rgba(0, 0, 0, "
         "0.062),\n"
         "  1.5px 4px 12px -2px rgba(0, 0, 0, 0.125),\n  3px 8px 24px -4px rgba(0, 0, 0, 0.250);"},
        {"shadow", {{"layered", "0"}}, "box-shadow: 0px 8px 24px -4px rgba(0, 0, 0, 0.12);"},
        {"shadow",
         {{"layered", "off"}, {"x", "3"}, {"opacity", "25"}},
         "box-shadow: 3px 8px 24px -4px rgba(0, 0, 0, 0.25);"},
        {"radius",
         {{"tl", "12.5"}, {"tr", "13"}, {"br", "13"}, {"bl", "13"}},
         "border-radius: 13px;"},
        {"radius", {{"br", "0"}}, "border-radius: 12px 12px 0px 12px;"},
        {"glass", {{"color", "nope"}}, "background: rgba(255, 255, 255, 0.15);"},
        {"neumorph",
         {{"color", "nope"}},
         "background: #E0E6ED;\nborder-radius: 16px;\nbox-shadow: 8px 8px 16px #BFC3CA,\n"
         "            -8px -8px 16px #F3F5F8;"},
        {"brutal", {{"color", "nope"}}, "background: #FFE600;"},
        {"rem", {{"px", "18"}, {"root", "0"}}, "18px = 18rem"},
        {"rem", {{"px", "18"}, {"root", "0.5"}}, "18px = 18rem"},
        {"rem", {{"px", "10"}, {"root", "3"}}, "10px = 3.3333rem"},
        {"typescale", {{"ratio", "golden"}}, "--text-xs: 0.64rem;  /* 10.2px */"},
        {"typescale", {{"ratio", " 1.5"}}, "--text-xs: 0.64rem;  /* 10.2px */"},
        {"typescale", {{"ratio", "1.5"}}, "--text-xs: 0.444rem;  /* 7.1px */"},
    };
    for (const auto& c : cases) {
        const std::string out = css(c.mode, c.params);
        // Multi-line outputs are compared by their first line unless the case gives more.
        const std::string shown =
            c.expected.find('\n') == std::string::npos ? out.substr(0, out.find('\n')) : out;
        EXPECT_EQ(shown, c.expected) << c.mode;
    }
}

TEST(CSSGeneratorTest, Errors) {
    // The minimum stays at its default of 375, so an equal maximum is refused too. NaN compares
    // false with everything, so a plain max <= min test would let it through; "x" must not quietly
    // become the default maximum either.
    for (const char* maxVw : {"375", "100", "nan", "x"}) {
        try {
            css("clamp", {{"maxVw", maxVw}});
            FAIL() << maxVw;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(e.what(), "Max viewport must be larger than min viewport.");
        }
    }
    try {
        css("Gradient");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
    }
}

TEST(AspectRatioToolTest, RatiosAndPrintSizes) {
    struct Case {
        std::string mode;
        Params params;
        std::string expected;
    };
    // The ratio is divided by the greatest common divisor: 1366 and 768 share 2, giving 683:384.
    // The new height follows the width, 1280 × 768 / 1366 = 719.7, shown as 720. A DPI of 0
    // divides in floating point and prints inf. A side that is zero, unreadable or 0.4 gives empty
    // text, and that check comes before the mode check.
    const std::vector<Case> cases = {
        {"ratio", {}, "Ratio      16:9 (1.778:1)\nNew size   1280 × 720\nPixels     2.07 MP"},
        {"dpi", {}, "6.40 × 3.60 in\n16.3 × 9.1 cm\nat 300 DPI"},
        {"ratio",
         {{"w", "1000"}, {"h", "1000"}},
         "Ratio      1:1 (1:1)\nNew size   1280 × 1280\nPixels     1.00 MP"},
        {"ratio",
         {{"w", "100000"}, {"h", "1"}},
         "Ratio      100000:1 (1e+05:1)\nNew size   1280 × 0\nPixels     0.10 MP"},
        {"ratio",
         {{"w", "1366"}, {"h", "768"}},
         "Ratio      683:384 (1.779:1)\nNew size   1280 × 720\nPixels     1.05 MP"},
        {"ratio",
         {{"newW", "1000.5"}},
         "Ratio      16:9 (1.778:1)\nNew size   1000 × 563\nPixels     2.07 MP"},
        {"ratio",
         {{"w", "1,920"}, {"h", " 1080 "}},
         "Ratio      16:9 (1.778:1)\nNew size   1280 × 720\nPixels     2.07 MP"},
        {"dpi", {{"dpi", "0"}}, "inf × inf in\ninf × inf cm\nat 0 DPI"},
        {"ratio", {{"w", "0"}}, ""},
        {"nonsense", {{"h", "0.4"}}, ""},
        {"dpi", {{"w", "abc"}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(aspect(c.mode, c.params), c.expected) << c.mode;
    EXPECT_THROW(aspect("nonsense"), ToolError);
}

TEST(AspectRatioToolTest, SizesFarPastTheLimitsStayDefined) {
    // Typed on the command line far above the parameter limits: no overflow, no crash.
    const std::string out = aspect("ratio", {{"w", "1e300"}, {"h", "9e300"}, {"newW", "inf"}});
    // Both sides end at the same bound, which makes the ratio 1:1. Converting a double that is too
    // large, or NaN, to an integer is undefined in C++, so the sizes have to be limited first.
    EXPECT_EQ(out.substr(0, 16), "Ratio      1:1 (");
    EXPECT_NO_THROW(aspect("ratio", {{"newW", "1e200"}}));
    EXPECT_NO_THROW(aspect("ratio", {{"newW", "nan"}}));
}

TEST(DesignGeneratorsHostileTest, EveryModeSurvivesHostileInput) {
    quorvant::testing::runHostile(PaletteTool());
    quorvant::testing::runHostile(CSSGenerator());
    quorvant::testing::runHostile(AspectRatioTool());
}

}  // namespace
