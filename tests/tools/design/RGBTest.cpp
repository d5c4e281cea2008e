/*
 * Checks RGB from text to colour and back. Parsing returns an optional, empty for text that is no
 * colour; channels are doubles with 1 as full intensity and may lie outside that range until hex
 * writes them. Conversions, luminance, contrast and the multi-line summary are then checked on
 * parsed or directly built colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/design/RGB.hpp"

using namespace quorvant;

namespace {

TEST(RGBTest, ParsesNotationsToHex) {
    // The # is optional, so the word "fade" reads as four hex digits with alpha EE. Full alpha is
    // left out when written. Hue -90 wraps to 270, alpha 0.5 gives 127.5 and rounds to 80 hex, and
    // a malformed number such as 1.2.3 counts as 0 instead of refusing the colour.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "#AABBCC"},
        {"#ABC", "#AABBCC"},
        {"#abcd", "#AABBCCDD"},
        {"#0070f3ff", "#0070F3"},
        {"fade", "#FFAADDEE"},
        {"  Red  ", "#FF0000"},
        {"REBECCAPURPLE", "#663399"},
        {"grey", "#808080"},
        {"rgba(100%, 0%, 0%, 50%)", "#FF000080"},
        {"rgb(255 0 0 / 0.5)", "#FF000080"},
        {"hsl(212 100% 48%)", "#0072F5"},
        {"hsl(212 100 48)", "#0072F5"},
        {"hsl(-90 100% 50%)", "#8000FF"},
        {"hsb(0 100 100)", "#FF0000"},
        {"hsv(120 50% 50%)", "#408040"},
        {"oklch(62.8% 0.258 29.2)", "#FF0000"},
        {"oklch(0.628 0.258 29.2)", "#FF0000"},
        {"rgb(300 0 0)", "#FF0000"},
        {"rgb(1.2.3, 0, 0)", "#000000"},
    };
    for (const auto& [text, hex] : cases) {
        auto colour = RGB::parse(text);
        ASSERT_TRUE(colour.has_value()) << text;
        EXPECT_EQ(colour->hex(), hex) << text;
    }
}

TEST(RGBTest, RefusesWhatIsNoColour) {
    for (const char* text :
         {"#12345", "#1234567", "rgb(1,2)", "transparent", "", "   ", "hsl(1 2)", "#123456789"}) {
        EXPECT_FALSE(RGB::parse(text).has_value()) << text;
    }
}

TEST(RGBTest, KeepsValuesUnclamped) {
    auto over = RGB::parse("rgb(300 0 0)");
    ASSERT_TRUE(over);
    // The excess survives parsing; hex limits the same colour to FF.
    EXPECT_NEAR(over->r, 300.0 / 255, 1e-12);
    auto rgba = RGB::parse("rgba(100%, 0%, 0%, 50%)");
    EXPECT_EQ(*rgba, (RGB{1, 0, 0, 0.5}));
    EXPECT_EQ(RGB::parse("rgb(255 0 0 / 0.5)"), rgba);
    auto alpha = RGB::parse("#abcd");
    EXPECT_DOUBLE_EQ(alpha->a, 0xDD / 255.0);
    EXPECT_DOUBLE_EQ(RGB::parse("hsla(212, 100%, 48%, .5)")->a, 0.5);
}

TEST(RGBTest, MeasuresLuminanceAndContrast) {
    EXPECT_DOUBLE_EQ((RGB{1, 1, 1}).luminance(), 1);
    EXPECT_DOUBLE_EQ((RGB{0, 0, 0}).luminance(), 0);
    // (1 + 0.05) / (0 + 0.05) = 21, and swapping the arguments must not change it.
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB{0, 0, 0}, RGB{1, 1, 1}), 21);
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB{1, 1, 1}, RGB{0, 0, 0}), 21);
    auto blue = *RGB::parse("#0070F3");
    EXPECT_EQ(blue.mix(RGB{1, 1, 1}, 0), (RGB{blue.r, blue.g, blue.b, 1}));
    EXPECT_EQ(blue.mix(RGB{1, 1, 1}, 1), (RGB{1, 1, 1, 1}));
}

TEST(RGBTest, WritesTheSummary) {
    EXPECT_EQ(RGB::parse("#0070F3")->formats(),
              "HEX     #0070F3\n"
              "RGB     rgb(0 112 243)\n"
              "HSL     hsl(212 100% 48%)\n"
              "HSV     hsv(212 100% 95%)\n"
              "OKLCH   oklch(57.3% 0.214 258.2)\n"
              "CMYK    100% 54% 0% 5%\n"
              "Swift   Color(red: 0.000, green: 0.439, blue: 0.953)\n"
              "On it   black text reads best");
    // Black leaves hue, saturation and the CMYK inks without a defined ratio (0 / 0), so they must
    // come out as 0.
    EXPECT_EQ(RGB::parse("black")->formats(),
              "HEX     #000000\n"
              "RGB     rgb(0 0 0)\n"
              "HSL     hsl(0 0% 0%)\n"
              "HSV     hsv(0 0% 0%)\n"
              "OKLCH   oklch(0.0% 0.000 0.0)\n"
              "CMYK    0% 0% 0% 100%\n"
              "Swift   Color(red: 0.000, green: 0.000, blue: 0.000)\n"
              "On it   white text reads best");
    std::string withAlpha = RGB::parse("#0070F380")->formats();
    // The inner find locates the first newline and the outer one the second, which keeps two
    // lines.
    EXPECT_EQ(withAlpha.substr(0, withAlpha.find('\n', withAlpha.find('\n') + 1)),
              "HEX     #0070F380\nRGB     rgb(0 112 243 / 0.50)");
}

TEST(RGBTest, ConvertsBetweenModels) {
    auto hsl = RGB::parse("#0070F3")->hslValues();
    // Blue is the largest channel: 60 × (4 + (0 - 112) / 243) = 212.35.
    EXPECT_NEAR(hsl.h, 212.35, 0.01);
    EXPECT_EQ(RGB::hsv(120, 0.5, 0.5).hex(), "#408040");
    EXPECT_EQ(RGB::hsl(270, 1, 0.5).hex(), "#8000FF");
    auto lch = RGB::parse("red")->oklchValues();
    EXPECT_NEAR(lch.l, 0.628, 0.001);
    EXPECT_NEAR(lch.c, 0.258, 0.001);
    EXPECT_NEAR(lch.h, 29.2, 0.1);
    // Extreme numbers give some colour, never a crash.
    EXPECT_TRUE(RGB::parse("hsl(1e400 50% 50%)"));
    EXPECT_FALSE(RGB::parse("rgba(0,0,0,-1)")->hex().empty());
}

}  // namespace
