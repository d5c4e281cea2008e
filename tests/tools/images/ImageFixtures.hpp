// Tiny images for the image tests, made with libvips.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::testing {

inline void startVips() {
    static bool started = vips_init("image-tests") == 0;
    (void)started;
}

// A solid image of `bands` bands (3 or 4) in the given colour.
inline vips::VImage solid(int w, int h, std::vector<double> colour) {
    startVips();
    const int bands = static_cast<int>(colour.size());
    std::vector<double> ones(colour.size(), 1.0);
    return vips::VImage::black(w, h, vips::VImage::option()->set("bands", bands))
        .linear(ones, colour)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Red channel = x % 256, green = y % 256, blue 0: every pixel tells where it came from.
inline vips::VImage coordinates(int w, int h) {
    startVips();
    vips::VImage xy = vips::VImage::xyz(w, h);
    vips::VImage r = xy[0].remainder_const({256});
    vips::VImage g = xy[1].remainder_const({256});
    return vips::VImage::bandjoin({r, g, r * 0})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline void save(const vips::VImage& image, const std::string& path) {
    image.write_to_file(path.c_str());
}

inline std::vector<double> pixel(const std::string& path, int x, int y) {
    startVips();
    return vips::VImage::new_from_file(path.c_str()).getpoint(x, y);
}

inline vips::VImage open(const std::string& path) {
    startVips();
    return vips::VImage::new_from_file(path.c_str());
}

// A PNG file's pixels as straight RGBA bytes, read by libvips.
inline std::vector<std::uint8_t> decodedRgba(const std::vector<std::uint8_t>& png) {
    startVips();
    vips::VImage image = vips::VImage::new_from_buffer(png.data(), png.size(), "");
    EXPECT_EQ(image.format(), VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    void* memory = image.write_to_memory(&size);
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    const int bands = image.bands();
    std::vector<std::uint8_t> decoded;
    for (std::size_t i = 0; i + bands <= size; i += bands) {
        const std::uint8_t* p = bytes + i;
        const bool colour = bands >= 3;
        decoded.insert(decoded.end(), {p[0], colour ? p[1] : p[0], colour ? p[2] : p[0],
                                       bands % 2 == 0 ? p[bands - 1] : std::uint8_t{255}});
    }
    g_free(memory);
    return decoded;
}

// The whole file's bytes.
inline std::string bytes(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A per-file image tool run on fixtures written to one scratch folder, its outputs in another.
class ImageFileToolTest : public ::testing::Test {
  protected:
    Path fixture(const std::string& name, const vips::VImage& image) {
        const Path p = in_ / name;
        save(image, p.string());
        return p;
    }

    // The first file written; the run must not report a failed file.
    Path run(const Tool& tool, const Path& file, const std::string& mode, Params params = {}) {
        ToolContext context;
        context.outputDirectory = out_.path();
        ToolResult r = tool.perform(ToolInput::makeFiles({file}), mode, params, context);
        EXPECT_TRUE(r.failures.empty());
        return r.files().at(0);
    }

    std::string failure(const Tool& tool, const Path& file, const std::string& mode,
                        Params params = {}) {
        return errorMessage([&] { run(tool, file, mode, std::move(params)); });
    }

    ScratchDir in_;
    ScratchDir out_;
};

}  // namespace quorvant::testing
