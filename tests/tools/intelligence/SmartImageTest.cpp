// Faces blurred and pixelated on a real portrait, checked by pixels; the bounds of strength, the
// person found as a photo's subject, and the names of the files written.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/vision/Vision.hpp"
#include "tools/intelligence/IntelligenceWork.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

const Path kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

struct Rgb {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    const std::uint8_t* at(int x, int y) const {
        return &px[(static_cast<std::size_t>(y) * w + x) * 4];
    }
    bool same(const Rgb& o, int x, int y) const {
        return std::equal(at(x, y), at(x, y) + 4, o.at(x, y));
    }
};

Rgb pixels(const Path& file) {
    Image image = Img::load(file);
    return {*Img::premultipliedRgba(image), image.width(), image.height()};
}

class SmartImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kAstronaut)) << "python3-skimage is not installed";
        input_ = dir_ / "astronaut.png";
        std::filesystem::copy_file(kAstronaut, input_);
        original_ = pixels(input_);
        const auto faces = vision::faces(
            {original_.w, original_.h, intelligencework::grayOverWhite(original_.px)});
        ASSERT_EQ(faces.size(), 1u);
        const auto& f = faces.front();
        // The grown region, from the top-left corner.
        const double w = f.width * original_.w, h = f.height * original_.h;
        x_ = f.x * original_.w - 0.15 * w;
        y_ = original_.h - (f.y * original_.h + h) - 0.2 * h;
        w_ = 1.3 * w;
        h_ = 1.4 * h;
    }
    Path run(const std::string& mode, const Path& file, const std::string& strength = "") {
        Params p;
        p.set("strength", strength.empty() ? "30" : strength);
        const Tool* tool = ToolRegistry::tool("vision");
        ToolContext context;
        context.outputDirectory = dir_.path();
        ToolResult r =
            tool->perform(ToolInput::makeFiles({file}), mode, tool->mergedParams(p), context);
        return r.files().at(0);
    }
    ScratchDir dir_;
    Path input_;
    Rgb original_;
    double x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

