#include <gtest/gtest.h>

#include <cmath>

#include "ExtrasTestSupport.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

Pixels card(const std::string& mode, const std::string& text, const Params& params = {},
            const std::string& screen = {}) {
    const ToolResult r = runExtra("socialcard", ToolInput::makeText(text), mode, params);
    if (!screen.empty()) {
        std::filesystem::create_directories(QUORVANT_SCREENS);
        std::ofstream(Path(QUORVANT_SCREENS) / screen, std::ios::binary)
            .write(reinterpret_cast<const char*>(r.image().data()),
                   static_cast<std::streamsize>(r.image().size()));
    }
    return decodePng(r.image());
}

::testing::AssertionResult near(const std::uint8_t* px, std::vector<int> want, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel " << int(px[0]) << "," << int(px[1]) << "," << int(px[2])
                   << " is not near " << want[0] << "," << want[1] << "," << want[2];
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(SocialCard, SizesAndThemes) {
    const Pixels og = card("1200x630", "Ship it", {{"theme", "gradient"}, {"author", "@quorvant"}},
                           "socialcard-gradient.png");
    ASSERT_EQ(og.width, 1200);
    ASSERT_EQ(og.height, 630);
    // From the accent at the bottom-left to the accent moved 60 % towards violet at the top-right.
    EXPECT_TRUE(near(og.at(0, 629), {0x00, 0x70, 0xF3}));
    EXPECT_TRUE(near(og.at(1199, 0), {77, 45, 220}));

    const Pixels story = card("1080x1920", std::string(400, 'w') + " ships", {{"theme", "dark"}},
                              "socialcard-dark-long.png");
    EXPECT_EQ(story.width, 1080);
    EXPECT_EQ(story.height, 1920);
    EXPECT_TRUE(near(story.at(5, 5), {10, 10, 10}));

    // An accent that does not parse: black, with white text in the accent theme; a flat black
    // picture in the gradient theme.
    const Pixels accent = card("1080x1080", "Hi", {{"theme", "accent"}, {"accent", "nope"}});
    EXPECT_TRUE(near(accent.at(5, 5), {0, 0, 0}));
    int white = 0;
    for (std::size_t i = 0; i < accent.rgba.size(); i += 4) white += accent.rgba[i] > 200;
    EXPECT_GT(white, 100);
    const Pixels flat = card("1080x1080", "x", {{"theme", "gradient"}, {"accent", "nope"}});
    EXPECT_TRUE(near(flat.at(0, 1079), {0, 0, 0}));
    EXPECT_TRUE(near(flat.at(1079, 0), {0, 0, 0}));
}

TEST(SocialCard, AccentBarFollowsTheAlignment) {
    // A light card: white, with the bar in the accent colour above the text. Centred, its left
    // edge is at W/2 − f; aligned left, at the margin.
    const Params red = {{"accent", "#FF0000"}};
    auto barRow = [](const Pixels& p) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y)[0] > 200 && p.at(x, y)[1] < 50) return std::make_pair(x, y);
        return std::make_pair(-1, -1);
    };
    Params centred = red;
    centred.set("align", "center");
    const auto [cx, cy] = barRow(card("1080x1080", "Hi", centred, "socialcard-centred.png"));
    EXPECT_NEAR(cx, 540 - 118.8, 1.5);
    const auto [lx, ly] = barRow(card("1080x1080", "Hi", red));
    EXPECT_NEAR(lx, 108, 1.5);
    EXPECT_EQ(cy, ly);
    // Other themes have no bar.
    Params plain = red;
    plain.set("theme", "sepia");
    EXPECT_EQ(barRow(card("1080x1080", "Hi", plain)).first, -1);
}

TEST(SocialCard, RefusesEmptyLongTextAndUndeclaredSizes) {
    EXPECT_EQ(errorMessage([] { card("1080x1080", " \n\t "); }), "Type the text for the image.");
    EXPECT_EQ(errorMessage([] { card("1080x1080", std::string(10'001, 'a')); }),
              "The text is longer than 10,000 characters.");
    EXPECT_NO_THROW(card("1080x1080", std::string(10'000, 'a')));
    // Only the six sizes: a mode made of other numbers never sizes a canvas.
    for (const char* mode : {"100000x100000", "640x480", "x", "1080"})
        EXPECT_THROW(card(mode, "Hi"), ToolError) << mode;
}
