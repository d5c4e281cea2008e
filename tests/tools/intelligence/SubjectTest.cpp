// The subject modes on drawn pictures whose subject is known: the cut-out's alpha against the
// drawn shape, pictures without a subject, the new background, the sticker's size and the crop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/img/Img.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Draws pictures whose subject pixels are known exactly, runs the vision tool on them and measures
// the files it writes. draw() makes the pixels and the truth mask, save() stores them as a
// lossless PNG, run() calls the tool and read() decodes the result, with inputs and results in one
// scratch directory. Inputs hold straight alpha while results are read premultiplied, so colours
// compare directly where alpha is 255. The ellipse's numbers in draw() return in the expected
// places and sizes of the tests, so they must change together.
constexpr int kW = 320, kH = 240;

// Both vectors run row by row: pixel (x, y) is entry y * w + x of the mask, and its four bytes
// start at four times that index.
struct Picture {
    int w = kW, h = kH;
    std::vector<std::uint8_t> rgba;  // straight
    std::vector<bool> subject;
};

enum class Look { solid, textured };

// An ellipse (or nothing, with `ellipse` false) over a plain or noisy background; the textured
// subject is noise around an orange, the noisy background noise around a grey blue. `scale`
// times kW × kH, the ellipse growing with it.
Picture draw(Look subject, bool noisyBackground, bool ellipse = true, int scale = 1) {
    // Seeding here makes calls with the same arguments give the same picture, whatever ran before.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-40, 40);
    const int W = kW * scale, H = kH * scale;
    Picture p{W, H, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * 4),
              std::vector<bool>(static_cast<std::size_t>(W) * H)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            // Measured from the pixel's centre in units of the unscaled picture. At scale 1 the
            // ellipse covers columns 80 to 259 and rows 45 to 184, a box of 180 × 140.
            const double dx = ((x + 0.5) / scale - 170) / 90, dy = ((y + 0.5) / scale - 115) / 70;
            const bool inside = ellipse && dx * dx + dy * dy <= 1;
            int c[3] = {80, 110, 150};
            if (inside) {
                c[0] = 230, c[1] = 120, c[2] = 30;
                if (subject == Look::textured)
                    for (int& v : c) v += noise(random);
            } else if (noisyBackground) {
                for (int& v : c) v += noise(random);
            }
            // Noise can leave the byte range: 230 + 40 is 270 and 30 - 40 is -10, which would wrap
            // to 14 and 246 without the clamp.
            for (int k = 0; k < 3; ++k) p.rgba[i * 4 + k] = std::clamp(c[k], 0, 255);
            p.rgba[i * 4 + 3] = 255;
            p.subject[i] = inside;
        }
    return p;
}

struct Rgba {
    std::vector<std::uint8_t> px;  // premultiplied
    int w = 0, h = 0;
    const std::uint8_t* at(int x, int y) const {
        return &px[(static_cast<std::size_t>(y) * w + x) * 4];
    }
};

Rgba read(const Path& file) {
    Image image = Img::load(file);
    return {*Img::premultipliedRgba(image), image.width(), image.height()};
}

class SubjectTest : public ::testing::Test {
  protected:
    Path save(const std::string& name, const Picture& p) {
        const Path file = dir_ / name;
        Img::write(Img::fromRgba(p.w, p.h, p.rgba), file, Img::type("png"), std::nullopt);
        return file;
    }
    // A refusal by the tool passes through as an exception for the test to catch. at(0) also
    // throws when no file came back, instead of reading past an empty list.
    Path run(const std::string& mode, const Path& file, const Params& given = {}) {
        const Tool* tool = ToolRegistry::tool("vision");
        ToolContext context;
        context.outputDirectory = dir_.path();
        return tool->perform(ToolInput::makeFiles({file}), mode, tool->mergedParams(given), context)
            .files()
            .at(0);
    }
    // read() yields four channels per pixel whatever the file holds, so whether alpha was really
    // stored is asked of the file. A failed program gives -1, which matches no expected count.
    static int bands(const Path& file) {
        const ProgramRun r = runProgram("/usr/bin/vipsheader", {"-f", "bands", file.string()});
        return r.code == 0 ? std::stoi(r.out) : -1;
    }
    ScratchDir dir_;
};

