// The upscaler on generated pictures: sizes and names per factor, the plain Lanczos chain when
// sharpening and denoising are off, the size limit read from the header, and noise smoothed.
#include <gtest/gtest.h>

#include <cmath>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// A PNG holding only its header: width × height as stored, no pixels to decode.
std::string headerOnlyPng(std::uint32_t width, std::uint32_t height) {
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    const std::string ihdr = "IHDR" + be(width) + be(height) + std::string("\x08\x02\0\0\0", 5);
    auto chunk = [&](const std::string& typeAndData) {
        return be(static_cast<std::uint32_t>(typeAndData.size() - 4)) + typeAndData +
               be(crc(typeAndData));
    };
    // An empty deflate stream: a file of this size would take gigabytes to decode.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) +
           chunk(std::string("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + chunk("IEND");
}

std::vector<std::uint8_t> noisyGray(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint8_t v = static_cast<std::uint8_t>(120 + (seed >> 28));  // 120…135
        rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
        rgba[i + 3] = 255;
    }
    return rgba;
}

double spread(const Path& file) {
    Image image = Img::load(file);
    const auto px = *Img::premultipliedRgba(image);
    double sum = 0, squares = 0;
    const std::size_t n = px.size() / 4;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        sum += px[i];
        squares += px[i] * px[i];
    }
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

class UpscaleTest : public ::testing::Test {
  protected:
    Path run(const std::string& mode, const Path& file, Params p = {}) {
        const Tool* tool = ToolRegistry::tool("upscale");
        ToolContext context;
        context.outputDirectory = dir_.path();
        return tool->perform(ToolInput::makeFiles({file}), mode, tool->mergedParams(p), context)
            .files()
            .at(0);
    }
    ScratchDir dir_;
};

TEST_F(UpscaleTest, FactorsGiveExactSizesAndNames) {
    const Path a = writeRgba(dir_ / "a.png", 333, 101, noisyGray(333, 101));
    for (const auto& [mode, w, h] :
         {std::tuple{"2", 666, 202}, {"3", 999, 303}, {"4", 1332, 404}}) {
        const Path out = run(mode, a);
        EXPECT_EQ(out.filename(), std::string("a-") + mode + "x.png");
        const Image big = Img::load(out);
        EXPECT_EQ(big.width(), w) << mode;
        EXPECT_EQ(big.height(), h) << mode;
    }
    // A JPEG by any spelling gives a .jpg; other types a PNG.
    const Path jpeg = dir_ / "photo.JPEG";
    Img::write(Img::load(a), jpeg, Img::type("jpeg"), 0.9);
    const Path out = run("2", jpeg);
    EXPECT_EQ(out.filename(), "photo-2x.jpg");
    EXPECT_EQ(Img::mimeType(Img::source(out)), "image/jpeg");
    // Nothing is overwritten.
    EXPECT_EQ(run("2", a).filename(), "a-2x 2.png");
}

TEST_F(UpscaleTest, SharpenAndDenoiseOffLeavePlainLanczosAndDenoiseSmoothsNoise) {
    const Path a = writeRgba(dir_ / "noise.png", 120, 80, noisyGray(120, 80));
    Params plain;
    plain.set("sharpen", "0");
    plain.set("denoise", "0");
    const Image lanczos = *Img::resize(Img::load(a), 240, 160);
    EXPECT_EQ(*Img::premultipliedRgba(Img::load(run("2", a, plain))),
              *Img::premultipliedRgba(lanczos));
    Params smooth = plain;
    smooth.set("denoise", "100");
    EXPECT_LT(spread(run("2", a, smooth)), spread(run("2", a, plain)) * 0.9);
    // Sharpening makes the noise stronger.
    Params sharp = plain;
    sharp.set("sharpen", "200");
    EXPECT_GT(spread(run("2", a, sharp)), spread(run("2", a, plain)) * 1.1);
}

// A picture of a few pixels keeps its colours at every factor: each pixel stays where it stands.
TEST_F(UpscaleTest, SmallPicturesKeepTheirColours) {
    // White, red, red over three blues.
    const std::vector<std::uint8_t> rgba = {255, 255, 255, 255, 255, 0, 0,   255, 255, 0, 0,   255,
                                            0,   0,   255, 255, 0,   0, 255, 255, 0,   0, 255, 255};
    const Path a = writeRgba(dir_ / "small.png", 3, 2, rgba);
    Params plain;
    plain.set("sharpen", "0");
    plain.set("denoise", "0");
    for (const char* mode : {"2", "3", "4"}) {
        const auto px = *Img::premultipliedRgba(Img::load(run(mode, a, plain)));
        double sum[3] = {0, 0, 0};
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (int b = 0; b < 3; ++b) sum[b] += px[i + b];
        const double n = static_cast<double>(px.size() / 4);
        EXPECT_NEAR(sum[0] / n, 127.5, 4) << mode;
        EXPECT_NEAR(sum[1] / n, 42.5, 4) << mode;
        EXPECT_NEAR(sum[2] / n, 170, 4) << mode;
    }
}

TEST_F(UpscaleTest, TooLargeResultsAndUndeclaredFactorsAreRefusedBeforeWork) {
    // 10,000 × 10,000 at 2× is the tool's limit exactly; 9,000 × 9,000 at 2× is past the image
    // layer's pixel budget. Neither file holds a pixel, so only the header is read.
    for (const auto& [w, h, mode] :
         {std::tuple{10000u, 10000u, "2"}, {9000u, 9000u, "2"}, {10000u, 8000u, "3"}}) {
        const Path big = dir_.write("big.png", headerOnlyPng(w, h));
        EXPECT_EQ(errorMessage([&] { run(mode, big); }),
                  "big.png: Result would be too large. Try a smaller factor.")
            << w << "x" << h;
    }
    const Path a = writeRgba(dir_ / "a.png", 4, 4, noisyGray(4, 4));
    for (const char* mode : {"0", "-2", "2.5", "../x"})
        EXPECT_NE(errorMessage([&] { run(mode, a); }).find("Unknown mode"), std::string::npos)
            << mode;
    Params bad;
    bad.set("sharpen", "inf");
    EXPECT_NE(errorMessage([&] { run("2", a, bad); }).find("ordinary numbers"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a-2x.png"));
}

}  // namespace