TEST_F(SmartImageTest, PixelatedFacesAreCellsFromTheRegionsCorner) {
    const Path out = run("pixelfaces", input_);
    EXPECT_EQ(out.filename(), "astronaut-pixelated.png");
    const Rgb result = pixels(out);
    ASSERT_EQ(result.w, original_.w);
    const double cell = std::max(w_ * 30 / 400, 4.0);
    // Cells count from the region's lower-left corner: every pixel of one cell is alike.
    std::map<std::pair<long, long>, std::array<std::uint8_t, 4>> cells;
    int checked = 0;
    for (int y = static_cast<int>(std::ceil(y_)); y < std::floor(y_ + h_); ++y)
        for (int x = static_cast<int>(std::ceil(x_)); x < std::floor(x_ + w_); ++x) {
            if (x >= result.w || y >= result.h || x < 0 || y < 0) continue;
            const std::pair<long, long> key{
                static_cast<long>(std::floor((x + 0.5 - x_) / cell)),
                static_cast<long>(std::floor((y_ + h_ - y - 0.5) / cell))};
            std::array<std::uint8_t, 4> value;
            std::copy(result.at(x, y), result.at(x, y) + 4, value.begin());
            auto [it, fresh] = cells.emplace(key, value);
            ASSERT_TRUE(fresh || it->second == value) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(cells.size(), 20u);
    EXPECT_GT(checked, 1000);
    // Outside the region nothing changed; inside, most pixels did.
    int changedInside = 0, inside = 0;
    for (int y = 0; y < original_.h; ++y)
        for (int x = 0; x < original_.w; ++x) {
            const bool in = x >= x_ - 1 && x <= x_ + w_ + 1 && y >= y_ - 1 && y <= y_ + h_ + 1;
            if (!in) {
                ASSERT_TRUE(result.same(original_, x, y)) << x << "," << y;
            } else if (x > x_ + 1 && x < x_ + w_ - 1 && y > y_ + 1 && y < y_ + h_ - 1) {
                ++inside;
                changedInside += !result.same(original_, x, y);
            }
        }
    EXPECT_GT(changedInside, inside * 8 / 10);
}

TEST_F(SmartImageTest, BlurredFacesFadeOutInADiscAroundTheFace) {
    const Path out = run("blurfaces", input_);
    EXPECT_EQ(out.filename(), "astronaut-blurred.png");
    const Rgb result = pixels(out);
    const double cx = x_ + w_ / 2, cy = y_ + h_ / 2, R = std::max(w_, h_) / 2;
    // Sharp detail in the middle is gone: neighbours differ far less than before.
    auto roughness = [&](const Rgb& img) {
        double sum = 0;
        for (int y = static_cast<int>(cy - R / 3); y < cy + R / 3; ++y)
            for (int x = static_cast<int>(cx - R / 3); x < cx + R / 3; ++x)
                sum += std::abs(img.at(x + 1, y)[1] - img.at(x, y)[1]);
        return sum;
    };
    EXPECT_LT(roughness(result), roughness(original_) / 3);
    // Beyond R, the region's corners included, the picture stays as it was.
    for (int y = 0; y < original_.h; ++y)
        for (int x = 0; x < original_.w; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > R + 1)
                ASSERT_TRUE(result.same(original_, x, y)) << x << "," << y;
    // Strength 0 leaves the faces as they were; pixelation still makes cells of 4 pixels.
    const Rgb untouched = pixels(run("blurfaces", input_, "0"));
    EXPECT_EQ(untouched.px, original_.px);
    EXPECT_NE(pixels(run("pixelfaces", input_, "0")).px, original_.px);
}

TEST_F(SmartImageTest, BoundsModesAndNames) {
    // The edge of the strength range is taken; past it, and below zero, refused before any work.
    EXPECT_EQ(run("pixelfaces", input_, "400").filename(), "astronaut-pixelated.png");
    EXPECT_EQ(run("pixelfaces", input_, "400").filename(), "astronaut-pixelated 2.png");
    for (const char* bad : {"-1", "401", "1e300"})
        EXPECT_EQ(errorMessage([&] { run("blurfaces", input_, bad); }),
                  "astronaut.png: Strength must be between 0 and 400.")
            << bad;
    // The person is the subject: the face stays, the cut-out is named after its mode.
    const Path cutout = run("removebg", input_);
    EXPECT_EQ(cutout.filename(), "astronaut-cutout.png");
    const Rgb cut = pixels(cutout);
    EXPECT_EQ(cut.at(static_cast<int>(x_ + w_ / 2), static_cast<int>(y_ + h_ / 2))[3], 255);
    // An undeclared mode would name the file: refused.
    EXPECT_NE(errorMessage([&] { run("../x", input_); }).find("Unknown mode"), std::string::npos);
    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 200, 200));
    EXPECT_EQ(errorMessage([&] { run("blurfaces", blank); }),
              "blank.png: No faces found in blank.png.");
    // A JPEG stays a JPEG; a file without extension becomes a PNG.
    const Path jpeg = dir_ / "portrait.jpeg";
    Img::write(Img::load(input_), jpeg, Img::type("jpeg"), 0.95);
    const Path jpegOut = run("blurfaces", jpeg);
    EXPECT_EQ(jpegOut.filename(), "portrait-blurred.jpeg");
    EXPECT_EQ(Img::mimeType(Img::source(jpegOut)), "image/jpeg");
    const Path bare = dir_ / "portrait";
    std::filesystem::copy_file(input_, bare);
    const Path bareOut = run("pixelfaces", bare);
    EXPECT_EQ(bareOut.filename(), "portrait-pixelated.png");
    EXPECT_EQ(Img::mimeType(Img::source(bareOut)), "image/png");
}

}  // namespace