TEST_F(SubjectTest, CutOutMatchesTheDrawnShape) {
    struct Case {
        const char* name;
        Look look;
        bool noisy;
        int scale;
        // A near-black subject on a fully transparent background: seen over white it stands
        // out, over black it would vanish.
        bool clear = false;
    };
    // The large one is cut on a smaller copy and its mask scaled back up.
    for (const Case& c : {Case{"solid-plain.png", Look::solid, false, 1},
                          Case{"textured-plain.png", Look::textured, false, 1},
                          Case{"solid-noisy.png", Look::solid, true, 1},
                          Case{"textured-noisy.png", Look::textured, true, 1},
                          Case{"textured-noisy-large.png", Look::textured, true, 2},
                          Case{"dark-clear.png", Look::solid, true, 1, true}}) {
        Picture picture = draw(c.look, c.noisy, true, c.scale);
        // The background keeps its noisy colour bytes and loses just its alpha, so the picture's
        // emptiness shows in the alpha channel alone.
        if (c.clear)
            for (std::size_t i = 0; i < picture.subject.size(); ++i) {
                if (!picture.subject[i])
                    picture.rgba[i * 4 + 3] = 0;
                else
                    std::fill_n(&picture.rgba[i * 4], 3, 20);
            }
        const Path out = run("removebg", save(c.name, picture));
        EXPECT_EQ(out.filename().string(),
                  std::string(c.name).substr(0, std::string(c.name).size() - 4) + "-cutout.png");
        EXPECT_EQ(bands(out), 4) << c.name;
        const Rgba cut = read(out);
        // Fatal, because the loops below index the drawn mask with the result's width and height.
        ASSERT_EQ(cut.w, picture.w);
        ASSERT_EQ(cut.h, picture.h);
        long both = 0, either = 0;
        for (int y = 0; y < cut.h; ++y)
            for (int x = 0; x < cut.w; ++x) {
                const bool found = cut.at(x, y)[3] > 127,
                           truth = picture.subject[static_cast<std::size_t>(y) * cut.w + x];
                both += found && truth;
                either += found || truth;
            }
        // Shared pixels over pixels in either shape, so missing and surplus areas both cost. The
        // ellipse has about 19,800 of 76,800 pixels at scale 1: keeping the whole picture would
        // score 0.26, and losing 2,000 subject pixels with no surplus 0.899, just too low.
        EXPECT_GE(static_cast<double>(both) / either, 0.9) << c.name;
        EXPECT_EQ(cut.at(0, 0)[3], 0) << c.name;
        EXPECT_EQ(cut.at(cut.w - 1, cut.h - 1)[3], 0) << c.name;
        // The subject keeps its own pixels.
        const int cx = 170 * c.scale, cy = 115 * c.scale;
        // With alpha at 255 the premultiplied red equals the drawn red, so an exact comparison
        // holds, for textured subjects too.
        const std::uint8_t* centre = cut.at(cx, cy);
        EXPECT_EQ(centre[3], 255) << c.name;
        EXPECT_EQ(centre[0], picture.rgba[(static_cast<std::size_t>(cy) * cut.w + cx) * 4])
            << c.name;
    }
}

TEST_F(SubjectTest, NoClearSubjectIsSaid) {
    // With the ellipse off, the look passed to draw() has no effect; the pictures differ in their
    // background alone.
    const Path noise = save("noise.png", draw(Look::solid, true, false));
    Picture plain = draw(Look::solid, false, false);
    const Path flat = save("flat.png", plain);
    for (const auto& [file, mode] :
         std::vector<std::pair<Path, std::string>>{{noise, "removebg"},
                                                   {noise, "subjectcrop"},
                                                   {flat, "removebg"},
                                                   {flat, "replacebg"},
                                                   {flat, "sticker"},
                                                   {flat, "subjectcrop"}})
        EXPECT_EQ(errorMessage([&] { run(mode, file); }),
                  file.filename().string() + ": No subject found.")
            << file << " " << mode;
    // A refused run must not leave a partial result under the name a successful cut-out would get.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "noise-cutout.png"));
}

TEST_F(SubjectTest, NewBackgroundIsTheColourGiven) {
    const Path file = save("ball.png", draw(Look::solid, true));
    struct Case {
        const char* colour;
        // Half-transparent green shows the scaling: alpha 0x80 is 128, so green 255 becomes 255 *
        // 128 / 255 = 128. Text that is no colour gives opaque black.
        std::array<int, 4> corner;  // premultiplied
    };
    for (const Case& c :
         {Case{"#ffffff", {255, 255, 255, 255}}, Case{"not a colour", {0, 0, 0, 255}},
          Case{"#00ff0080", {0, 128, 0, 128}}}) {
        Params p;
        p.set("color", c.colour);
        const Path out = run("replacebg", file, p);
        EXPECT_EQ(out.extension(), ".png");
        // The three runs write into the same directory, so the test looks for the stem and not for
        // one exact name.
        EXPECT_NE(out.filename().string().find("ball-newbg"), std::string::npos);
        const Rgba result = read(out);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(result.at(0, 0)[k], c.corner[k], 1) << c.colour;
        // The subject stays opaque and unchanged even over the half-transparent colour.
        EXPECT_EQ(result.at(170, 115)[3], 255) << c.colour;
        EXPECT_EQ(result.at(170, 115)[0], 230) << c.colour;
    }
}

