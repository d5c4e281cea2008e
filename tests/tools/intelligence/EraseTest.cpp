// The area fill on small pixel buffers, the area the erase tool reads from its parameters, and
// the tool writing its PNG beside the input.
#include <gtest/gtest.h>

#include <cmath>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/Inpaint.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// An opaque grey picture whose pixel values are given row by row (one channel shown).
Inpaint::Pixels grey(int w, int h, const std::vector<int>& values) {
    Inpaint::Pixels p{w, h, {}};
    for (int v : values)
        p.rgba.insert(p.rgba.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
    return p;
}

std::vector<int> reds(const Inpaint::Pixels& p) {
    std::vector<int> out;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) out.push_back(p.rgba[i]);
    return out;
}

std::vector<bool> flags(const std::vector<int>& bits) {
    return std::vector<bool>(bits.begin(), bits.end());
}

TEST(Inpaint, MaskGrowsRectanglesToWholePixelsAndClipsThem) {
    struct Case {
        const char* what;
        std::vector<Inpaint::Rect> rects;
        std::vector<int> mask;  // 4 × 2
    };
    const std::vector<Case> cases = {
        {"whole pixels", {{1, 0, 2, 1}}, {0, 1, 1, 0, 0, 0, 0, 0}},
        {"fractional edges grow outward", {{1.2, 0.5, 1.1, 0.6}}, {0, 1, 1, 0, 0, 1, 1, 0}},
        {"partly outside is clipped", {{-5, 1, 6, 9}}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"wholly outside masks nothing", {{10, 10, 2, 2}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge numbers are clipped", {{-1e300, -1e300, 3e300, 2e300}}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"non-finite numbers mask nothing",
         {{NAN, 0, 2, 2}, {0, 0, INFINITY, 1}},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"overlaps set the same flags", {{0, 0, 2, 1}, {1, 0, 2, 1}}, {1, 1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Inpaint::mask(4, 2, c.rects), flags(c.mask)) << c.what;
}

TEST(Inpaint, FillsFromTheBorderInwardThenSmooths) {
    // Nothing masked: the picture comes back as it was.
    const auto plain = grey(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(reds(*Inpaint::fill(plain, flags({0, 0, 0, 0, 0, 0}))), reds(plain));
    // A mask of the wrong length, or a buffer of the wrong size, gives nothing.
    EXPECT_EQ(Inpaint::fill(plain, flags({0, 0, 0})), std::nullopt);
    EXPECT_EQ(Inpaint::fill({3, 2, {1, 2, 3}}, flags({0, 0, 0, 0, 0, 0})), std::nullopt);

    // The middle of a one-pixel line, between 100 above and 200 below: weight 1 + 1 + 4 × 0.7
    // = 4.8 in the first pass, then the smoothing takes the mean of its four neighbours.
    const auto line = grey(3, 3, {100, 100, 100, 0, 0, 0, 200, 200, 200});
    const auto filled = Inpaint::fill(line, flags({0, 0, 0, 0, 1, 0, 0, 0, 0}));
    ASSERT_TRUE(filled);
    EXPECT_EQ(reds(*filled), (std::vector<int>{100, 100, 100, 0, 75, 0, 200, 200, 200}));
    EXPECT_EQ(filled->rgba[4 * 4 + 3], 255);

    // Fully masked: no pass fills anything; the six smoothing passes alone change the picture.
    const auto all = Inpaint::fill(grey(2, 1, {0, 60}), flags({1, 1}));
    ASSERT_TRUE(all);
    EXPECT_EQ(reds(*all), (std::vector<int>{60, 60}));

    // A lone masked pixel of a 1 × 1 picture has no neighbour to average: it stays.
    const auto one = Inpaint::fill(grey(1, 1, {42}), flags({1}));
    ASSERT_TRUE(one);
    EXPECT_EQ(reds(*one), (std::vector<int>{42}));

    // A stop between passes gives nothing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(Inpaint::fill(line, flags({0, 0, 0, 0, 1, 0, 0, 0, 0}), stop.get_token()),
              std::nullopt);
}

TEST(EraseArea, RectAndCornerAreas) {
    struct Case {
        std::string mode;
        Params params;
        std::optional<EraseTool::Area> area;  // none: the four-number error
    };
    const std::vector<Case> cases = {
        {"rect", {{"rect", "80, 90, 18, 8"}}, EraseTool::Area{160, 90, 36, 8}},
        {"rect", {{"rect", "80 90 18 8"}}, EraseTool::Area{160, 90, 36, 8}},
        {"rect", {{"rect", "80,90,18,8"}}, EraseTool::Area{160, 90, 36, 8}},
        {"anything", {{"rect", "10, x, 0, 50, 50"}}, EraseTool::Area{20, 0, 100, 50}},
        {"rect", {{"rect", "80;90;18;8"}}, std::nullopt},
        {"rect", {{"rect", "80, 90, 18"}}, std::nullopt},
        {"rect", {{"rect", ""}}, std::nullopt},
        // Infinity and not-a-number count as no number.
        {"rect", {{"rect", "inf, 0, 10, 10"}}, std::nullopt},
        {"rect", {{"rect", "nan, 0, 10, 10, 5"}}, EraseTool::Area{0, 10, 20, 5}},
        {"corner", {{"size", "10"}, {"corner", "br"}}, EraseTool::Area{164, 90, 36, 10}},
        {"corner", {{"size", "10"}, {"corner", "bl"}}, EraseTool::Area{0, 90, 36, 10}},
        {"corner", {{"size", "10"}, {"corner", "tr"}}, EraseTool::Area{164, 0, 36, 10}},
        {"corner", {{"size", "10"}, {"corner", "tl"}}, EraseTool::Area{0, 0, 36, 10}},
        {"corner", {{"size", "10"}}, EraseTool::Area{164, 90, 36, 10}},
        {"corner", {{"size", "abc"}}, EraseTool::Area{200, 100, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string what = c.mode + " " + c.params["rect"] + c.params["size"];
        if (!c.area) {
            EXPECT_EQ(errorMessage([&] { EraseTool::area(c.mode, c.params, 200, 100); }),
                      "Area needs four numbers: x, y, width, height (percent).")
                << what;
            continue;
        }
        const EraseTool::Area a = EraseTool::area(c.mode, c.params, 200, 100);
        EXPECT_DOUBLE_EQ(a.x, c.area->x) << what;
        EXPECT_DOUBLE_EQ(a.y, c.area->y) << what;
        EXPECT_DOUBLE_EQ(a.width, c.area->width) << what;
        EXPECT_DOUBLE_EQ(a.height, c.area->height) << what;
    }
}

TEST(EraseTool, WritesANewPngBesideTheInputAndNeverOverwrites) {
    ScratchDir dir;
    // A white photo with a black stamp in the top-left corner.
    const int w = 100, h = 60;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 12; ++x)
            for (int c = 0; c < 3; ++c) rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] = 0;
    const Path photo = writeRgba(dir / "photo.png", w, h, rgba);
    const auto before = std::filesystem::last_write_time(photo);
    const Tool* erase = ToolRegistry::tool("erase");
    ToolResult first = erase->perform(ToolInput::makeFiles({photo}), "corner",
                                      erase->mergedParams({{"corner", "tl"}}), {});
    ASSERT_EQ(first.files(), std::vector<Path>{dir / "photo-erased.png"});
    const Image out = Img::load(dir / "photo-erased.png");
    EXPECT_EQ(out.width(), w);
    const auto px = *Img::premultipliedRgba(out);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 18; ++x)
            EXPECT_GE(px[(static_cast<std::size_t>(y) * w + x) * 4], 250) << x << "," << y;
    ToolResult second = erase->perform(ToolInput::makeFiles({photo}), "corner",
                                       erase->mergedParams({{"corner", "tl"}}), {});
    EXPECT_EQ(second.files(), std::vector<Path>{dir / "photo-erased 2.png"});
    EXPECT_EQ(std::filesystem::last_write_time(photo), before);
    EXPECT_EQ(errorMessage([&] {
                  erase->perform(ToolInput::makeFiles({photo}), "rect",
                                 erase->mergedParams({{"rect", "1;2;3;4"}}), {});
              }),
              "photo.png: Area needs four numbers: x, y, width, height (percent).");
    // Nothing but the two outputs and the input remains: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

}  // namespace
