// The image layer itself: reading, orientation, budget, writing and the PNG encoder.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/img/Img.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;

namespace {

TEST(Img, ReadsUprightAndRefusesWhatIsNoImage) {
    ScratchDir dir;
    // Stored 40 × 20, left half red and right half blue, flagged to be shown turned 90° right.
    vips::VImage left = qt::solid(20, 20, {255, 0, 0});
    vips::VImage sideways = left.join(qt::solid(20, 20, {0, 0, 255}), VIPS_DIRECTION_HORIZONTAL);
    sideways.set(VIPS_META_ORIENTATION, 6);
    const Path photo = dir / "sideways.jpg";
    qt::save(sideways, photo.string());

    Image upright = Img::load(photo);
    EXPECT_EQ(upright.width(), 20);
    EXPECT_EQ(upright.height(), 40);
    EXPECT_EQ(Img::pixelSize(Img::source(photo), 0).width, 40);  // stored, before orientation
    Image small = Img::load(photo, 10);
    EXPECT_EQ(small.width(), 5);
    EXPECT_EQ(small.height(), 10);
    // Turned right, the left (red) half is now on top.
    auto rgba = Img::premultipliedRgba(upright);
    ASSERT_TRUE(rgba);
    EXPECT_GT((*rgba)[(2 * 20 + 10) * 4], 200);       // red near the top
    EXPECT_GT((*rgba)[(37 * 20 + 10) * 4 + 2], 200);  // blue near the bottom

    const Path text = dir.write("photo.png", "just some text, not a picture");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(text); }),
              "Can\u2019t read \u201cphoto.png\u201d as an image.");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(photo, {}, 1); }),
              "Can\u2019t decode \u201csideways.jpg\u201d.");
    const Path csv = dir.write("table.csv", "1,2,3\n4,5,6\n");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(csv); }),
              "Can\u2019t read \u201ctable.csv\u201d as an image.");
}

TEST(Img, RefusesImagesPastThePixelBudgetFromTheHeader) {
    ScratchDir dir;
    // 20000 × 20000 (400 megapixels) of one colour compresses to almost nothing.
    const Path big = dir / "huge.png";
    qt::solid(20000, 20000, {0, 0, 0})
        .pngsave(big.c_str(), vips::VImage::option()->set("compression", 9));
    EXPECT_EQ(qt::errorMessage([&] { Img::load(big); }),
              "\u201chuge.png\u201d is 20000 \u00d7 20000 pixels; images up to 256 megapixels "
              "can be opened.");
    EXPECT_NE(qt::errorMessage([&] { Img::load(big, 100); }), "(no error)");
}

TEST(Img, TypesAndWritableSet) {
    EXPECT_EQ(Img::type("JPG").preferredExtension, "jpeg");
    EXPECT_EQ(Img::type("tif").preferredExtension, "tiff");
    EXPECT_EQ(Img::type("nothing-known").identifier, "image/png");
    // The catalogue's table stands for what the module writes: they agree here.
    EXPECT_EQ(Img::writableTypes(), ImageFormats::writableTypes());
    EXPECT_EQ(qt::errorMessage([] {
                  Img::checkWritable(ImageType{"image/x-unknown", "xyz"});
              }),
              "This computer can\u2019t write XYZ images.");
}

TEST(Img, PngDataIsEmptyWhenEncodingFails) {
    ScratchDir dir;
    const Path file = dir / "later-cut.png";
    qt::save(qt::coordinates(300, 300), file.string());
    Image image = Img::load(file);  // pixels are read when encoded
    std::filesystem::resize_file(file, 0);
    EXPECT_TRUE(Img::pngData(image).empty());

    Image fine = Img::fromRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
    std::vector<std::uint8_t> png = Img::pngData(fine);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
}

TEST(Img, StoppedWriteLeavesAFailure) {
    ScratchDir dir;
    std::stop_source stop;
    stop.request_stop();
    Image image = Img::fromRgba(1, 1, {1, 2, 3, 255});
    EXPECT_EQ(qt::errorMessage([&] {
                  Img::write(image, dir / "x.png", Img::type("png"), {}, false, stop.get_token());
              }),
              "Couldn\u2019t write x.png.");
}

TEST(Draw, MeasuringDrawsNothingAndGivesTheDrawnSize) {
    Canvas canvas(200, 60);
    TextSize measured = Draw::text(canvas, "Hello", 10, 10, 24, {0, 0, 0, 1}, 0.5, true);
    for (std::uint8_t byte : canvas.rgba()) ASSERT_EQ(byte, 0);
    TextSize drawn = Draw::text(canvas, "Hello", 10, 10, 24, {0, 0, 0, 1}, 0.5, false);
    EXPECT_EQ(measured.width, drawn.width);
    EXPECT_EQ(measured.height, drawn.height);
    EXPECT_GT(drawn.width, 20);
    EXPECT_GT(drawn.height, 15);
    auto px = canvas.rgba();
    std::size_t inked = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) inked += px[i] > 0;
    EXPECT_GT(inked, 50u);
    // The line sits on y = 10 from the bottom: the bottom ten rows stay empty.
    for (int y = 50; y < 60; ++y)
        for (int x = 0; x < 200; ++x) EXPECT_EQ(px[(y * 200 + x) * 4 + 3], 0) << x << "," << y;
}

}  // namespace

// fontconfig keeps its caches until the process ends and x265 keeps one table for good; those
// are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libx265.so\n";
}