TEST_F(SubjectTest, StickerAndCropSizes) {
    const Path file = save("ball.png", draw(Look::solid, false));
    // The cut-out's box: every pixel with any alpha.
    const Rgba cut = read(run("removebg", file));
    // The limits start inverted so that the first visible pixel sets all four. If none is found,
    // the width comes out as -320 and the check below stops the test.
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (cut.at(x, y)[3] > 0)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    ASSERT_NEAR(w, 180, 6);
    ASSERT_NEAR(h, 140, 6);
    for (int padding : {0, 50}) {
        Params p;
        p.set("padding", std::to_string(padding));
        const int pad = std::max(w, h) * padding / 100;
        // Padding is a percentage of the box's longer side, and the outline grows with the padded
        // shorter side but is at least 4. For a 180 × 140 box, padding 0 gives m = 140 and t = 4;
        // padding 50 gives pad = 90, m = 320 and t = 8.
        const int m = std::min(w, h) + 2 * pad, t = m < 160 ? 4 : m / 40;
        const Path sticker = run("sticker", file, p);
        EXPECT_EQ(bands(sticker), 4);
        const Rgba s = read(sticker);
        // Padding and outline are added on both sides: 180 × 140 becomes 188 × 148 at padding 0
        // and 376 × 336 at padding 50.
        EXPECT_EQ(s.w, w + 2 * (pad + t)) << padding;
        EXPECT_EQ(s.h, h + 2 * (pad + t)) << padding;
        // Transparent corners, a white outline just outside the subject, the subject inside.
        EXPECT_EQ(s.at(0, 0)[3], 0);
        // The sticker column of the ellipse's drawn left edge, corrected for a cut-out box that
        // starts a little beside column 80. With x0 = 80 and padding 50 it is 98, and the sample
        // below falls on column 93, inside the 8 pixel ring.
        const int cy = s.h / 2, left = pad + t + (170 - 90 - x0);
        const std::uint8_t* outline = s.at(left - t / 2 - 1, cy);
        EXPECT_EQ(outline[3], 255) << padding;
        // The subject's red is 230, so 250 or more can't be the subject itself.
        EXPECT_GE(outline[0], 250) << padding;
        EXPECT_EQ(s.at(s.w / 2, cy)[0], 230) << padding;

        // The crop keeps the background and stays inside the picture.
        const Rgba crop = read(run("subjectcrop", file, p));
        // The padded box is clipped to the picture. For a box of exactly 180 × 140, padding 50
        // reaches past all four sides and the crop is the full 320 × 240.
        EXPECT_EQ(crop.w, std::min(kW, x1 + 1 + pad) - std::max(0, x0 - pad)) << padding;
        EXPECT_EQ(crop.h, std::min(kH, y1 + 1 + pad) - std::max(0, y0 - pad)) << padding;
        EXPECT_EQ(crop.at(0, 0)[3], 255);
        // Blue 150 belongs to the background, the subject has 30. Even unpadded, the corner of the
        // box lies outside the ellipse.
        EXPECT_EQ(crop.at(0, 0)[2], 150);
    }
    Params bad;
    bad.set("padding", "-1");
    EXPECT_EQ(errorMessage([&] { run("sticker", file, bad); }),
              "ball.png: Padding must be between 0 and 200.");
}

TEST_F(SubjectTest, CancelledRunLeavesNothing) {
    const Path file = save("ball.png", draw(Look::solid, false));
    std::stop_source source;
    source.request_stop();
    // Built by hand because run() has no way to pass a stop token. The stop is requested before
    // the tool starts.
    ToolContext context;
    context.outputDirectory = dir_.path();
    context.stop = source.get_token();
    const Tool* tool = ToolRegistry::tool("vision");
    for (const char* mode : {"removebg", "sticker"})
        EXPECT_THROW(
            tool->perform(ToolInput::makeFiles({file}), mode, tool->mergedParams({}), context),
            Cancelled);
    // The one entry left is the input picture, which lies in the output directory too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
